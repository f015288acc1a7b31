// The library's own codes, and the two tables that turn a code (DOS's or the
// library's) and a device error code into the Last-error number.
#pragma once

#include <stdint.h>

#include "core/dos_error.h"
#include "fileservices/error_numbers.h"

// Codes 19 to 32, for what the routines find wrong themselves. Some share a
// value with a DOS extended error code; here they mean only this.
enum class LibraryCode : uint16_t {
    BadName = 19,           // a name of length 0, or more than 64 bytes
    Exists = 20,            // access denied, and the name exists
    ShortWrite = 21,        // fewer bytes written than given
    TooManyFiles = 22,      // creation denied, and the name does not exist
    ShortRead = 23,         // fewer bytes read than asked
    PositionTooLarge = 24,  // the platform holds a position beyond 2^31 - 1 (kPositionTooLarge)
    BufferTooShort = 27,    // an empty read or write buffer, a copy buffer of 64 bytes or fewer
    NoFunction = 29,        // invalid function
    LockViolation = 30,     // a locked region stands in the way
    SharingViolation = 31,  // the file is in use in a way that excludes this
    ReadOnly = 32,          // access denied on a read-only file
};

constexpr uint16_t code_of(LibraryCode code) {
    return static_cast<uint16_t>(code);
}

// The Last-error number for a code: a DOS error code (1 to 18) or one of the
// library's own; every code above 33 counts as 33.
ErrorNumber error_number(uint16_t code);

// The Last-error number for a device error code as INT 24h receives it: only
// the low 8 bits count, and every code above 13 counts as 13. The report of
// an untrapped error takes its numbers from here too (patch/untrapped.cpp).
ErrorNumber device_error_number(uint16_t device_code);
