# COUNT2F.COM: runs the program named in its command tail (with an empty tail
# of its own) and counts the INT 2Fh calls that program makes while it runs,
# then prints
#     int 2F calls NNNN
# (hexadecimal, FFFF at most) through DOS handle 1 and ends with code 0; or
# "cannot run NAME" when DOS would not run it. It stays in memory below the
# program while that runs, hooked into INT 2Fh like the harness's INT 21h
# hooks, and counts only calls made from above itself in conventional memory
# (the program's own), not the shell's or the kernel's. An empty vector
# (0000:0000, as DOS 2 may leave it) is not called: the hook returns at once.
# Plain assembly with no start-up of its own.

    .section .startup, "ax"
    .code16
    .arch i386
    .globl _start
_start:
    cld
    movw $stack_top, %sp
    # Give the memory beyond our stack back to DOS, for the program to run in
    # (ES is our PSP at entry).
    movw $stack_top + 15, %bx
    shrw $4, %bx
    movb $0x4a, %ah
    int $0x21

    # The program's name: the tail, blanks before it skipped, up to a blank or CR.
    movw $0x81, %si
1:
    lodsb
    cmpb $' ', %al
    je 1b
    movw $program, %di
2:
    cmpb $0x0d, %al
    je 3f
    cmpb $' ', %al
    je 3f
    stosb
    lodsb
    jmp 2b
3:
    movb $0, %al
    stosb

    movw %cs, %ax
    movw %ax, exec_block + 4    # the segments of the tail and the two FCBs
    movw %ax, exec_block + 8
    movw %ax, exec_block + 12

    movw $0x352f, %ax           # ES:BX = INT 2Fh as it is
    int $0x21
    movw %bx, old2f
    movw %es, old2f + 2
    pushw %cs
    popw %es
    movw $0x252f, %ax
    movw $hook2f, %dx
    int $0x21

    # DOS 2's EXEC keeps no register, SS and SP included.
    movw %sp, saved_sp
    movw %ss, saved_ss
    movw $0x4b00, %ax
    movw $program, %dx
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
    jnc 4f
    movb $1, exec_failed
4:
    pushw %ds                   # INT 2Fh back as it was
    ldsw old2f, %dx
    movw $0x252f, %ax
    int $0x21
    popw %ds

    movw $buffer, %di
    cmpb $0, exec_failed
    je 5f
    movw $text_cannot, %si
    call copy
    movw $program, %si
    call copy
    jmp 6f
5:
    movw $text_calls, %si
    call copy
    movw count, %ax
    movw $4, %cx
    call hex
6:
    movw $0x0a0d, %ax
    stosw
    movw $buffer, %dx
    jmp print_and_end

# The INT 2Fh hook: counts a call whose return address lies above us and
# below the video memory, then goes on to the vector it replaced.
hook2f:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    pushw %bx
    movw 4(%bp), %ax            # the caller's CS, above its IP
    movw %cs, %bx
    cmpw %bx, %ax
    jbe 1f
    cmpw $0xa000, %ax
    jae 1f
    cmpw $0xffff, %cs:count
    je 1f
    incw %cs:count
1:
    popw %bx
    popw %ax
    popw %bp
    cmpw $0, %cs:old2f
    jne 2f
    cmpw $0, %cs:old2f + 2
    jne 2f
    iret
2:
    ljmp *%cs:old2f

# hex, copy and print_and_end: text.s.

    .section .rodata
text_calls:     .asciz "int 2F calls "
text_cannot:    .asciz "cannot run "

    .data
    .balign 2
old2f:          .long 0
count:          .word 0
saved_sp:       .word 0
saved_ss:       .word 0
# EXEC's block: the environment (0: ours), the tail, the two FCBs (segments
# filled in at run time).
exec_block:     .word 0, empty_tail, 0, 0x5c, 0, 0x6c, 0
empty_tail:     .byte 0, 0x0d
exec_failed:    .byte 0

    .bss
program:        .skip 128
buffer:         .skip 160
    .balign 2
stack:          .skip 512
stack_top:
