// How a failure of either host is told to the core, said once: as a DOS error
// code (an ordinary refusal), or as a device error that takes the
// critical-error path. Each host keeps one table of its own codes
// (host_errors.cpp: errno values, or Win32 error codes) in rows of the kind
// below; what follows from a row is the same on both.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/dos_error.h"
#include "platform/program.h"

struct HostError {
    bool device;        // true: a device error, reported as INT 24h would see it
    uint8_t code;       // device: the device error code (0..12); else the DOS error code
    DosError extended;  // what AH=59h reports for it
};

// A row of a host's table maps one of its codes either to a DOS error code
// (an ordinary refusal) or to a device error code (the critical path), and
// may name the extended error that AH=59h then reports (when it says more
// than the code).
struct HostErrorRow {
    long err;
    bool device;
    uint8_t code;       // DosError, or DeviceError for a device row
    DosError extended;  // None: the same as the code (13h + the device code for a device row)
};

constexpr HostErrorRow refusal(long err, DosError code, DosError extended = DosError::None) {
    return {err, false, static_cast<uint8_t>(code), extended};
}

constexpr HostErrorRow device(long err, DeviceError code) {
    return {err, true, code_of(code), DosError::None};
}

// The row of err in a host's table; a host error that fits no DOS code
// becomes 1 (invalid function).
HostError host_error_in(const HostErrorRow* rows, size_t count, long err);

template <size_t N>
HostError host_error_in(const HostErrorRow (&rows)[N], long err) {
    return host_error_in(rows, N, err);
}

// The DOS functions that a Fail answer of the critical-error handler ends
// with a code of their own (Other: every other service).
enum class DosFunction : uint8_t { Create, Open, Delete, Rename, GetAttributes, SetAttributes, Other };

// The code the function returns after a Fail answer, as MS-DOS returns it
// (answers.cpp holds the one table): "fail on INT 24h" (53h) is then only
// the extended error.
DosError code_after_fail(DosFunction function);

// The DOS error code that a delete or a rename reports for a refusal: the
// extended code for a sharing or lock violation, as DOS 3 and later return it.
DosError host_refusal_code(const HostError& error);

// The outcome of the main flow's own delete or rename (function) that failed
// so. Outside the library no handler ignores a device error: it is reported
// as the device error code that DOS would have handed to INT 24h, beside the
// code the function returns after Fail as MS-DOS returns it
// (code_after_fail), which alone would read as a missing file.
OpOutcome outcome_of_failure(const HostError& error, DosFunction function);
