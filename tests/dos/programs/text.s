# Text routines of the bare harness programs (bare.inc), which have no
# start-up of the platform's and so no C++ either: they write their lines
# into a buffer with these, print it and end.
    .code16
    .text

# hex: the top CX hex digits of AX, at DI.
    .globl hex
hex:
    rolw $4, %ax
    pushw %ax
    andb $0x0f, %al
    addb $'0', %al
    cmpb $'9', %al
    jbe 1f
    addb $'A' - '0' - 10, %al
1:
    stosb
    popw %ax
    loop hex
    ret

# copy: the NUL-ended text at SI, to DI.
    .globl copy
copy:
    lodsb
    testb %al, %al
    jz 1f
    stosb
    jmp copy
1:
    ret

# print_and_end: the text from DX up to DI through DOS handle 1, then the
# end of the program with code 0.
    .globl print_and_end
print_and_end:
    movw %di, %cx
    subw %dx, %cx
    movw $1, %bx
    movb $0x40, %ah
    int $0x21
    movw $0x4c00, %ax
    int $0x21
