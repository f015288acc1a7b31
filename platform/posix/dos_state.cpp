/*
 * Keeps the one DOS state of the process and turns failed host calls into DOS codes. An errno
 * value is first sorted into plain refusal or device error; the handler in force and the function
 * now running then decide how a device error is answered.
 */
#include "platform/posix/dos_state.h"

#include "core/dos_error.h"
#include "platform/posix/host_errors.h"

namespace {

DosState state = {kPlatformInt24, 0, nullptr, DosError::None, false, {0, 0, DosError::None}};

DosFunction running_function = DosFunction::Other;

}  // namespace

DosState& dos_state() {
    return state;
}

DosError answer_for_errno(int err) {
    HostError error = host_error(err);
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

// The outer function is saved and put back at the end, so nested services must end in reverse
// order, as scoped objects do.
RunningFunction::RunningFunction(DosFunction function) : outer_(running_function) {
    running_function = function;
}

RunningFunction::~RunningFunction() {
    running_function = outer_;
}

DosError answer_with_dos_code(DosError code) {
    state.extended = code;
    return code;
}
