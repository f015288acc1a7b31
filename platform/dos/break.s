# Handlers for the break keys, in force for the whole run.
#
# INT 23h (Ctrl+C / Ctrl+Break seen by DOS): even with break checking off, DOS
# looks for Ctrl+C while it writes to the console, and its default answer ends
# the program, leaving break checking off and our vectors in place. Returning
# with IRET tells DOS to go on with the interrupted function.
#
# INT 1Bh (Ctrl+Break seen by the BIOS): the BIOS has already emptied the
# keyboard buffer and put a 0000h word in it; MS-DOS's console driver would
# also turn that into a Ctrl+C (code 3). Taking INT 1Bh over keeps the driver
# from doing so and lets the keyboard poll know that the next key it reads
# is the break's, which it drops.

    .text
    .code16
    .arch i386

    .globl dos_int23, dos_int1b
dos_int23:
    iret

dos_int1b:
    movb $1, %cs:break_pressed
    iret

    .bss
    .globl break_pressed
break_pressed:  .skip 1
