// Delete and rename for the main flow. Unlike the file services these run
// under the platform's own critical-error handler, which reports a device
// error back here instead of answering for the library.
#include "core/dos_error.h"
#include "platform/dos/dos.h"

namespace {

// A String as a NUL-terminated DOS name.
struct DosName {
    char text[kDosNameSize];
};

// AH=56h: None or the DOS error code.
DosError dos_rename(const char* from, const char* to) {
    // The new name at ES:DI; ES = DS in a .COM.
    uint16_t ax = 0x5600;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "d"(dos_offset_of(from)), "D"(dos_offset_of(to)) : "memory");
    return dos_outcome(carry, ax);
}

void clear_device_error() {
    plat_crit_flag = 0;
}

// Turns what the platform's handler recorded into the outcome. A sharing
// violation that DOS raises as a critical error is reported as that DOS code.
bool take_device_error(OpOutcome& outcome) {
    if (plat_crit_flag == 0) return false;
    plat_crit_flag = 0;
    if (plat_crit_has_extended && plat_crit_extended == code_of(DosError::SharingViolation)) {
        outcome.code = DosError::SharingViolation;
        outcome.device_code = -1;
    } else {
        outcome.code = DosError::None;
        outcome.device_code = plat_crit_device;
    }
    return true;
}

// One service under the handler: true when it went through.
bool checked(DosError code, OpOutcome& outcome) {
    if (take_device_error(outcome)) return false;
    outcome.code = code;
    return code == DosError::None;
}

}  // namespace

OpOutcome plat_delete(const String& name) {
    OpOutcome outcome = {DosError::None, -1};
    DosName dos_name;
    if (!str_to_dos_name(name, dos_name.text)) {
        outcome.code = DosError::FileNotFound;
        return outcome;
    }
    clear_device_error();
    // MS-DOS's AH=41h deletes hidden and system files, and DOSBox's also
    // read-only ones (on a mounted folder and on a FAT image alike). A file
    // is deleted only when a search for normal files finds it and it is not
    // read-only.
    static FindRecord found_record;
    svc_set_dta(&found_record);
    DosError found = svc_find_first(dos_name.text, 0);
    if (found == DosError::NoMoreFiles) found = DosError::FileNotFound;
    if (!checked(found, outcome)) return outcome;

    uint16_t attributes = 0;
    if (!checked(svc_get_attributes(dos_name.text, attributes), outcome)) return outcome;
    if (attributes & kAttrReadOnly) {
        outcome.code = DosError::AccessDenied;
        return outcome;
    }
    checked(svc_delete(dos_name.text), outcome);
    return outcome;
}

OpOutcome plat_rename(const String& from, const String& to) {
    OpOutcome outcome = {DosError::None, -1};
    DosName old_name, new_name;
    if (!str_to_dos_name(from, old_name.text) || !str_to_dos_name(to, new_name.text)) {
        outcome.code = DosError::FileNotFound;
        return outcome;
    }
    clear_device_error();
    checked(dos_rename(old_name.text, new_name.text), outcome);
    return outcome;
}

// DOS keeps no identity of a file beyond its name, and the attributes are the
// main flow's to carry.
CopyFinish plat_finish_copy(const String&, const String&) {
    return CopyFinish::Done;
}
