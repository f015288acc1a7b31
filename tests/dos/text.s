# Text routines of the bare harness programs (PROBE.COM, COUNT2F.COM), which
# have no start-up of their own and so no C++ either: both write their lines
# into a buffer with these before printing it.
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
