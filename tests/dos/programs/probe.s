# PROBE.COM: prints what a program leaves behind for the next one, the
# Ctrl+Break checking state and the INT 1Bh, 23h and 24h vectors:
#     break 1
#     int 1B F000:FF53
#     int 23 ...
#     int 24 ...
# through DOS handle 1, then ends with code 0. Plain assembly with no start-up
# of its own, so running it changes none of what it reports.
#
# "PROBE ON" and "PROBE OFF" first set break checking (AX=3301h), standing in
# for the BREAK command, which DOSBox 0.74's shell lacks ("Illegal command").

    .include "tests/dos/programs/bare.inc"

    bare_start
    movw $0x81, %si             # the command tail
1:
    lodsb
    cmpb $' ', %al
    je 1b
    andb $0xdf, %al             # upper case
    cmpb $'O', %al
    jne 2f
    lodsb
    andb $0xdf, %al
    movb $1, %dl
    cmpb $'N', %al
    je 3f
    movb $0, %dl
    cmpb $'F', %al
    jne 2f
3:
    movw $0x3301, %ax
    int $0x21
2:
    movw $buffer, %di

    movw $text_break, %si
    call copy
    movw $0x3300, %ax           # DL = break checking, 0 or 1
    int $0x21
    movb %dl, %al
    addb $'0', %al
    stosb
    call end_line

    movb $0x1B, %bl
    call vector_line
    movb $0x23, %bl
    call vector_line
    movb $0x24, %bl
    call vector_line

    movw $buffer, %dx
    jmp print_and_end

# vector_line: "int NN SSSS:OOOO" CR LF for vector BL, at DI.
vector_line:
    movw $text_int, %si
    call copy
    movb %bl, %ah
    movw $2, %cx
    call hex
    movb $' ', %al
    stosb
    movb %bl, %al
    movb $0x35, %ah             # ES:BX = vector; ES is our buffer's segment
    pushw %es
    int $0x21
    movw %es, %ax
    popw %es
    movw $4, %cx
    call hex
    movb $':', %al
    stosb
    movw %bx, %ax
    movw $4, %cx
    call hex
    jmp end_line

# hex, copy and print_and_end: text.s.

end_line:
    movw $0x0a0d, %ax
    stosw
    ret

    .section .rodata
text_break: .asciz "break "
text_int:   .asciz "int "

    .bss
buffer:     .skip 80
