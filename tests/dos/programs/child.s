# What COUNT2F.COM and PARENT.COM share to run the program named in their
# command tail: its name, DOS's EXEC with an empty tail of its own, and the
# line said when DOS would not run it.
    .code16
    .arch i386
    .text

# take_child_name: the name at SI, its first character already in AL, up to
# a blank or CR, into child_name, NUL-ended; the segments of the EXEC block
# filled in.
    .globl take_child_name
take_child_name:
    movw $child_name, %di
1:
    cmpb $0x0d, %al
    je 2f
    cmpb $' ', %al
    je 2f
    stosb
    lodsb
    jmp 1b
2:
    movb $0, %al
    stosb
    movw %cs, %ax
    movw %ax, exec_block + 4    # the segments of the tail and the two FCBs
    movw %ax, exec_block + 8
    movw %ax, exec_block + 12
    ret

# run_child: runs it; CF set when DOS would not. DS and ES are ours again.
    .globl run_child
run_child:
    # DOS 2's EXEC keeps no register, SS and SP included.
    movw %sp, saved_sp
    movw %ss, saved_ss
    movw $0x4b00, %ax
    movw $child_name, %dx
    movw $exec_block, %bx
    int $0x21
    cli
    movw %cs:saved_ss, %ss
    movw %cs:saved_sp, %sp
    sti
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    ret

# say_cannot_run: "cannot run NAME" at DI.
    .globl say_cannot_run
say_cannot_run:
    movw $text_cannot, %si
    call copy
    movw $child_name, %si
    jmp copy

# copy: text.s.

    .section .rodata
text_cannot:    .asciz "cannot run "

    .data
    .balign 2
saved_sp:       .word 0
saved_ss:       .word 0
# EXEC's block: the environment (0: ours), the tail, the two FCBs (segments
# filled in by take_child_name).
exec_block:     .word 0, empty_tail, 0, 0x5c, 0, 0x6c, 0
empty_tail:     .byte 0, 0x0d

    .bss
child_name:     .skip 128
