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
#
# Hooked into INT 21h the same way, it marks in the word at 0040:00F0 (the
# BIOS's intra-application area, which a test reads through QEMU's monitor)
# how far the program got: 1 at its first poll for a key (AH=06h), 2 at the
# create of a name with a '$' in it (the working copy, QBASIC.$$$), 3 at its
# first wait for a key (AH=07h).
#
# An option before the name types keys into the BIOS keyboard buffer with
# INT 16h AH=05h: /P a Ctrl+Break key (0, 0, as some BIOSes and consoles
# leave it) and Enter at the first poll, /C Enter there and that key at the
# create; /A Ctrl+C and Enter before the program starts, /B the same with
# the BIOS break flag raised as a Ctrl+Break before the run leaves it, /K
# Ctrl+C alone; /E Enter at the first poll and Ctrl+C at the program's
# write of a line that starts with "Patch" (the last line a patching run
# prints while breaks are held); /R Enter at the first poll and, as the
# program puts a vector that is not its own back into INT 1Bh (AH=25h), a
# Ctrl+Break that the INT 1Bh still in force let by: the BIOS break flag
# raised and the 0, 0 key. With /P, /C and /R the hook stands for a console
# that hands the 0, 0 on. With any option, an x at the first wait. It then
# takes the keys left in the buffer once the program ended and prints their
# count as a second line,
#     keys left NNNN
#     COUNT2F [/P | /C | /A | /B | /K | /E | /R] PROGRAM
# Plain assembly with no start-up of its own.

    .include "tests/dos/programs/bare.inc"

    bare_start
    own_memory_only

    # The option, if any, then the program's name: blanks before each
    # skipped, the name up to a blank or CR.
    movw $0x81, %si
1:
    lodsb
    cmpb $' ', %al
    je 1b
    cmpb $'/', %al
    jne 7f
    lodsb
    andb $0xdf, %al             # upper case
    movb %al, option
    jmp 1b
7:
    call take_child_name

    movw $0x352f, %ax           # ES:BX = INT 2Fh as it is
    int $0x21
    movw %bx, old2f
    movw %es, old2f + 2
    pushw %cs
    popw %es
    movw $0x252f, %ax
    movw $hook2f, %dx
    int $0x21
    movw $0x3521, %ax           # the same for INT 21h
    int $0x21
    movw %bx, old21
    movw %es, old21 + 2
    pushw %cs
    popw %es
    movw $0x2521, %ax
    movw $hook21, %dx
    int $0x21
    pushw %ds                   # no stage reached yet
    movw $0x40, %ax
    movw %ax, %ds
    movw $0, stage_cell
    popw %ds

    # /A and /B: Ctrl+C and Enter typed ahead of the program; /B with the
    # BIOS break flag raised as well, as a Ctrl+Break before the run leaves
    # it. /K: Ctrl+C alone.
    cmpb $'A', option
    je 15f
    cmpb $'K', option
    je 17f
    cmpb $'B', option
    jne 16f
    call raise_break_flag
15:
    movw $0x2e03, %cx           # Ctrl+C
    call type_key
    movw $0x1c0d, %cx           # Enter
    call type_key
    jmp 16f
17:
    movw $0x2e03, %cx
    call type_key
16:
    call run_child
    jnc 4f
    movb $1, exec_failed
4:
    pushw %ds                   # INT 2Fh and 21h back as they were
    ldsw old2f, %dx
    movw $0x252f, %ax
    int $0x21
    popw %ds
    pushw %ds
    ldsw old21, %dx
    movw $0x2521, %ax
    int $0x21
    popw %ds

    movw $buffer, %di
    cmpb $0, exec_failed
    je 5f
    call say_cannot_run
    jmp 6f
5:
    movw $text_calls, %si
    call copy
    movw count, %ax
    movw $4, %cx
    call hex
    cmpb $0, option
    je 6f
    movw $0x0a0d, %ax
    stosw
    movw $text_keys, %si
    call copy
    xorw %dx, %dx
8:
    movb $0x01, %ah             # a key waiting?
    int $0x16
    jz 9f
    movb $0x00, %ah
    int $0x16
    incw %dx
    jmp 8b
9:
    movw %dx, %ax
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

# The INT 21h hook: for a call of the program's own (its return address
# above us, below the video memory), marks the stage it reached and types
# the keys the option asks for, then goes on to the vector it replaced.
hook21:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    pushw %bx
    pushw %cx
    movw 4(%bp), %bx            # the caller's CS
    movw %cs, %ax
    cmpw %ax, %bx
    jbe 9f
    cmpw $0xa000, %bx
    jae 9f
    movw -2(%bp), %ax           # the caller's AX
    cmpb $0x06, %ah
    jne 3f
    cmpb $0xff, %dl             # AH=06h with DL=FFh: input
    jne 9f
    movw $1, %bx
    jmp 1f
