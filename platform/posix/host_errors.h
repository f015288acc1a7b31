// How a failure of the host is told to the core: as a DOS error code, or as a
// device error that takes the critical-error path.
#pragma once

#include <stdint.h>

#include "core/dos_error.h"

struct HostError {
    bool device;        // true: a device error, reported as INT 24h would see it
    uint8_t code;       // device: the device error code (0..12); else the DOS error code
    DosError extended;  // what AH=59h reports for it
};

// The DOS view of an errno value (host_errors.cpp holds the one table).
HostError host_error(int err);

// The DOS functions that a Fail answer of the critical-error handler ends
// with a code of their own (Other: every other service).
enum class DosFunction : uint8_t { Create, Open, Delete, Rename, GetAttributes, SetAttributes, Other };

// The code the function returns after a Fail answer, as MS-DOS returns it
// (host_errors.cpp holds the one table): "fail on INT 24h" (53h) is then only
// the extended error.
DosError code_after_fail(DosFunction function);

// The DOS error code that a delete or a rename reports for a refusal: the
// extended code for a sharing or lock violation, as DOS 3 and later return it.
DosError host_refusal_code(const HostError& error);
