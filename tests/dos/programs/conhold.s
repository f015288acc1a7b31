# CONHOLD.COM: makes the FreeDOS console hold a Ctrl+Break as MS-DOS's does.
#
# MS-DOS's console driver (IO.SYS) answers INT 1Bh by storing a ^C (03h) in
# a one-character holding buffer of its own, which its reads and
# non-destructive reads hand out before anything in the BIOS buffer: the
# kernel finds it at its next look at the console, echoes "^C" and ends a
# console read at once, and neither the BIOS break flag nor the BIOS buffer
# holds it. FreeDOS's console driver (segment 0070h) has such a byte too,
# which its reads hand out first and its flush clears, but its INT 1Bh only
# sets the BIOS flag. This program finds that byte by the driver's read
# (xchg al, cs:[byte] / or al, al), stays resident with an INT 1Bh handler
# that stores 03h there and then goes on to the handler it replaced, and
# prints
#     holds ^C at 0070:OOOO
# or "no holding byte" (and stays out of memory) on a kernel that is not
# FreeDOS's (AH=30h: OEM number FDh) or whose console has no such read:
# another DOS, whose console keeps its breaks its own way.
# Plain assembly with no start-up of its own.

    .include "tests/dos/programs/bare.inc"

    bare_start
    jmp install

# What stays resident, up to resident_end, at the start of the program:
# the handler and its two cells.
hook1b:
    pushw %ds
    pushw %bx
    pushw $0x70
    popw %ds
    movw %cs:held_at, %bx
    movb $3, (%bx)
    popw %bx
    popw %ds
    ljmp *%cs:old1b
    .balign 2
old1b:          .long 0
held_at:        .word 0
resident_end:

install:
    movw $buffer, %di
    movw $0x3000, %ax           # BH: the kernel's OEM number, FDh for FreeDOS
    int $0x21
    cmpb $0xfd, %bh
    jne .Lnot_freedos
    pushw %ds
    movw $0x70, %ax
    movw %ax, %ds
    xorw %si, %si
1:
    cmpw $0x2000, %si
    jae .Lnone
    cmpw $0x862e, (%si)         # xchg al, cs:[...]
    jne 2f
    cmpb $0x06, 2(%si)
    jne 2f
    cmpw $0xc008, 5(%si)        # or al, al
    je 3f
2:
    incw %si
    jmp 1b
3:
    movw 3(%si), %ax            # the byte's offset in the driver's segment
    popw %ds
    movw %ax, held_at
    movw $text_holds, %si
    call copy
    movw held_at, %ax
    movw $4, %cx
    call hex
    call print_line

    movw $0x351b, %ax           # ES:BX = INT 1Bh as it is
    int $0x21
    movw %bx, old1b
    movw %es, old1b + 2
    pushw %cs
    popw %es
    movw $0x251b, %ax
    movw $hook1b, %dx
    int $0x21
    # What it printed reaches the disk only when the last handle on the
    # file is closed, and a resident program keeps its handles.
    xorw %bx, %bx
4:
    movb $0x3e, %ah
    int $0x21
    incw %bx
    cmpw $5, %bx
    jb 4b
    movw $resident_end + 15, %dx
    shrw $4, %dx
    movw $0x3100, %ax
    int $0x21

.Lnone:
    popw %ds
.Lnot_freedos:
    movw $text_none, %si
    call copy
    call print_line
    movw $0x4c00, %ax
    int $0x21

# print_line: CR LF after the text from buffer up to DI, through handle 1.
print_line:
    movw $0x0a0d, %ax
    stosw
    movw $buffer, %dx
    movw %di, %cx
    subw %dx, %cx
    movw $1, %bx
    movb $0x40, %ah
    int $0x21
    ret

# hex and copy: text.s.

    .section .rodata
text_holds:     .asciz "holds ^C at 0070:"
text_none:      .asciz "no holding byte"
    .data
buffer:         .skip 32

