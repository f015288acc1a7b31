# Entry of BRENNICK.COM. DOS enters at offset 100h with CS = DS = ES = SS =
# the PSP and sets only SP. Everything up to the processor check must run on
# an 8086, so the assembler is held to the 8086 instruction set until then.

    .section .startup, "ax"
    .code16
    .arch i8086
    .globl _start
_start:
    cld
    # The memory block DOS gave us ends at the paragraph named at PSP:0002.
    # MS-DOS and FreeDOS start SP at the top of the segment only when the
    # block holds it; DOSBox sets FFFEh whatever the block, so that the first
    # push would land in memory another program owns. Before anything is
    # pushed, SP comes down to the block's end when that lies below it.
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax               # paragraphs from the PSP to the block's end
    cmpw $0x1000, %ax
    jae 1f                      # the whole segment is ours
    movb $4, %cl
    shlw %cl, %ax               # the block's end as an offset
    cmpw %ax, %sp
    jbe 1f
    movw %ax, %sp
1:
    movb $0x30, %ah             # DOS version: AL major, AH minor (DOS 1 gives AL = 0)
    int $0x21
    movb %al, dos_major
    movb %ah, dos_minor

    # An 8086 keeps FLAGS bits 12-15 set; a 286 in real mode keeps 12-14 clear.
    pushf
    popw %ax
    movw %ax, %cx
    andw $0x0fff, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xf000, %ax
    cmpw $0xf000, %ax
    je .Lnot386
    movw %cx, %ax
    orw $0x7000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    testw $0x7000, %ax
    jz .Lnot386
    pushw %cx
    popf

    .arch i386
    # The compiled code addresses its stack through all of ESP.
    movzwl %sp, %esp

    cmpb $2, dos_major
    ja .Ldos_ok
    jb .Ldos_old
    cmpb $10, dos_minor         # 2.10 reports minor 10
    jae .Ldos_ok
.Ldos_old:
    movw $msg_old_dos, %dx
    jmp .Lsay_and_end

.Ldos_ok:
    # DOS gives a .COM the whole segment when it has 64 KB to give; with less,
    # SP sits at the block's end (see above), and the buffers on the stack
    # would run into the data.
    movw $__stack_needed, %ax
    cmpw %ax, %sp
    jb .Lno_memory

    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    calll dos_start             # never returns

    .arch i8086
.Lnot386:
    movw $msg_not386, %dx
    jmp .Lsay_and_end
.Lno_memory:
    movw $msg_no_memory, %dx
# Early failures: AH=09h works on every DOS and is redirected with standard
# output; DOS 1 has no AH=4Ch, so it ends through INT 20h (CS is the PSP).
.Lsay_and_end:
    movb $0x09, %ah
    int $0x21
    cmpb $2, dos_major
    jb .Lend_dos1
    movw $0x4c00, %ax
    int $0x21
.Lend_dos1:
    int $0x20
# The lines it prints (msg_not386, msg_old_dos, msg_no_memory) are in
# refusals.cpp, made from the program's list of lines.

    .data
    .globl dos_major, dos_minor
dos_major:  .byte 0
dos_minor:  .byte 0
