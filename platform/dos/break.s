# The handlers for the break keys.
#
# INT 23h (Ctrl+C / Ctrl+Break seen by DOS), in force for the whole run: even
# with break checking off, DOS looks for Ctrl+C while it writes to the
# console, and its default answer ends the program, leaving break checking
# off. Returning with IRET tells DOS to go on with the interrupted function.
# DOS puts INT 23h back from the PSP however the program ends.
#
# INT 1Bh (Ctrl+Break seen by the BIOS), in force only while breaks are held
# (interrupts.cpp): MS-DOS's console driver answers it by keeping a ^C of its
# own, which neither the BIOS break flag nor the BIOS buffer shows and which
# the kernel then echoes, or hands to the next read of the console. Returning
# at once keeps the break from the driver; the BIOS flag and the key the BIOS
# leaves are dropped with the other held break keys (console.cpp). DOS does
# not put INT 1Bh back when it ends a program itself, so every ending puts it
# back: the release, the end of the program, and the critical-error
# handlers' Abort (int24.s), before DOS ends the program.

    .text
    .code16
    .arch i386

    .globl dos_int23, dos_int1b
dos_int23:
dos_int1b:
    iret
