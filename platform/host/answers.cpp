#include "platform/host/answers.h"

namespace {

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

HostError host_error_in(const HostErrorRow* rows, size_t count, long err) {
    for (size_t i = 0; i < count; ++i) {
        const HostErrorRow& row = rows[i];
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

OpOutcome outcome_of_failure(const HostError& error, DosFunction function) {
    OpOutcome outcome = {DosError::None, -1};
    if (error.device) {
        outcome.code = code_after_fail(function);
        outcome.device_code = error.code;
    } else {
        outcome.code = host_refusal_code(error);
    }
    return outcome;
}
