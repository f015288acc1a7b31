#include "platform/windows/put_off_delete.h"

#include <string.h>
#include <windows.h>

#include "core/string.h"
#include "platform/host/dos_names.h"
#include "platform/windows/file_identity.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_files.h"
#include "platform/windows/run_files.h"

namespace {

struct Waiting {
    bool waiting = false;
    char name[kDosNameMax + 1] = "";
    HANDLE held = INVALID_HANDLE_VALUE;  // the file, by a handle of its own
    FileIdentity file;
};
Waiting put_off;

void end_the_wait() {
    if (put_off.held != INVALID_HANDLE_VALUE) CloseHandle(put_off.held);
    put_off = Waiting();
}

}  // namespace

bool put_off_delete(const char* name) {
    put_off_delete_done();
    HostEntry entry;
    if (strlen(name) > kDosNameMax || entry.look_up(name) != 0 || !host_removable_file(entry)) return false;
    // The run's own file, or one of the name it asked to make, goes at once.
    if (run_file_is_created(entry.path()) || run_file_create_was_asked(entry.path())) return false;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), entry.handle(), GetCurrentProcess(), &held, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    put_off.waiting = true;
    strcpy(put_off.name, name);
    put_off.held = held;
    put_off.file = entry.identity();
    put_off.file.held = true;
    return true;
}

bool rename_over_put_off(const char* from, const char* to, unsigned long& err) {
    if (!put_off.waiting || !equal_ignoring_case(put_off.name, to)) {
        put_off_delete_done();
        return false;
    }
    // Windows replaces no file that a handle still holds: the hold ends
    // first, and the file is then told by its birth time as well.
    FileIdentity replaced = put_off.file;
    replaced.held = false;
    end_the_wait();
    err = host_rename_over(from, to, replaced);
    return true;
}

void put_off_delete_done() {
    if (!put_off.waiting) return;
    char name[kDosNameMax + 1];
    strcpy(name, put_off.name);
    end_the_wait();
    (void)host_delete(name);
}
