// errno -> DOS, one row per errno. The critical path takes what the host
// reports as a fault of the medium or the device: on DOS those reach INT 24h,
// not the caller. Everything else is an ordinary refusal with a DOS code.
// A host error that fits no DOS code becomes 1 (invalid function).
#include "platform/posix/host_errors.h"

#include <errno.h>

namespace {

enum : uint8_t { kCode = 0, kDevice = 1 };

// DOS extended error codes beyond 1..18 that the host can produce.
const uint16_t kExtSharingViolation = 0x20;
const uint16_t kExtLockViolation = 0x21;
const uint16_t kExtFirstDevice = 0x13;  // 13h + device code: write-protected .. general failure

struct Row {
    int err;
    uint8_t kind;
    uint8_t code;       // DOS error code, or device error code for kDevice
    uint16_t extended;  // 0: the same as the DOS code (or 13h + device code)
};

const Row kRows[] = {
    // Ordinary refusals.
    {ENOENT, kCode, 2, 0},                      // file not found
    {ENOTDIR, kCode, 3, 0},                     // a directory on the way is missing (or is a file)
    {ENAMETOOLONG, kCode, 3, 0},                // path not found
    {ELOOP, kCode, 3, 0},                       // path not found: links that go round
    {EMFILE, kCode, 4, 0},                      // too many open files (process)
    {ENFILE, kCode, 4, 0},                      // too many open files (system)
    {EACCES, kCode, 5, 0},                      // access denied, read-only included
    {EPERM, kCode, 5, 0},                       // access denied
    {EISDIR, kCode, 5, 0},                      // a directory where a file is wanted
    {EEXIST, kCode, 5, 0},                      // the new name exists: DOS refuses a rename onto it
    {ENOTEMPTY, kCode, 5, 0},                   // access denied
    {ETXTBSY, kCode, 5, kExtSharingViolation},  // a running program's file: in use
    {EBUSY, kCode, 5, kExtSharingViolation},    // in use by the system
    {EAGAIN, kCode, 5, kExtLockViolation},      // a lock stands in the way
    {EBADF, kCode, 6, 0},                       // invalid handle
    {ENOMEM, kCode, 8, 0},                      // insufficient memory
    {EXDEV, kCode, 17, 0},                      // not the same device
    {EINVAL, kCode, 1, 0},                      // invalid function
    {EOVERFLOW, kCode, 1, 0},                   // a position beyond 2^31 - 1
    {EFBIG, kCode, 1, 0},                       // a position beyond what the file system holds
    {ENOTSUP, kCode, 1, 0},                     // invalid function
    // Device errors.
    {EROFS, kDevice, 0, 0},        // write-protected disk
    {ENXIO, kDevice, 2, 0},        // drive not ready: no such device behind the name
    {ENODEV, kDevice, 2, 0},       // drive not ready
    {ENOMEDIUM, kDevice, 2, 0},    // drive not ready: no medium
    {EMEDIUMTYPE, kDevice, 7, 0},  // media type not recognised
    {ENOSPC, kDevice, 10, 0},      // write fault: a write that is not a plain short write
    {EDQUOT, kDevice, 10, 0},      // write fault
    {EIO, kDevice, 12, 0},         // general failure
    {ESTALE, kDevice, 12, 0},      // general failure: a network file gone away
    {ETIMEDOUT, kDevice, 2, 0},    // drive not ready: a network share that does not answer
    {EHOSTDOWN, kDevice, 2, 0},    // drive not ready
    {ENOTCONN, kDevice, 2, 0},     // drive not ready
};

}  // namespace

HostError host_error(int err) {
    for (const Row& row : kRows) {
        if (row.err != err) continue;
        HostError error = {row.kind == kDevice, row.code, row.extended};
        if (error.extended == 0) error.extended = error.device ? kExtFirstDevice + row.code : row.code;
        return error;
    }
    HostError other = {false, 1, 1};
    return other;
}

uint16_t host_refusal_code(const HostError& error) {
    if (error.extended == kExtSharingViolation || error.extended == kExtLockViolation) return error.extended;
    return error.code;
}
