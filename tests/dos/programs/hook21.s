# An INT 21h hook for the critical-error harness. DOSBox never raises INT 24h,
# so this does it the way MS-DOS does: for the chosen function (after skipping
# a given number of its calls) it calls INT 24h with AH = disk error, a write
# in the data area and the chosen allowed answers (bits 3 Fail, 4 Retry,
# 5 Ignore), AL = drive C, DI = the device code (with a high byte that DOS
# leaves undefined), BP:SI = a device header, DS and ES not ours; a
# write-protected delete (AH=41h, device code 0) three times, for its
# directory sector and both FATs, as MS-DOS does. Then it does what DOS does
# with the answers, without performing the call: after Ignore (or Retry) the
# call returns as done (CF clear, AX = 0; for an open or create FFFFh, a
# handle no file has), or, when the case asks for it, is passed on to DOS
# after all (DOS may have done it anyway); after a Fail it fails (CF set) with
# the function's own code, as MS-DOS fails it (create 05h, open 03h, delete
# 02h, rename 03h, attributes 02h, any other 05h), and an AH=59h asked next
# gets 53h ("fail on INT 24h"); after Abort the program ends as DOS ends it:
# AH=4Ch straight to DOS, which puts INT 22h-24h back from the PSP and
# nothing else (this hook takes itself out of INT 21h first). An AH=59h asked
# while INT 24h runs gets the chosen extended error (0 stands for none of
# interest). Everything else goes on to DOS.

    .include "platform/dos/registers.inc"

    .text
    .code16
    .arch i386

    .globl hook21_entry
hook21_entry:
    cmpb $0x59, %ah
    jne 1f
    cmpb $0, %cs:hook_in_fault
    jne 5f
    cmpb $0, %cs:hook_after_fail
    je .Lchain
    movw $0x53, %ax             # asked after a Fail
    iret
5:
    # Asked from the handler: answer, and destroy what DOS's AH=59h may
    # destroy, so a handler that does not keep them is caught.
    incw %cs:hook_extended_calls
    movw %cs:hook_extended, %ax
    movw $0x0d01, %bx           # class: unknown, action: retry (not looked at)
    movw $0x02ff, %cx           # locus: block device; CL destroyed
    movw $0xdead, %dx
    movw %dx, %si
    movw %dx, %di
    movw %dx, %bp
    movw $0x50, %dx
    movw %dx, %ds
    movw %dx, %es
    movw $0xdead, %dx
    iret
1:
    movb $0, %cs:hook_after_fail  # another call: the Fail is no longer the last error
    cmpb $0, %cs:hook_armed
    je .Lchain
    cmpb %cs:hook_function, %ah
    jne .Lchain
    cmpw $0, %cs:hook_skip
    je .Lfire
    decw %cs:hook_skip
.Lchain:
    ljmp *%cs:hook_old21

.Lfire:
    movb $0, %cs:hook_armed
    movw %ax, %cs:hook_call_ax
    movb $0, %cs:hook_answered_fail
    movb $1, %cs:hook_raises
    cmpb $0x41, %ah
    jne 6f
    cmpb $0, %cs:hook_device
    jne 6f
    movb $3, %cs:hook_raises    # a write-protected delete
6:
    save_registers

    xorw %bx, %bx               # the INT 24h vector in force at the fault
    movw %bx, %ds
    movw 0x90, %ax
    movw %ax, %cs:hook_seen_offset
    movw 0x92, %ax
    movw %ax, %cs:hook_seen_segment
    movb $1, %cs:hook_registers_kept  # until one call of the handler loses one

