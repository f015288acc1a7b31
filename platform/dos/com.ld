/* A .COM program: one segment, loaded at offset 100h after the PSP, entered
   at its first byte. Only code and initialised data go into the file; .bss
   follows it in memory and the start-up code clears it. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* What must fit between the end of .bss and the top of the segment. The
   deepest chain is the scan: its 4096-byte block below the main flow's frame
   (the 2048-byte copy buffer is gone by then). Measured with a painted stack
   on the full patch path (tests/dos/programs/places.cpp; places_test.cpp prints the
   figure and holds it under this). The rest is room for the interrupt
   handlers that run on our stack. */
STACK_RESERVE = 0x2800;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Constructors would need code to run them; there must be none. */
    .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .dtors.*)
        *(.debug* .gnu.* .stab*)
    }
}

__stack_needed = __bss_end + STACK_RESERVE;

ASSERT(SIZEOF(.init_array) == 0, "a global object needs a constructor; the .COM start-up runs none")
/* BRENNICK.COM is held to 16 KB; a test program that carries the whole core
   beside its own code may name a larger bound with --defsym=__image_limit. */
IMAGE_LIMIT = DEFINED(__image_limit) ? __image_limit : 0x4000;
ASSERT(__image_end - 0x100 <= IMAGE_LIMIT, "the .COM program is larger than its bound (16 KB unless the link names another)")
ASSERT(__stack_needed <= 0xFFFE, "code, data and stack do not fit the 64 KB segment")
