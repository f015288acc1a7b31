// What the host keeps of the DOS machine its services stand in for: the
// INT 24h vector in force (only a value here), break checking, the disk
// transfer address, the extended error of the last failure and the record
// of the last device error; and the one way a failed host call is told.
#pragma once

#include <stdint.h>

#include "platform/services.h"

// A failed host call (an errno value) in DOS terms, remembered as the
// extended error. A device error under the library's critical-error handler
// is recorded for svc_critical_take and the service then "succeeds" (0), as
// DOS does after an Ignore. Without that handler it fails as MS-DOS fails a
// function whose handler answered Fail: with the function's own code (see
// FailCode), and 53h ("fail on INT 24h") only as the extended error.
DosCode fail(int err);

// The code the running service fails with after a Fail answer, for as long
// as this lives. MS-DOS maps it per function (measured: create 05h, open
// 03h, delete and attributes 02h, rename 03h); a service that names none
// fails with 05h.
class FailCode {
public:
    explicit FailCode(DosCode code);
    ~FailCode();
    FailCode(const FailCode&) = delete;
    FailCode& operator=(const FailCode&) = delete;

private:
    DosCode outer_;
};

// A failure that is a DOS code already.
DosCode fail_with(DosCode code);

// The disk transfer area that svc_set_dta named, or null.
FindRecord* dos_dta();
