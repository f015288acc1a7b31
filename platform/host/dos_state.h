// What a host keeps of the DOS machine its services (services.cpp) stand in
// for, and the one way a failed host call is told: both hosts' own, with
// the services that are that state alone (the version, the transfer area,
// break checking, the INT 24h vectors, the extended error and the critical
// record: dos_state.cpp).
#pragma once

#include <stdint.h>

#include "platform/host/answers.h"
#include "platform/host/reasons.h"
#include "platform/services.h"

// The "INT 24h vectors" here are only values: the platform's own handler in
// force at start, and the library's, whose presence turns device errors into
// records instead of failures.
static const uint32_t kPlatformInt24 = 0xF000FF53;
static const uint32_t kLibraryInt24 = 0x0B7E0024;

static const uint8_t kDosMajor = 5;  // the DOS whose editor the program patches

struct DosState {
    uint32_t int24;         // the INT 24h vector in force
    uint8_t break_on;       // break checking
    FindRecord* dta;        // the disk transfer area, or null
    DosError extended;      // the extended error of the last failure
    bool critical;          // a device error was recorded and not yet taken
    CriticalRecord record;  // what the library's handler recorded of it
};

DosState& dos_state();

// What a service answers for a host call that failed with err, the host's
// own code, which its table made error (host_errors.h), remembered as the
// extended error: the DOS code of an ordinary refusal. A device error under
// the library's critical-error handler is recorded for svc_critical_take,
// and the answer is then None, as DOS answers after an Ignore. Without that
// handler the service fails as MS-DOS fails a function whose handler
// answered Fail: with the function's own code (that of the RunningFunction,
// code_after_fail), and 53h ("fail on INT 24h") only as the extended error.
// The failure's reason is noted for the user (reasons.h) when the running
// service acts on a file it names; but a question (get-attributes) that
// found nothing (not_there: the host's code says no such file or folder)
// notes none.
DosError answer_for_host_error(long err, const HostError& error, bool not_there, Reason why);

// The DOS function the running service stands for, for as long as this
// lives: a Fail answer ends it with that function's code. A service that
// names none is an Other. What it acts on (a name, then the host path it was
// found under; or a handle) is what a failure's reason names; a question
// (get-attributes) that finds nothing notes no reason.
class RunningFunction {
public:
    explicit RunningFunction(DosFunction function, const char* name = nullptr);
    RunningFunction(DosFunction function, uint16_t handle);
    ~RunningFunction();
    RunningFunction(const RunningFunction&) = delete;
    RunningFunction& operator=(const RunningFunction&) = delete;

    // The name was found as this host path.
    void found_as(const char* path);

private:
    DosFunction outer_function_;
    const char* outer_name_;
    int outer_handle_;
};

// A failure that is a DOS code already.
DosError answer_with_dos_code(DosError code);
