# The two critical-error (INT 24h) handlers. DOS calls them on its own stack
# with its own DS, in the middle of a service; they may call only a few INT 21h
# functions (59h among them) and must keep every register but AL. Each records
# the device code (low byte of DI) and, on DOS 3 and later, the extended error,
# then raises its flag.
#
# DOSBox 0.74 never raises INT 24h (its disk errors come back as plain error
# codes), so these run only on a real DOS or under tests/dos's harness that
# raises INT 24h the way DOS does.

    .text
    .code16
    .arch i386

# record PREFIX: store DI's low byte and the extended error into PREFIX cells.
.macro record prefix
    sti
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    pushw %bp
    pushw %ds
    pushw %es
    pushw %cs                   # our cells live in our segment
    popw %ds
    movw %di, %bx
    movb %bl, \prefix\()_device
    movb $0, \prefix\()_has_extended
    cmpb $3, dos_major
    jb 1f
    pushw %ax
    movb $0x59, %ah             # extended error; destroys CX, DX, SI, DI, BP, DS, ES
    xorw %bx, %bx
    int $0x21
    pushw %cs
    popw %ds
    movw %ax, \prefix\()_extended
    movb $1, \prefix\()_has_extended
    popw %ax
1:
    movb $1, \prefix\()_flag
    popw %es
    popw %ds
    popw %bp
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
.endm

# The library's handler: always Ignore, so the service returns and the file
# services take their error exit.
    .globl dos_library_int24
dos_library_int24:
    record lib_crit
    movb $0, %al                # Ignore
    iret

# The platform's handler, in force outside the library: Fail where DOS allows
# it (DOS 3 and later, AH bit 3), so the delete or rename reports an error
# rather than pretending to succeed; Ignore on DOS 2, which knows no Fail.
    .globl dos_platform_int24
dos_platform_int24:
    record plat_crit
    cmpb $3, %cs:dos_major
    movb $0, %al                # Ignore
    jb 2f
    testb $0x08, %ah
    jz 2f
    movb $3, %al                # Fail
2:
    iret

    .bss
    .globl lib_crit_flag, lib_crit_device, lib_crit_has_extended, lib_crit_extended
    .globl plat_crit_flag, plat_crit_device, plat_crit_has_extended, plat_crit_extended
lib_crit_extended:      .skip 2
lib_crit_flag:          .skip 1
lib_crit_device:        .skip 1
lib_crit_has_extended:  .skip 1
    .balign 2
plat_crit_extended:     .skip 2
plat_crit_flag:         .skip 1
plat_crit_device:       .skip 1
plat_crit_has_extended: .skip 1
