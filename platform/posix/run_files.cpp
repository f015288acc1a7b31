#include "platform/posix/run_files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/file_identity.h"
#include "platform/posix/host_entry.h"
#include "platform/services.h"

namespace {

// A file of the run's, and the descriptor that holds it.
struct Held {
    int fd = -1;
    char path[PATH_MAX] = "";
    FileIdentity identity;
};

// A run creates one working copy; more leave room for a caller of the file
// services that creates others (each held costs a descriptor).
Held created[16];

struct Source {
    Held file;
    uint64_t size = 0;
    struct statx_timestamp modified = {};
    struct statx_timestamp changed = {};
};
Source source;

// The name of the last create asked for.
char create_asked[PATH_MAX] = "";

bool same_time(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void let_go(Held& held) {
    if (held.fd >= 0) close(held.fd);
    held = Held();
}

Held* created_named(const char* path) {
    for (Held& entry : created) {
        if (entry.fd >= 0 && strcmp(entry.path, path) == 0) return &entry;
    }
    return nullptr;
}

// Holds the file open as fd at path with a descriptor of its own: 0 or errno.
int hold(Held& held, const char* path, int fd) {
    if (strlen(path) >= sizeof held.path) return ENAMETOOLONG;
    const int kept = fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(kDosStandardHandles));
    if (kept < 0) return errno;
    FileIdentity identity;
    if (int err = identity_of_descriptor(kept, identity, true)) {
        close(kept);
        return err;
    }
    held.fd = kept;
    strcpy(held.path, path);
    held.identity = identity;
    return 0;
}

bool is_held_file(const Held& held, const HostEntry& entry) {
    return held.fd >= 0 && entry.exists() && same_file(held.identity, entry.identity());
}

}  // namespace

int run_file_created(const char* path, int fd) {
    run_file_forget(path);
    for (Held& entry : created) {
        if (entry.fd < 0) return hold(entry, path, fd);
    }
    return EMFILE;
}

int run_file_source_opened(const HostEntry& entry, int fd) {
    let_go(source.file);
    if (int err = hold(source.file, entry.path(), fd)) return err;
    const struct statx& sx = entry.found();
    source.size = sx.stx_size;
    source.modified = sx.stx_mtime;
    source.changed = sx.stx_ctime;
    return 0;
}

void run_file_create_asked(const char* path) {
    if (strlen(path) < sizeof create_asked) strcpy(create_asked, path);
}

bool run_file_create_was_asked(const char* path) {
    return strcmp(create_asked, path) == 0;
}

bool run_file_is_created(const char* path) {
    return created_named(path) != nullptr;
}

int run_file_check(const HostEntry& entry) {
    const Held* known = created_named(entry.path());
    if (known == nullptr) return 0;
    return is_held_file(*known, entry) ? 0 : ENOENT;
}

void run_file_renamed(const char* from, const char* to) {
    Held* entry = created_named(from);
    if (entry == nullptr || strlen(to) >= sizeof entry->path) return;
    // The name the file now has is no other record's.
    for (Held& other : created) {
        if (&other != entry && other.fd >= 0 && strcmp(other.path, to) == 0) let_go(other);
    }
    strcpy(entry->path, to);
}

void run_file_forget(const char* path) {
    if (Held* entry = created_named(path)) let_go(*entry);
}

bool run_file_is_source_name(const char* path) {
    return source.file.fd >= 0 && strcmp(source.file.path, path) == 0;
}

bool run_file_source_unchanged(const HostEntry& entry) {
    const struct statx& sx = entry.found();
    return run_file_is_source_name(entry.path()) && run_file_is_source(entry) && sx.stx_size == source.size &&
           same_time(sx.stx_mtime, source.modified) && same_time(sx.stx_ctime, source.changed);
}

bool run_file_is_source(const HostEntry& entry) {
    return is_held_file(source.file, entry);
}

void run_file_link_removed(int fd) {
    struct statx sx;
    if (source.file.fd < 0 || look_at_descriptor(fd, sx) != 0) return;
    if (!same_file(source.file.identity, identity_of(sx))) return;
    if (sx.stx_size == source.size && same_time(sx.stx_mtime, source.modified)) source.changed = sx.stx_ctime;
}

int run_file_source_descriptor() {
    return source.file.fd;
}

int run_file_descriptor(const char* path) {
    const Held* entry = created_named(path);
    return entry != nullptr ? entry->fd : -1;
}
