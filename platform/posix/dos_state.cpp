#include "platform/posix/dos_state.h"

#include "core/dos_error.h"
#include "platform/posix/host_errors.h"

namespace {

DosState state = {kPlatformInt24, 0, nullptr, 0, false, {0, 0, 0}};

DosFunction running_function = DosFunction::Other;

}  // namespace

DosState& dos_state() {
    return state;
}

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