.Lraise:
    incw %cs:hook_fired
    movw $0x40, %ax             # a DS and ES that are not the program's
    movw %ax, %ds
    movw %ax, %es
    movw $0x1111, %bx
    movw $0x2222, %cx
    movw $0x3333, %dx
    movw $hook_device_header, %si
    movw %cs, %bp
    movb %cs:hook_device, %al
    movb $0x44, %ah
    movw %ax, %di
    movb %cs:hook_allowed, %ah
    orb $0x07, %ah              # disk error, data area, write
    movb $0x02, %al             # drive C
    movb $1, %cs:hook_in_fault
    int $0x24
    movb $0, %cs:hook_in_fault
    movb %al, %cs:hook_response

    cmpw $0x1111, %bx
    jne 2f
    cmpw $0x2222, %cx
    jne 2f
    cmpw $0x3333, %dx
    jne 2f
    cmpw $hook_device_header, %si
    jne 2f
    movb %cs:hook_device, %al
    movb $0x44, %ah
    cmpw %ax, %di
    jne 2f
    movw %cs, %ax
    cmpw %ax, %bp
    jne 2f
    movw %ds, %ax
    cmpw $0x40, %ax
    jne 2f
    movw %es, %ax
    cmpw $0x40, %ax
    je 13f
2:
    movb $0, %cs:hook_registers_kept
13:
    cmpb $2, %cs:hook_response
    je 7f                       # Abort ends the call here
    cmpb $3, %cs:hook_response
    jne 8f
    movb $1, %cs:hook_answered_fail
8:
    decb %cs:hook_raises
    jnz .Lraise
7:
    restore_registers
    cmpb $2, %cs:hook_response
    je .Labort
    sti                         # INT cleared IF; DOS returns with it set
    cmpb $0, %cs:hook_answered_fail
    jne .Lfail                  # a Fail among the answers fails the call
    cmpb $0, %cs:hook_perform
    jne .Lperform
    xorw %ax, %ax
    cmpb $0x3c, %cs:hook_function
    je 3f
    cmpb $0x3d, %cs:hook_function
    jne 4f
3:
    decw %ax                    # FFFFh
4:
    clc
    lret $2                     # the flags pushed by INT are dropped: CF stays as set here
.Lperform:
    movw %cs:hook_call_ax, %ax
    pushf
    lcall *%cs:hook_old21
    movw %ax, %cs:hook_result
    lret $2                     # with DOS's own CF
.Lfail:
    movb $1, %cs:hook_after_fail
    movw $0x05, %ax             # create, and any function named below
    cmpb $0x3d, %cs:hook_function
    je 9f
    cmpb $0x56, %cs:hook_function
    jne 10f
9:
    movw $0x03, %ax             # open, rename
10:
    cmpb $0x41, %cs:hook_function
    je 11f
    cmpb $0x43, %cs:hook_function
    jne 12f
11:
    movw $0x02, %ax             # delete, attributes
12:
    stc
    lret $2

.Labort:
    cli                         # INT 21h back to DOS, then DOS's own ending
    xorw %ax, %ax
    movw %ax, %ds
    movw %cs:hook_old21, %ax
    movw %ax, 0x84
    movw %cs:hook_old21 + 2, %ax
    movw %ax, 0x86
    sti
    movw $0x4c00, %ax
    int $0x21

    .data
    .globl hook_old21, hook_armed, hook_function, hook_skip, hook_device, hook_extended
    .globl hook_fired, hook_response, hook_registers_kept, hook_seen_offset, hook_seen_segment
    .globl hook_extended_calls, hook_allowed, hook_perform, hook_result
hook_old21:             .long 0
hook_skip:              .word 0
hook_extended:          .word 0
hook_fired:             .word 0
hook_extended_calls:    .word 0
hook_seen_offset:       .word 0
hook_seen_segment:      .word 0
hook_armed:             .byte 0
hook_function:          .byte 0
hook_device:            .byte 0
hook_response:          .byte 0
hook_registers_kept:    .byte 0
hook_in_fault:          .byte 0
hook_allowed:           .byte 0x38
hook_perform:           .byte 0
hook_after_fail:        .byte 0
hook_answered_fail:     .byte 0
hook_raises:            .byte 0
    .balign 2
hook_call_ax:           .word 0
hook_result:            .word 0
    .balign 2
hook_device_header:     .long -1
                        .word 0x0800, 0, 0
                        .ascii "HARNESS "
