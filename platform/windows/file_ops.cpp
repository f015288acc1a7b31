// The main flow's own delete and rename, with their outcome in DOS terms
// (platform/host/answers.h's outcome_of_failure), and the finish of the
// patched copy.
#include <string.h>
#include <windows.h>

#include "core/dos_error.h"
#include "platform/host/new_names.h"
#include "platform/host/reasons.h"
#include "platform/program.h"
#include "platform/windows/carry.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_errors.h"
#include "platform/windows/host_files.h"
#include "platform/windows/host_handles.h"
#include "platform/windows/put_off_delete.h"
#include "platform/windows/run_files.h"

namespace {

// The outcome of a step on the file of that name, its reason noted for the
// user when it failed.
OpOutcome outcome_of(DWORD err, DosFunction function, const char* name) {
    if (err == 0) return {DosError::None, -1};
    note_reason(name, static_cast<long>(err));
    return outcome_of_failure(host_error(err), function);
}

// Whether nothing in the folder has the name (as DOS sees names).
bool name_absent(const char* name) {
    HostEntry entry;
    return entry.look_up(name) == 0 && !entry.exists();
}

// Gives the run's own working copy what the original carries, read from the
// original the run holds (run_files.h), never from whatever has its name by
// now: 0, ERROR_FILE_NOT_FOUND when the copy's name no longer holds the
// run's file, or the error of a step that failed.
DWORD carry_into_copy(HANDLE original, const char* copy_name) {
    HostEntry copy;
    if (DWORD err = copy.look_up(copy_name)) return err;
    if (!copy.exists() || !run_file_is_created(copy.path()) || run_file_check(copy) != 0) return ERROR_FILE_NOT_FOUND;
    HANDLE to = run_file_handle(copy.path());
    if (DWORD err = carry_over(original, to)) return err;
    return commit(to);  // the copy's new DACL
}

}  // namespace

CopyFinish plat_finish_copy(const String& original, const String& copy) {
    char original_name[kDosNameSize], copy_name[kDosNameSize];
    if (!str_to_dos_name(original, original_name) || !str_to_dos_name(copy, copy_name)) return CopyFinish::Changed;
    // No original held: the copy was made of nothing the run opened.
    HANDLE held = run_file_source_handle();
    if (held == INVALID_HANDLE_VALUE) return CopyFinish::Changed;
    const DWORD carried = carry_into_copy(held, copy_name);
    // The original's name is looked at after the carry's commit, which may
    // take a while: it must still lead to the original held, unchanged. An
    // original changed meanwhile is what the user is told, whatever the carry
    // met.
    HostEntry now;
    if (now.look_up(original_name) != 0 || !run_file_source_unchanged(now)) return CopyFinish::Changed;
    if (carried == 0) return CopyFinish::Done;
    note_reason(copy_name, static_cast<long>(carried));
    return CopyFinish::NotCarried;
}

OpOutcome plat_delete(const String& name) {
    char dos_name[kDosNameSize];
    if (!str_to_dos_name(name, dos_name)) return not_a_dos_name();
    if (put_off_delete(dos_name)) return {DosError::None, -1};
    return outcome_of(host_delete(dos_name), DosFunction::Delete, dos_name);
}

OpOutcome plat_rename(const String& from, const String& to) {
    char from_name[kDosNameSize], to_name[kDosNameSize];
    if (!str_to_dos_name(from, from_name) || !str_to_dos_name(to, to_name)) return not_a_dos_name();
    char from_path[kPathRoom] = "";
    {
        HostEntry from_entry;
        if (from_entry.look_up(from_name) == 0 && strlen(from_entry.path()) < sizeof from_path) {
            strcpy(from_path, from_entry.path());
            if (name_absent(to_name)) spell_new_name(from_path, to_name);
        }
    }
    DWORD err = 0;
    const bool over = rename_over_put_off(from_name, to_name, err);
    if (!over) err = host_rename(from_name, to_name);
    // A name that is taken is the new name's reason, any other the file's.
    OpOutcome outcome = outcome_of(err, DosFunction::Rename,
                                   err == ERROR_ALREADY_EXISTS ? to_name
                                   : from_path[0]              ? from_path
                                                               : from_name);
    // A backup that was to be replaced does not stand in the rename's way.
    if (err == ERROR_ACCESS_DENIED && (over || name_absent(to_name))) outcome.target_absent = true;
    if (err == 0) note_name_vacated(from_name, from_path);
    return outcome;
}
