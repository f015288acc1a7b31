# The two critical-error (INT 24h) handlers. DOS calls them on its own stack
# with its own DS, in the middle of a service; they may call only a few INT 21h
# functions (59h among them) and must keep every register but AL. Each records
# the device code (low byte of DI) and, on DOS 3 and later, the extended error,
# then raises its flag.
#
# DOSBox 0.74 never raises INT 24h (its disk errors come back as plain error
# codes), so these run only on a real DOS or under tests/dos's harness that
# raises INT 24h the way DOS does.

    .include "platform/dos/registers.inc"

    .text
    .code16
    .arch i386

# record PREFIX: store DI's low byte and the extended error into PREFIX cells.
.macro record prefix
    sti
    save_registers
    pushw %cs                   # our cells live in our segment
    popw %ds
    movw %di, %bx
    movb %bl, \prefix\()_device
    movb $0, \prefix\()_has_extended
    cmpb $3, dos_major
    jb 1f
    pushw %ax
    movb $0x59, %ah             # extended error; destroys CX, DX, SI, DI, BP, DS, ES
    xorw %bx, %bx
    int $0x21
    pushw %cs
    popw %ds
    movw %ax, \prefix\()_extended
    movb $1, \prefix\()_has_extended
    popw %ax
1:
    movb $1, \prefix\()_flag
    restore_registers
.endm

# The answers. From DOS 3.10 AH says which answers DOS allows (bit 3 Fail,
# bit 4 Retry, bit 5 Ignore), and Fail exists; before 3.10 (3.00 included)
# the bits mean nothing and Ignore is the one safe answer. Where neither
# Ignore nor Fail is allowed the answer is Abort: Retry could loop for ever.
# DOS then ends the program itself; it puts INT 22h-24h back from the PSP,
# but not break checking, which is put back here first.

# fail_era: ZF clear (jnz taken) when DOS is 3.10 or later.
.macro fail_era
    cmpb $3, %cs:dos_major
    ja 8f
    jb 9f
    cmpb $10, %cs:dos_minor
    jae 8f
9:
    cmpb %al, %al               # ZF set: before 3.10
    jmp 7f
8:
    testw %sp, %sp              # ZF clear: SP is never 0 here
7:
.endm

# The library's handler: Ignore where allowed, so the service returns and the
# file services take their error exit; else Fail.
    .globl dos_library_int24
dos_library_int24:
    record lib_crit
    fail_era
    movb $0, %al                # Ignore
    jz 2f
    testb $0x20, %ah
    jnz 2f
    movb $3, %al                # Fail
    testb $0x08, %ah
    jnz 2f
    jmp answer_abort
2:
    iret

# The platform's handler, in force outside the library: Fail where allowed,
# so the delete or rename reports an error rather than pretending to
# succeed; else Ignore.
    .globl dos_platform_int24
dos_platform_int24:
    record plat_crit
    fail_era
    movb $0, %al                # Ignore
    jz 2f
    movb $3, %al                # Fail
    testb $0x08, %ah
    jnz 2f
    movb $0, %al                # Ignore
    testb $0x20, %ah
    jnz 2f
    jmp answer_abort
2:
    iret

# Abort: break checking back as start-up found it. AX=3301h is not on the
# documented list of calls a handler may make; it is relied on because DOS
# kernels serve function 33h without switching to their own stacks (tried on
# FreeDOS 0.0.40 from inside a real INT 24h), and the other choice is to leave
# break checking off once DOS has ended the program. INT 1Bh back too, when
# breaks are held: DOS does not put it back, and AH=25h is not one of the
# calls a handler may make, so the vector table is written directly.
answer_abort:
    pushw %dx
    movw $0x3301, %ax
    movb %cs:dos_saved_break, %dl
    int $0x21
    popw %dx
    cmpb $0, %cs:dos_int1b_held
    je 1f
    pushw %es
    xorw %ax, %ax
    movw %ax, %es
    cli
    movw %cs:dos_saved_int1b, %ax
    movw %ax, %es:0x1b * 4
    movw %cs:dos_saved_int1b + 2, %ax
    movw %ax, %es:0x1b * 4 + 2
    movb $0, %cs:dos_int1b_held
    sti
    popw %es
1:
    movb $2, %al                # Abort
    iret

    .bss
    .globl lib_crit_flag, lib_crit_device, lib_crit_has_extended, lib_crit_extended
    .globl plat_crit_flag, plat_crit_device, plat_crit_has_extended, plat_crit_extended
lib_crit_extended:      .skip 2
lib_crit_flag:          .skip 1
lib_crit_device:        .skip 1
lib_crit_has_extended:  .skip 1
    .balign 2
plat_crit_extended:     .skip 2
plat_crit_flag:         .skip 1
plat_crit_device:       .skip 1
plat_crit_has_extended: .skip 1
