// Holding interrupts during the file work. Break checking is off for the
// whole run and INT 23h ignores a break, so what is left to hold is where a
// break is kept until DOS finds it: the BIOS break flag and keyboard buffer
// (console.cpp takes such keys before each line) and, on MS-DOS, the console
// driver, which learns of a Ctrl+Break through INT 1Bh: while breaks are
// held, INT 1Bh returns at once (break.s).
#include "platform/dos/dos.h"

namespace {

const uint8_t kBreakVector = 0x1B;

}  // namespace

uint32_t dos_saved_int1b;
uint8_t dos_int1b_held;

void plat_hold_interrupts() {
    dos_hold_break_keys(true);
    dos_saved_int1b = dos_get_vector(kBreakVector);
    dos_int1b_held = 1;
    dos_set_vector(kBreakVector, dos_own_vector(dos_int1b).value);
}

void dos_put_back_int1b() {
    if (dos_int1b_held == 0) return;
    dos_set_vector(kBreakVector, dos_saved_int1b);
    dos_int1b_held = 0;
}

void plat_release_interrupts() {
    // A break typed until the vector is back is dropped with the held keys.
    dos_put_back_int1b();
    dos_hold_break_keys(false);
}
