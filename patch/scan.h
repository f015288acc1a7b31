// Finding a byte pattern in a disk file.
#pragma once

#include <stdint.h>

#include "core/string.h"
#include "fileservices/fileservices.h"

// C names, as the file services' routines (fileservices/fileservices.h).
extern "C" {

// 1-based position of the first occurrence of pattern in the named file at or
// after start; 0 when there is none or nothing to search; -1 when the file
// cannot be opened, or a block of it cannot be positioned or read. A start below 1 is written back as 1 once the file
// has been found non-empty and at least as long as the pattern.
Position SCANFILE(const String& name, const String& pattern, Position& start);

// 1-based position of the leftmost occurrence of pattern in text that begins at
// or after start, or 0. A "?" in the pattern matches any byte; a to z match
// their capitals. An empty pattern gives start when start lies within the text.
int16_t FINDTEXT(const int16_t& start, const String& text, const String& pattern);

}  // extern "C"
