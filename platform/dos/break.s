# The handler for the break keys, in force for the whole run.
#
# INT 23h (Ctrl+C / Ctrl+Break seen by DOS): even with break checking off, DOS
# looks for Ctrl+C while it writes to the console, and its default answer ends
# the program, leaving break checking off. Returning with IRET tells DOS to go
# on with the interrupted function. DOS puts INT 23h back from the PSP however
# the program ends.
#
# INT 1Bh (Ctrl+Break seen by the BIOS) is left alone: DOS does not put it
# back when it ends a program itself (an Abort answer to INT 24h), and a
# Ctrl+Break after that would jump into freed memory. The keyboard code reads
# the BIOS break flag instead (keyboard.cpp).

    .text
    .code16
    .arch i386

    .globl dos_int23
dos_int23:
    iret
