// What a terminal sends for the function, cursor and editing keys, as the PC
// scan codes that DOS gives after a code 0 (platform/host/scan_codes.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/host/scan_codes.h"

enum class SequenceState { kIncomplete, kComplete, kInvalid };

// Whether the bytes after an Esc (seq[0] is the Esc) form a whole sequence:
// CSI ("Esc [" parameters and a final byte), the Linux console's "Esc [ [ x",
// or SS3 ("Esc O x").
SequenceState sequence_state(const unsigned char* seq, size_t length);

// The scan code of a whole sequence, or 0 for one the program does not know.
// The terminal's own key strings from terminfo are tried first, then the
// common xterm, VT and Linux console forms (modifiers ignored).
uint8_t scan_code_of(const unsigned char* seq, size_t length);
