// What the host keeps of the DOS machine its services stand in for: the
// INT 24h vector in force (only a value here), break checking, the disk
// transfer address, the extended error of the last failure and the record
// of the last device error; and the one way a failed host call is told.
#pragma once

#include <stdint.h>

#include "platform/posix/host_errors.h"
#include "platform/services.h"

// A failed host call (an errno value) in DOS terms, remembered as the
// extended error. A device error under the library's critical-error handler
// is recorded for svc_critical_take and the service then "succeeds" (0), as
// DOS does after an Ignore. Without that handler it fails as MS-DOS fails a
// function whose handler answered Fail: with the function's own code (that of
// the RunningFunction, code_after_fail), and 53h ("fail on INT 24h") only as
// the extended error.
DosCode fail(int err);

// The DOS function the running service stands for, for as long as this
// lives: a Fail answer ends it with that function's code. A service that
// names none is an Other.
class RunningFunction {
public:
    explicit RunningFunction(DosFunction function);
    ~RunningFunction();
    RunningFunction(const RunningFunction&) = delete;
    RunningFunction& operator=(const RunningFunction&) = delete;

private:
    DosFunction outer_;
};

// A failure that is a DOS code already.
DosCode fail_with(DosCode code);

// The disk transfer area that svc_set_dta named, or null.
FindRecord* dos_dta();
