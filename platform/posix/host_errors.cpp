// errno -> DOS, one row per errno. The critical path takes what the host
// reports as a fault of the medium or the device: on DOS those reach INT 24h,
// not the caller. Everything else is an ordinary refusal with a DOS code.
// A host error that fits no DOS code becomes 1 (invalid function).
#include "platform/posix/host_errors.h"

#include <errno.h>

#include "core/dos_error.h"
#include "platform/host/dos_state.h"

namespace {

const HostErrorRow kRows[] = {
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

}  // namespace

HostError host_error(int err) {
    return host_error_in(kRows, err);
}

DosError answer_for_errno(int err, Reason why) {
    return answer_for_host_error(err, host_error(err), err == ENOENT || err == ENOTDIR, why);
}
