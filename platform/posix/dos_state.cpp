#include "platform/posix/dos_state.h"
#include "core/dos_error.h"

#include "platform/posix/host_errors.h"

namespace {

// The "INT 24h vectors" here are only values: the platform's own handler in
// force at start, and the library's, whose presence turns device errors into
// records instead of failures.
const uint32_t kPlatformInt24 = 0xF000FF53;
const uint32_t kLibraryInt24 = 0x0B7E0024;

const uint8_t kDosMajor = 5;  // the DOS whose editor the program patches

struct State {
    uint32_t int24;
    uint8_t break_on;
    FindRecord* dta;
    uint16_t extended;
    bool critical;
    CriticalRecord record;
};

State state = {kPlatformInt24, 0, nullptr, 0, false, {0, 0, 0}};

DosFunction running_function = DosFunction::Other;

}  // namespace

DosCode fail(int err) {
    HostError error = host_error(err);
    if (!error.device) {
        state.extended = error.extended;
        return error.code;
    }
    if (state.int24 == kLibraryInt24) {
        state.extended = error.extended;
        state.record.device_code = error.code;
        state.record.has_extended = 1;
        state.record.extended = error.extended;
        state.critical = true;
        return 0;
    }
    // A device error with no handler to ignore it: answered with Fail.
    state.extended = code_of(DosError::FailOnInt24);
    return code_of(code_after_fail(running_function));
}

RunningFunction::RunningFunction(DosFunction function) : outer_(running_function) {
    running_function = function;
}

RunningFunction::~RunningFunction() {
    running_function = outer_;
}

DosCode fail_with(DosCode code) {
    state.extended = code;
    return code;
}

FindRecord* dos_dta() {
    return state.dta;
}

uint8_t svc_dos_major() {
    return kDosMajor;
}

void svc_set_dta(FindRecord* record) {
    state.dta = record;
}

uint8_t svc_get_break() {
    return state.break_on;
}

void svc_set_break(uint8_t on) {
    state.break_on = on ? 1 : 0;
}

void svc_get_int24(Int24Vector& vector) {
    vector.value = state.int24;
}

void svc_set_int24(const Int24Vector& vector) {
    state.int24 = vector.value;
}

void svc_library_int24(Int24Vector& vector) {
    vector.value = kLibraryInt24;
}

uint16_t svc_extended_error() {
    return state.extended;
}

bool svc_critical_take(CriticalRecord& record) {
    if (!state.critical) return false;
    state.critical = false;
    record = state.record;
    return true;
}
