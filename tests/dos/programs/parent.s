# PARENT.COM: runs the program named in its command tail (with an empty tail
# of its own) as a parent that leaves it less than DOS would:
#     PARENT /H PROGRAM     with handles 3 and 4 (AUX and PRN) closed, so
#                           that its own opens are given them, and only two
#                           system file entries free for them: this program
#                           holds the others (NUL opened again and again)
#     PARENT /M KK PROGRAM  in a memory block of about KK KB (decimal): the
#                           rest of memory is a block of this program's own,
#                           above the program's, filled with a pattern and
#                           read back once the program has ended; then
#                           "memory above intact", or "memory above changed
#                           at OOOO" with the offset in it of the first word
#                           that changed; or "memory above intact but for the
#                           loader's frame" when all that changed is what
#                           DOSBox's loader leaves at the top of a .COM's
#                           segment whatever its block (the entry's IP and
#                           CS and a 0 word, at FFFAh), which no program can
#                           keep it from writing
# and ends with code 0, or prints "cannot run NAME" when DOS would not run it.
# The lines go through DOS handle 1, after whatever the program printed.
# Plain assembly with no start-up of its own.

    .include "tests/dos/programs/bare.inc"

    bare_start
    own_memory_only

    movw $0x81, %si
    call skip_blanks
    cmpb $'/', %al
    jne .Lbad
    lodsb
    andb $0xdf, %al             # upper case
    movb %al, option
    call skip_blanks
    cmpb $'M', option
    jne 2f
    xorw %bx, %bx               # KK, decimal
1:
    subb $'0', %al
    cmpb $9, %al
    ja 3f
    imulw $10, %bx
    movzbw %al, %ax
    addw %ax, %bx
    lodsb
    jmp 1b
3:
    shlw $6, %bx                # KB to paragraphs
    movw %bx, block_size
    call skip_blanks
2:
    call take_child_name

    cmpb $'H', option
    jne 6f
    movw $3, %bx
    movb $0x3e, %ah
    int $0x21
    movw $4, %bx
    movb $0x3e, %ah
    int $0x21
    # Every free system file entry taken (NUL, not inherited), then two
    # given back: what the program's own opens may have.
    xorw %bx, %bx
12:
    movw $0x3d80, %ax
    movw $nul_name, %dx
    int $0x21
    jc 13f
    movw %ax, %bx
    pushw %ax
    jmp 12b
13:
    testw %bx, %bx
    jz .Lexec
    popw %bx
    movb $0x3e, %ah
    int $0x21
    popw %bx
    movb $0x3e, %ah
    int $0x21
    jmp .Lexec
6:
    cmpb $'M', option
    jne .Lbad
    # The program's block first, then all the rest above it, which is
    # filled; the program's block is given back for DOS to load it in.
    movw block_size, %bx
    movb $0x48, %ah
    int $0x21
    jc .Lbad
    movw %ax, below
    movw $0xffff, %bx
    movb $0x48, %ah
    int $0x21
    movb $0x48, %ah             # BX: the largest block there is
    int $0x21
    jc .Lbad
    movw %ax, above
    cmpw $0x1000, %bx           # 64 KB of it at most
    jbe 7f
    movw $0x1000, %bx
7:
    shlw $3, %bx                # paragraphs to words
    movw %bx, above_words
    movw %ax, %es
    xorw %di, %di
    movw %bx, %cx
    movw $0x5aa5, %ax
    rep stosw
    movw below, %ax
    movw %ax, %es
    movb $0x49, %ah
    int $0x21
    pushw %cs
    popw %es

.Lexec:
    call run_child
    movw $buffer, %di
    jnc 8f
    call say_cannot_run
    jmp .Lend
8:
    cmpb $'M', option
    jne .Lquiet
    movw above, %es
    xorw %di, %di
    movw above_words, %cx
    call scan
    je .Lintact
    # The first change may be the frame DOSBox's loader leaves at the top of
    # a .COM's segment, whatever its block: the entry IP and CS, and the 0
    # word that a return from the program goes through, at S:FFFA.
    cmpw $0x0100, %es:-2(%di)
    jne .Lchanged
    cmpw $0, %es:2(%di)
    jne .Lchanged
    movzwl %es:(%di), %eax      # S, where the frame says the program ran
    shll $4, %eax
    addl $0xfffa, %eax
    movzwl above, %edx
    shll $4, %edx
    movzwl %di, %ebx
    leal -2(%edx,%ebx), %edx
    cmpl %eax, %edx
    jne .Lchanged
    pushw %di
    addw $4, %di
    subw $2, %cx
    jbe 11f
    call scan
11:
    popw %dx
    movw $text_frame, %si
    je .Lsay
.Lchanged:
    leaw -2(%di), %dx           # the first word that changed
    pushw %cs
    popw %es
    movw $buffer, %di
    movw $text_changed, %si
    call copy
    movw %dx, %ax
    movw $4, %cx
    call hex
    jmp .Lfree
.Lintact:
    movw $text_intact, %si
.Lsay:
    pushw %cs
    popw %es
    movw $buffer, %di
    call copy
.Lfree:
    movw above, %es
    movb $0x49, %ah
    int $0x21
    pushw %cs
    popw %es
    jmp .Lend
.Lbad:
    movw $buffer, %di
    movw $text_usage, %si
    call copy
.Lend:
    movw $0x0a0d, %ax
    stosw
    movw $buffer, %dx
    jmp print_and_end
.Lquiet:
    movw $0x4c00, %ax
    int $0x21

# scan: CX words of the pattern at ES:DI? ZF set when all are; else DI is
# past the first that is not, and CX counts those left after it.
scan:
    movw $0x5aa5, %ax
    repe scasw
    ret

# skip_blanks: the next character of the tail that is not a blank, in AL.
skip_blanks:
    lodsb
    cmpb $' ', %al
    je skip_blanks
    ret

# take_child_name, run_child and say_cannot_run: child.s; hex, copy and
# print_and_end: text.s.

    .section .rodata
text_intact:    .asciz "memory above intact"
text_changed:   .asciz "memory above changed at "
text_frame:     .asciz "memory above intact but for the loader's frame"
text_usage:     .asciz "PARENT /H PROGRAM | /M KK PROGRAM"
nul_name:       .asciz "NUL"

    .data
    .balign 2
block_size:     .word 0
below:          .word 0
above:          .word 0
above_words:    .word 0
option:         .byte 0

    .bss
buffer:         .skip 64
