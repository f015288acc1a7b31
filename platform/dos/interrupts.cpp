// Holding interrupts during the file work. Break checking is off for the
// whole run and INT 23h ignores a break, so what is left to hold is DOS's
// echo of a break key (console.cpp takes such keys before each line).
#include "platform/dos/dos.h"

void plat_hold_interrupts() {
    dos_hold_break_keys(true);
}

void plat_release_interrupts() {
    dos_hold_break_keys(false);
}
