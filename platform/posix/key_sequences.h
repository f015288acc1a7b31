// What a terminal sends for the function, cursor and editing keys, as the PC
// scan codes that DOS gives after a code 0.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum : uint8_t {
    kScanF1 = 0x3B,
    kScanF2 = 0x3C,
    kScanF3 = 0x3D,
    kScanF4 = 0x3E,
    kScanF5 = 0x3F,
    kScanF6 = 0x40,
    kScanF7 = 0x41,
    kScanF8 = 0x42,
    kScanF9 = 0x43,
    kScanF10 = 0x44,
    kScanF11 = 0x85,
    kScanF12 = 0x86,
    kScanHome = 0x47,
    kScanUp = 0x48,
    kScanPageUp = 0x49,
    kScanLeft = 0x4B,
    kScanRight = 0x4D,
    kScanEnd = 0x4F,
    kScanDown = 0x50,
    kScanPageDown = 0x51,
    kScanInsert = 0x52,
    kScanDelete = 0x53,
};

enum class SequenceState { kIncomplete, kComplete, kInvalid };

// Whether the bytes after an Esc (seq[0] is the Esc) form a whole sequence:
// CSI ("Esc [" parameters and a final byte), the Linux console's "Esc [ [ x",
// or SS3 ("Esc O x").
SequenceState sequence_state(const unsigned char* seq, size_t length);

// The scan code of a whole sequence, or 0 for one the program does not know.
// The terminal's own key strings from terminfo are tried first, then the
// common xterm, VT and Linux console forms (modifiers ignored).
uint8_t scan_code_of(const unsigned char* seq, size_t length);
