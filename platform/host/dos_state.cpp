#include "platform/host/dos_state.h"

#include "core/dos_error.h"

namespace {

DosState state = {kPlatformInt24, 0, nullptr, DosError::None, false, {0, 0, DosError::None}};

DosFunction running_function = DosFunction::Other;
const char* running_name = nullptr;
int running_handle = -1;

}  // namespace

DosState& dos_state() {
    return state;
}

DosError answer_for_host_error(long err, const HostError& error, bool not_there, Reason why) {
    // A question that finds nothing has failed at nothing.
    if (running_function != DosFunction::GetAttributes || !not_there) {
        if (running_name != nullptr) note_reason(running_name, err, why);
        if (running_handle >= 0) note_reason_of_handle(static_cast<uint16_t>(running_handle), err);
    }
    if (!error.device) {
        state.extended = error.extended;
        return static_cast<DosError>(error.code);
    }
    if (state.int24 == kLibraryInt24) {
        state.extended = error.extended;
        state.record.device_code = error.code;
        state.record.has_extended = 1;
        state.record.extended = error.extended;
        state.critical = true;
        return DosError::None;
    }
    // A device error with no handler to ignore it: answered with Fail.
    state.extended = DosError::FailOnInt24;
    return code_after_fail(running_function);
}

RunningFunction::RunningFunction(DosFunction function, const char* name)
    : outer_function_(running_function), outer_name_(running_name), outer_handle_(running_handle) {
    running_function = function;
    running_name = name;
    running_handle = -1;
}

RunningFunction::RunningFunction(DosFunction function, uint16_t handle) : RunningFunction(function) {
    running_handle = handle;
}

RunningFunction::~RunningFunction() {
    running_function = outer_function_;
    running_name = outer_name_;
    running_handle = outer_handle_;
}

void RunningFunction::found_as(const char* path) {
    running_name = path;
}

DosError answer_with_dos_code(DosError code) {
    state.extended = code;
    return code;
}

// The services that are the DOS state alone, the same on either host.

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

DosError svc_extended_error() {
    return state.extended;
}

bool svc_critical_take(CriticalRecord& record) {
    if (!state.critical) return false;
    state.critical = false;
    record = state.record;
    return true;
}