3:
    cmpb $0x40, %ah
    jne 6f
    cmpb $'E', %cs:option
    jne 9f
    call is_end_line
    jnz 9f
    cmpb $0, %cs:end_line_typed
    jne 9f
    movb $1, %cs:end_line_typed
    movw $0x2e03, %cx           # Ctrl+C
    call type_key
    jmp 9f
6:
    cmpw $0x251b, %ax
    jne 7f
    cmpb $'R', %cs:option
    jne 9f
    movw %ds, %bx               # DS:DX, the vector: the program's own?
    cmpw 4(%bp), %bx
    je 9f
    call raise_break_flag
    call type_break
    jmp 9f
7:
    movw $3, %bx
    cmpb $0x07, %ah
    je 2f
    cmpb $0x3c, %ah
    jne 9f
    call has_dollar
    jnz 9f
    movw $2, %bx
    call mark
    jnc 9f
    cmpb $'C', %cs:option
    jne 9f
    call type_break
    jmp 9f
1:
    call mark
    jnc 9f
    cmpb $'P', %cs:option
    jne 4f
    call type_break
    jmp 5f
4:
    cmpb $'C', %cs:option
    je 5f
    cmpb $'E', %cs:option
    je 5f
    cmpb $'R', %cs:option
    jne 9f
5:
    movw $0x1c0d, %cx           # Enter
    call type_key
    jmp 9f
2:
    call mark
    jnc 9f
    cmpb $0, %cs:option
    je 9f
    movw $0x2d78, %cx           # x
    call type_key
9:
    # With /P, /C or /R, a console that hands the break key on.
    cmpb $'P', %cs:option
    je 14f
    cmpb $'R', %cs:option
    je 14f
    cmpb $'C', %cs:option
    jne 10f
14:
    movw -2(%bp), %ax
    cmpb $0x07, %ah
    je 11f
    cmpb $0x06, %ah
    jne 10f
    cmpb $0xff, %dl
    jne 10f
11:
    cmpb $0, %cs:pending_zero
    jne 12f
    movb $0x01, %ah             # the key at the head of the buffer
    int $0x16
    jz 10f
    testw %ax, %ax
    jnz 10f
    movb $0x00, %ah             # 0, 0: taken, and answered 0 twice
    int $0x16
    movb $1, %cs:pending_zero
    jmp 13f
12:
    movb $0, %cs:pending_zero
13:
    movb $0, -2(%bp)            # the caller's AL
    andw $0xffbf, 6(%bp)        # ZF clear in its flags: a character came
    popw %cx
    popw %bx
    popw %ax
    popw %bp
    iret
10:
    popw %cx
    popw %bx
    popw %ax
    popw %bp
    ljmp *%cs:old21

# mark: the stage in BX into 0040:00F0, unless it or a later one is there;
# carry set when it was not.
mark:
    pushw %ds
    pushw $0x40
    popw %ds
    cmpw %bx, stage_cell
    jae 1f
    movw %bx, stage_cell
    popw %ds
    stc
    ret
1:
    popw %ds
    clc
    ret

# raise_break_flag: bit 7 of 0040:0071 set, as the BIOS sets it for a
# Ctrl+Break.
raise_break_flag:
    pushw %ds
    pushw $0x40
    popw %ds
    orb $0x80, 0x71
    popw %ds
    ret

# type_break and type_key: the key 0, 0 or the key in CX into the BIOS
# keyboard buffer (the hook puts AX and CX back).
type_break:
    xorw %cx, %cx
type_key:
    movb $0x05, %ah
    int $0x16
    ret

# has_dollar: ZF set when the NUL-ended name at DS:DX holds a '$'.
has_dollar:
    pushw %si
    pushw %ax
    movw %dx, %si
    cld
1:
    lodsb
    cmpb $'$', %al
    je 2f
    testb %al, %al
    jnz 1b
    incb %al                    # ZF clear: none
2:
    popw %ax
    popw %si
    ret

# is_end_line: ZF set when the CX bytes at DS:DX, the caller's write, start
# with "Patch" (under the hold, the line a patching run ends with).
is_end_line:
    pushw %si
    pushw %di
    pushw %es
    pushw %cs
    popw %es
    movw %dx, %si
    movw $text_patch, %di
    movw $5, %cx
    cld
    repe cmpsb
    popw %es
    popw %di
    popw %si
    ret

# take_child_name, run_child and say_cannot_run: child.s; hex, copy and
# print_and_end: text.s.

    .section .rodata
text_calls:     .asciz "int 2F calls "
text_keys:      .asciz "keys left "
text_patch:     .ascii "Patch"

    .data
    .balign 2
old2f:          .long 0
old21:          .long 0
count:          .word 0
exec_failed:    .byte 0
option:         .byte 0
pending_zero:   .byte 0
end_line_typed: .byte 0

# The stage cell, at 0040:00F0.
    .set stage_cell, 0xf0

    .bss
buffer:         .skip 160
