// The scan codes that DOS gives after a code 0 for the function, cursor and
// editing keys the hosts know: the PC keyboard's, and the extended BIOS
// codes of F11 and F12. A terminal's sequences (posix/key_sequences.h) and
// a Windows console's virtual keys (windows/keyboard.cpp) both come to these.
#pragma once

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
