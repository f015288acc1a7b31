// The main flow's own delete and rename, with their outcome in DOS terms.
// Outside the library no handler ignores a device error: it is reported as
// the device error code that DOS would have handed to INT 24h, beside the
// code the function returns after Fail as MS-DOS returns it (delete 02h,
// rename 03h), which alone would read as a missing file.
#include "platform/dos_error.h"
#include "platform/platform.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_files.h"

namespace {

OpOutcome outcome_of(int err, DosError after_fail) {
    OpOutcome outcome = {0, -1};
    if (err == 0) return outcome;
    HostError error = host_error(err);
    if (error.device) {
        outcome.code = code_of(after_fail);
        outcome.device_code = error.code;
    } else {
        outcome.code = host_refusal_code(error);
    }
    return outcome;
}

}  // namespace

OpOutcome plat_delete(const String& name) {
    char dos_name[kDosNameMax + 1];
    // What DOS says of a name it cannot take.
    if (!str_to_dos_name(name, dos_name)) return {code_of(DosError::FileNotFound), -1};
    return outcome_of(host_delete(dos_name), DosError::FileNotFound);
}

OpOutcome plat_rename(const String& from, const String& to) {
    char from_name[kDosNameMax + 1], to_name[kDosNameMax + 1];
    if (!str_to_dos_name(from, from_name) || !str_to_dos_name(to, to_name))
        return {code_of(DosError::FileNotFound), -1};
    return outcome_of(host_rename(from_name, to_name), DosError::PathNotFound);
}
