# SCREEN.COM: writes the text screen as it stands, a line a row with the
# blanks at its end left out, CR LF after each, through DOS handle 1, then
# ends with code 0. A batch runs it last, with its output to a file, so that
# a test reads what the console showed once the machine is off: no test
# waits at a prompt of the shell's, whose words differ from DOS to DOS.
# The screen's size and page come from the BIOS data area (a BIOS that
# keeps no row count, CGA or MDA, has 25), its text from the colour text
# segment B800h, or B000h in mode 7.
# Plain assembly with no start-up of its own.

    .include "tests/dos/programs/bare.inc"

    bare_start
    pushw %ds
    pushw $0x40
    popw %ds
    movw 0x4a, %cx              # columns
    movb 0x84, %dl              # rows - 1, where an EGA or later keeps it
    movw 0x4e, %si              # the active page's offset
    movb 0x49, %al              # the video mode
    popw %ds
    cmpw $max_columns, %cx
    jbe 1f
    movw $max_columns, %cx
1:
    movw %cx, columns
    testb %dl, %dl
    jnz 2f
    movb $24, %dl
2:
    incb %dl
    movb %dl, rows
    movw $0xb800, %bx
    cmpb $7, %al
    jne 3f
    movw $0xb000, %bx
3:
    movw %bx, video

next_row:
    movw $line, %di
    movw columns, %cx
    pushw %ds
    movw video, %ds
4:
    lodsw                       # AL: the character, AH: its attribute
    testb %al, %al              # a cell never written holds 0
    jnz 5f
    movb $' ', %al
5:
    stosb
    loop 4b
    popw %ds
6:
    cmpw $line, %di             # the blanks at the end go
    je 7f
    cmpb $' ', -1(%di)
    jne 7f
    decw %di
    jmp 6b
7:
    movw $0x0a0d, %ax
    stosw
    movw %di, %cx
    movw $line, %dx
    subw %dx, %cx
    movw $1, %bx
    movb $0x40, %ah
    int $0x21
    decb rows
    jnz next_row
    movw $0x4c00, %ax
    int $0x21

    .equ max_columns, 132

    .bss
    .balign 2
columns:    .skip 2
video:      .skip 2
rows:       .skip 1
line:       .skip max_columns + 2
