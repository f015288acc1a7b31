# LETTER.COM: makes a drive letter stand for the current folder of the
# current drive, as SUBST does on DOS 4 and later (and on FreeDOS): the
# current drive's entry of the current directory structure (the list of
# lists' CDS, 58h bytes an entry) copied to the letter's, marked as a SUBST
# drive, its root at the end of the folder's path. It prints
#     drive D: is B:\NAME
# or "no drive D:" (past LASTDRIVE) or "no CDS to change" (below DOS 4),
# changing nothing then. The test boots end by powering off, so nothing is
# put back.
#     LETTER D
# Plain assembly with no start-up of its own.

    .include "tests/dos/programs/bare.inc"

    .equ cds_size, 0x58
    .equ cds_flags, 0x43
    .equ cds_root_end, 0x4f
    .equ cds_subst, 0x1000

    bare_start
    movw $0x81, %si             # the letter, after the blanks of the tail
1:
    lodsb
    cmpb $' ', %al
    je 1b
    andb $0xdf, %al             # upper case
    movb %al, text_letter
    movb %al, text_no_letter + 9
    subb $'A', %al
    movb %al, letter

    movw $text_no_cds, %dx
    movb $0x30, %ah             # AL = major version
    int $0x21
    cmpb $4, %al
    jb say
    movb $0x19, %ah             # AL = the current drive
    int $0x21
    movb %al, current
    movb $0x52, %ah             # ES:BX = the list of lists
    int $0x21
    movw $text_no_letter, %dx
    movb letter, %al
    cmpb %es:0x21(%bx), %al     # the number of drives, LASTDRIVE
    jae say
    lesw %es:0x16(%bx), %di     # ES:DI = the CDS
    movb $cds_size, %cl
    mulb %cl                    # AX = the letter's entry
    movw %di, %bx
    addw %ax, %bx
    movb current, %al
    mulb %cl                    # AX = the current drive's entry
    movw %di, %si
    addw %ax, %si
    movw %bx, %di
    pushw %ds
    pushw %es
    popw %ds
    movw $cds_size, %cx
    rep movsb
    popw %ds
    orw $cds_subst, %es:cds_flags(%bx)

    # The root ends where the path does (before its backslash, for a root
    # folder); the path goes into the line.
    movw $text_path, %di
    movw %bx, %si
2:
    movb %es:(%si), %al
    testb %al, %al
    jz 3f
    movb %al, (%di)
    incw %si
    incw %di
    jmp 2b
3:
    movw %si, %ax
    subw %bx, %ax
    cmpb $'\\', %es:-1(%si)
    jne 4f
    decw %ax
4:
    movw %ax, %es:cds_root_end(%bx)
    movw $0x0a0d, (%di)
    movb $'$', 2(%di)
    movw $text_drive, %dx
say:
    movb $0x09, %ah
    int $0x21
    movw $0x4c00, %ax
    int $0x21

    .data
text_drive:     .ascii "drive "
text_letter:    .ascii "?: is "
text_path:      .skip 70
text_no_letter: .ascii "no drive ?:\r\n$"
text_no_cds:    .ascii "no CDS to change\r\n$"

    .bss
letter:         .skip 1
current:        .skip 1
