#include "platform/posix/put_off_delete.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "core/string.h"
#include "platform/host/dos_names.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/host_entry.h"
#include "platform/posix/host_files.h"
#include "platform/posix/run_files.h"
#include "platform/services.h"

namespace {

struct Waiting {
    bool waiting = false;
    char name[kDosNameMax + 1] = "";
    int held = -1;  // the file, by a descriptor of its own
    FileIdentity file;
};
Waiting put_off;

void end_the_wait() {
    if (put_off.held >= 0) close(put_off.held);
    put_off = Waiting();
}

}  // namespace

bool put_off_delete(const char* name) {
    put_off_delete_done();
    HostEntry entry;
    if (strlen(name) > kDosNameMax || entry.look_up(name) != 0 || !host_removable_file(entry)) return false;
    // The run's own file, or one of the name it asked to make, goes at once.
    if (run_file_is_created(entry.path()) || run_file_create_was_asked(entry.path())) return false;
    const int held = fcntl(entry.fd(), F_DUPFD_CLOEXEC, static_cast<int>(kDosStandardHandles));
    if (held < 0) return false;
    put_off.waiting = true;
    strcpy(put_off.name, name);
    put_off.held = held;
    put_off.file = identity_of(entry.found(), true);
    return true;
}

bool rename_over_put_off(const char* from, const char* to, int& err) {
    if (!put_off.waiting || !equal_ignoring_case(put_off.name, to)) {
        put_off_delete_done();
        return false;
    }
    err = host_rename_over(from, to, put_off.file);
    end_the_wait();
    return true;
}

void put_off_delete_done() {
    if (!put_off.waiting) return;
    char name[kDosNameMax + 1];
    strcpy(name, put_off.name);
    end_the_wait();
    (void)host_delete(name);
}
