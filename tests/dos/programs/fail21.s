# An INT 21h hook for the main-flow harness (places.cpp): a delete (AH=41h)
# or rename (AH=56h) of a chosen name fails, every time it is asked for,
# either with a DOS error code (CF set, AX = the code) or with a device
# error raised through INT 24h the way MS-DOS raises it (disk error, write,
# all three answers allowed, DI = the device code), once for each sector the
# call would write: three times for a delete (its directory sector and both
# FATs), twice for a rename. The call then returns as MS-DOS returns it after
# the handler's answers: done after Ignore; after a Fail failed with the
# function's own code (delete 02h, rename 03h), which alone would read as a
# missing file. While INT 24h runs, AH=59h gets the extended error that goes
# with the device code; asked after a Fail, it gets 53h ("fail on INT 24h").
# At AH=4Ch the hook takes itself out of INT 21h; everything else goes on to
# DOS.

    .text
    .code16
    .arch i386

    .set RULES, 2
    .set RULE_SIZE, 18          # function, kind ('C' or 'D'), value, extended (2), name (13)

    .globl fail21_entry
fail21_entry:
    cmpb $0x4c, %ah
    jne 1f
    pushw %ds                   # the program ends: INT 21h back to DOS first
    pushw %ax
    xorw %ax, %ax
    movw %ax, %ds
    cli
    movw %cs:fail_old21, %ax
    movw %ax, 0x84
    movw %cs:fail_old21 + 2, %ax
    movw %ax, 0x86
    sti
    popw %ax
    popw %ds
    jmp .Lchain
1:
    cmpb $0x59, %ah
    jne 2f
    cmpb $0, %cs:fail_in_fault
    je 4f
    movw %cs:fail_extended, %ax
    iret
4:
    cmpb $0, %cs:fail_after_fail
    je .Lchain
    movw $0x53, %ax
    iret
2:
    movb $0, %cs:fail_after_fail  # another call: the Fail is no longer the last error
    cmpb $0x41, %ah
    je 3f
    cmpb $0x56, %ah
    jne .Lchain
3:
    pushw %bx
    pushw %cx
    pushw %si
    pushw %di
    pushw %ax
    movw $fail_rules, %bx
    movw $RULES, %cx
.Lnext_rule:
    cmpb %cs:(%bx), %ah
    jne .Lskip
    leaw 5(%bx), %si            # compare the rule's name with DS:DX
    movw %dx, %di
.Lcompare:
    movb %cs:(%si), %al
    cmpb (%di), %al
    jne .Lskip
    testb %al, %al
    jz .Lmatch
    incw %si
    incw %di
    jmp .Lcompare
.Lskip:
    addw $RULE_SIZE, %bx
    loop .Lnext_rule
    popw %ax
    popw %di
    popw %si
    popw %cx
    popw %bx
.Lchain:
    ljmp *%cs:fail_old21

.Lmatch:
    popw %ax
    cmpb $'C', %cs:1(%bx)
    jne .Ldevice
    movb %cs:2(%bx), %al
    xorb %ah, %ah
    popw %di
    popw %si
    popw %cx
    popw %bx
    sti
    stc
    lret $2

.Ldevice:
    movw %cs:3(%bx), %ax
    movw %ax, %cs:fail_extended
    movb %cs:2(%bx), %al
    movb %al, %cs:fail_device
    movb $0, %cs:fail_answered_fail
    movb $3, %cs:fail_raises    # a delete: directory sector and two FATs
    movw $0x02, %cs:fail_code
    cmpb $0x41, %cs:(%bx)
    je 5f
    movb $2, %cs:fail_raises    # a rename
    movw $0x03, %cs:fail_code
5:
    pushw %dx
    pushw %bp
    pushw %ds
    pushw %es
.Lraise:
    movb %cs:fail_device, %al
    xorb %ah, %ah
    movw %ax, %di               # DI: the device code
    movw $fail_device_header, %si
    movw %cs, %bp
    movw $0x3f02, %ax           # disk error, write, data area; I/R/F allowed; drive C
    movb $1, %cs:fail_in_fault
    int $0x24
    movb $0, %cs:fail_in_fault
    cmpb $3, %al
    jne 6f
    movb $1, %cs:fail_answered_fail
6:
    decb %cs:fail_raises
    jnz .Lraise
    popw %es
    popw %ds
    popw %bp
    popw %dx
    popw %di
    popw %si
    popw %cx
    popw %bx
    sti
    cmpb $0, %cs:fail_answered_fail
    jne .Lfailed
    xorw %ax, %ax               # Ignore (or Retry): as if done
    clc
    lret $2
.Lfailed:
    movw %cs:fail_code, %ax
    movb $1, %cs:fail_after_fail
    stc
    lret $2

    .data
    .globl fail_old21, fail_rules
fail_old21:         .long 0
fail_extended:      .word 0
fail_code:          .word 0
fail_in_fault:      .byte 0
fail_after_fail:    .byte 0
fail_answered_fail: .byte 0
fail_raises:        .byte 0
fail_device:        .byte 0
fail_rules:         .skip RULES * RULE_SIZE
    .balign 2
fail_device_header: .long -1
                    .word 0x0800, 0, 0
                    .ascii "HARNESS "
