// Delete and rename for the main flow, with DOS's rules, over the page's
// folder. They run under the platform's own critical-error handler: a
// device error (the browser refused a step in the user's folder) comes back
// in the outcome.
#include <emscripten.h>
#include <string.h>

#include "platform/web/web.h"

EM_ASYNC_JS(int32_t, web_folder_rename, (const char* from, int32_t from_length, const char* to, int32_t to_length), {
    return await Module.folder.rename(HEAPU8.subarray(from, from + from_length), HEAPU8.subarray(to, to + to_length));
});

namespace {

// One service under the platform's handler: true when it went through.
bool checked(DosError code, OpOutcome& outcome) {
    const int16_t device_code = web_take_device_error();
    if (device_code >= 0) {
        outcome.code = DosError::None;
        outcome.device_code = device_code;
        return false;
    }
    // The folder's sharing refusals are DOS's access denied, with the
    // sharing violation as the extended error; the outcome names it.
    outcome.code = code == DosError::AccessDenied && svc_extended_error() == DosError::SharingViolation
                       ? DosError::SharingViolation
                       : code;
    return code == DosError::None;
}

}  // namespace

OpOutcome plat_delete(const String& name) {
    char dos_name[kDosNameSize];
    if (!str_to_dos_name(name, dos_name)) return not_a_dos_name();
    OpOutcome outcome = {DosError::None, -1};
    (void)web_take_device_error();
    // As the DOS program deletes: only a file that a search for normal
    // files finds (not a hidden or system one); the folder's delete, as
    // DOS's, refuses a read-only one.
    static FindRecord found_record;
    svc_set_dta(&found_record);
    if (!checked(svc_find_first(dos_name, 0), outcome)) return outcome;
    (void)checked(svc_delete(dos_name), outcome);
    return outcome;
}

OpOutcome plat_rename(const String& from, const String& to) {
    char old_name[kDosNameSize], new_name[kDosNameSize];
    if (!str_to_dos_name(from, old_name) || !str_to_dos_name(to, new_name)) return not_a_dos_name();
    OpOutcome outcome = {DosError::None, -1};
    (void)web_take_device_error();
    const int32_t answer = web_folder_rename(old_name, static_cast<int32_t>(strlen(old_name)), new_name,
                                             static_cast<int32_t>(strlen(new_name)));
    if (checked(web_answer(answer), outcome)) return outcome;
    // Refused with the new name free: the browser would not let it move.
    if (outcome.code == DosError::AccessDenied) {
        uint16_t attributes = 0;
        outcome.target_absent = svc_get_attributes(new_name, attributes) == DosError::FileNotFound;
    }
    return outcome;
}

// The folder keeps no identity of a file beyond its name, and nothing but
// the DOS attributes, which are the main flow's to carry.
CopyFinish plat_finish_copy(const String&, const String&) {
    return CopyFinish::Done;
}
