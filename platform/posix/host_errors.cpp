// errno -> DOS, one row per errno; and the code a function returns after a
// Fail answer, one row per function. The critical path takes what the host
// reports as a fault of the medium or the device: on DOS those reach INT 24h,
// not the caller. Everything else is an ordinary refusal with a DOS code.
// A host error that fits no DOS code becomes 1 (invalid function).
#include "platform/posix/host_errors.h"

#include <errno.h>

#include "core/dos_error.h"

namespace {

// A row maps an errno either to a DOS error code (an ordinary refusal) or to
// a device error code (the critical path), and may name the extended error
// that AH=59h then reports (when it says more than the code).
struct Row {
    int err;
    bool device;
    uint8_t code;       // DosError, or DeviceError for a device row
    DosError extended;  // None: the same as the code (13h + the device code for a device row)
};

constexpr Row refusal(int err, DosError code, DosError extended = DosError::None) {
    return {err, false, static_cast<uint8_t>(code), extended};
}

constexpr Row device(int err, DeviceError code) {
    return {err, true, code_of(code), DosError::None};
}

const Row kRows[] = {
    refusal(ENOENT, DosError::FileNotFound),
    refusal(ENOTDIR, DosError::PathNotFound),  // a directory on the way is missing (or is a file)
    refusal(ENAMETOOLONG, DosError::PathNotFound),
    refusal(ELOOP, DosError::PathNotFound),       // links that go round
    refusal(EMFILE, DosError::TooManyOpenFiles),  // the process's limit
    refusal(ENFILE, DosError::TooManyOpenFiles),  // the system's limit
    refusal(EACCES, DosError::AccessDenied),      // read-only included
    refusal(ENOTUNIQ, DosError::AccessDenied),    // a DOS name that could be two entries (name_lookup.h)
    refusal(EPERM, DosError::AccessDenied),
    refusal(EISDIR, DosError::AccessDenied),  // a directory where a file is wanted
    refusal(EEXIST, DosError::AccessDenied),  // DOS refuses a rename onto an existing name
    refusal(ENOTEMPTY, DosError::AccessDenied),
    refusal(ETXTBSY, DosError::AccessDenied, DosError::SharingViolation),  // a running program's file
    refusal(EBUSY, DosError::AccessDenied, DosError::SharingViolation),    // in use by the system
    refusal(EAGAIN, DosError::AccessDenied, DosError::LockViolation),      // a lock stands in the way
    refusal(EBADF, DosError::InvalidHandle),
    refusal(ENOMEM, DosError::InsufficientMemory),
    refusal(EXDEV, DosError::NotSameDevice),
    refusal(EINVAL, DosError::InvalidFunction),
    refusal(EOVERFLOW, DosError::InvalidFunction),  // a position beyond 2^31 - 1
    refusal(EFBIG, DosError::InvalidFunction),      // a position beyond what the file system holds
    refusal(ENOTSUP, DosError::InvalidFunction),
    device(EROFS, DeviceError::WriteProtected),  // a read-only file system
    device(ENXIO, DeviceError::DriveNotReady),   // no device behind the name
    device(ENODEV, DeviceError::DriveNotReady),
    device(ENOMEDIUM, DeviceError::DriveNotReady),  // no medium
    device(EMEDIUMTYPE, DeviceError::UnknownMedia),
    device(ENOSPC, DeviceError::WriteFault),  // a write that is not a plain short write
    device(EDQUOT, DeviceError::WriteFault),
    device(EIO, DeviceError::GeneralFailure),
    device(ESTALE, DeviceError::GeneralFailure),    // a network file gone away
    device(ETIMEDOUT, DeviceError::DriveNotReady),  // a network share that does not answer
    device(EHOSTDOWN, DeviceError::DriveNotReady),
    device(ENOTCONN, DeviceError::DriveNotReady),
};

// The code each DOS function returns when the critical-error handler answered
// Fail, as MS-DOS returns it (measured): a row a function.
struct FailRow {
    DosFunction function;
    DosError code;
};

constexpr FailRow kAfterFail[] = {
    {DosFunction::Create, DosError::AccessDenied},         // AH=3Ch
    {DosFunction::Open, DosError::PathNotFound},           // AH=3Dh
    {DosFunction::Delete, DosError::FileNotFound},         // AH=41h
    {DosFunction::Rename, DosError::PathNotFound},         // AH=56h
    {DosFunction::GetAttributes, DosError::FileNotFound},  // AX=4300h
    {DosFunction::SetAttributes, DosError::FileNotFound},  // AX=4301h
    {DosFunction::Other, DosError::AccessDenied},          // every other service
};

}  // namespace

HostError host_error(int err) {
    for (const Row& row : kRows) {
        if (row.err != err) continue;
        HostError error = {row.device, row.code, row.extended};
        if (row.extended == DosError::None) {
            error.extended = row.device ? extended_of_device(row.code) : static_cast<DosError>(row.code);
        }
        return error;
    }
    // A host error that fits no DOS code.
    return {false, code_of(DosError::InvalidFunction), DosError::InvalidFunction};
}

DosError code_after_fail(DosFunction function) {
    for (const FailRow& row : kAfterFail) {
        if (row.function == function) return row.code;
    }
    return DosError::AccessDenied;  // not reached: the table has a row for every function
}

DosError host_refusal_code(const HostError& error) {
    if (error.extended == DosError::SharingViolation || error.extended == DosError::LockViolation) {
        return error.extended;
    }
    return static_cast<DosError>(error.code);
}
