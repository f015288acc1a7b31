# DOSVER.COM: prints the DOS version the kernel reports to programs (AH=30h)
# and the kernel's OEM number beside it,
#     dos 7.10
#     oem FD
# (the major number in decimal, the minor in two decimal digits, the OEM
# number in hexadecimal: FDh is FreeDOS's) through DOS handle 1, then ends
# with code 0. The FreeDOS machines run it first, so that a test knows the
# version its programs met rather than the one it asked for, and whose
# kernel it was.
# Plain assembly with no start-up of its own.

    .include "tests/dos/programs/bare.inc"

    bare_start
    movw $buffer, %di
    movw $text_dos, %si
    call copy
    movb $0x30, %ah             # AL = major, AH = minor, BH = OEM number
    int $0x21
    movb %ah, %bl
    aam                         # AH = tens, AL = units of the major
    testb %ah, %ah
    jz 1f
    xchgb %ah, %al
    addb $'0', %al
    stosb
    movb %ah, %al
1:
    addb $'0', %al
    stosb
    movb $'.', %al
    stosb
    movb %bl, %al
    aam
    xchgb %ah, %al
    addw $0x3030, %ax
    stosw
    movw $0x0a0d, %ax
    stosw
    movw $text_oem, %si
    call copy
    movb %bh, %ah
    movw $2, %cx
    call hex
    movw $0x0a0d, %ax
    stosw
    movw $buffer, %dx
    jmp print_and_end

# copy, hex and print_and_end: text.s.

    .section .rodata
text_dos:   .asciz "dos "
text_oem:   .asciz "oem "

    .bss
buffer:     .skip 32
