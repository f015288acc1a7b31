// The DOS file services that the file services (fileservices/) call: one
// INT 21h function each on DOS (services.def names it beside each), but for
// svc_library_int24 and svc_critical_take, which stand for the library's own
// critical-error handler. platform/posix/services.cpp and
// platform/dos/services.cpp each provide all of them, and CMake links exactly
// one; the core itself has no platform conditionals. What the main flow asks
// of the machine besides is platform/program.h.
//
// A service that returns a DosError returns None on success or the DOS error
// code of the failure (1..18 as DOS numbers them; a platform whose own errors
// fit none of these returns 1, or a code above 33). Its last arguments, taken
// by reference, hold its answer after None only; a failure leaves them as
// they were, but for the done of svc_read and svc_write, which always counts
// the bytes moved (after a failure: 0 on DOS, those moved before it on the
// host).
//
// The names are C names, and the tests wrap them at link time
// (-Wl,--wrap=svc_open): tests/sim puts device errors and DOS answers in
// front of the real POSIX services this way, so that no third
// implementation is needed.
//
// Device errors. While the library's critical-error handler is installed
// (svc_set_int24 with the vector from svc_library_int24), a device error
// met during a service does not reach the user: the handler records it and
// raises the critical flag, and the service returns as DOS does after an
// Ignore response (its outcome is then meaningless). The file services read
// and clear the flag with svc_critical_take after every service. Outside the
// library the platform's own handler is in force: delete and rename report a
// device error in their outcome instead (platform/program.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/dos_error.h"
#include "core/string.h"

// A platform's own code (above DOS's): the position lies beyond what a
// 32-bit signed position holds.
constexpr DosError kPositionTooLarge = static_cast<DosError>(0x100);

// A saved INT 24h vector: segment:offset on DOS; opaque to the core.
struct Int24Vector {
    uint32_t value;
};

// What a copy carries over from its source, as the platform keeps it;
// opaque to the core. DOS: the packed time and date words, and 0; POSIX:
// the modification time's seconds (low and high word) and nanoseconds.
struct FileStamp {
    uint32_t part[3];
};

// What the critical-error handler recorded.
struct CriticalRecord {
    uint8_t device_code;   // the low byte of DI that DOS handed to INT 24h
    uint8_t has_extended;  // 1 when the handler asked for the extended error (DOS 3 and later)
    DosError extended;     // the extended error code (AH=59h), when has_extended
};

// DOS opens handles 0 to 4 for every program (input, output, error, AUX,
// PRN); a file it opens has a handle of 5 or above.
static const uint16_t kDosStandardHandles = 5;

// Access modes (AL of AH=3Dh), in the compatibility sharing mode.
enum : uint8_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };

// Seek origins (AL of AH=42h).
enum : uint8_t { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// File attribute bits (AX=4300h, AH=4Eh).
enum : uint16_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    // Neither a file nor a folder: a device, or on a host a FIFO or socket.
    kAttrDevice = 0x40,
};

// The record that find-first (AH=4Eh) leaves in the disk transfer area, as
// DOS lays it out (its numbers in the machine's byte order, little-endian on
// DOS). The first 21 bytes are DOS's own, to go
// on with the search; the rest describes the entry found.
struct __attribute__((packed)) FindRecord {
    uint8_t drive;              // the drive searched
    char pattern[11];           // the name searched for, blank-padded 8.3
    uint8_t search_attributes;  // the attributes asked for
    uint8_t search_state[8];    // where in the folder the search goes on
    uint8_t attributes;         // the entry's attributes
    uint16_t time;              // its packed time (hours, minutes, seconds / 2)
    uint16_t date;              // its packed date (years since 1980, month, day)
    uint32_t size;              // its size in bytes
    char name[13];              // its name, 8.3 with the dot, NUL-terminated
};
static_assert(sizeof(FindRecord) == 43, "the find record is DOS's 43 bytes");
static_assert(offsetof(FindRecord, attributes) == 0x15 && offsetof(FindRecord, size) == 0x1A &&
                  offsetof(FindRecord, name) == 0x1E,
              "the find record's fields sit where DOS puts them");

// The services themselves, one line each, are listed in services.def.
#define BRENNICK_SERVICE(KIND, RESULT, NAME, PARAMETERS, ARGUMENTS) RESULT NAME PARAMETERS;
extern "C" {
#include "platform/services.def"
}
#undef BRENNICK_SERVICE
