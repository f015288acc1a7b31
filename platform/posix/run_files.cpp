#include "platform/posix/run_files.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/host_entry.h"

namespace {

struct Identity {
    bool used;
    char path[PATH_MAX];
    dev_t device;
    ino_t inode;
    // When the file was made, where the file system keeps it: an inode number
    // freed by a delete may soon be another file's.
    bool has_birth;
    struct statx_timestamp birth;
};

void read_identity(const struct statx& sx, Identity& identity) {
    identity.device = device_of(sx);
    identity.inode = sx.stx_ino;
    identity.has_birth = (sx.stx_mask & STATX_BTIME) != 0;
    identity.birth = sx.stx_btime;
}

bool same_time(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether what was found now is the file known. Whether it is a regular
// file is for the caller to ask (HostEntry::reopen, the delete's and the
// rename's look at what a name holds): the same device and inode, and birth
// time where there is one, cannot be anything else.
bool same_file(const Identity& known, const struct statx& now) {
    Identity found = {};
    read_identity(now, found);
    if (found.device != known.device || found.inode != known.inode) return false;
    if (!known.has_birth || !found.has_birth) return true;
    return same_time(found.birth, known.birth);
}

// A run creates one working copy; a few more leave room for a caller that
// creates others.
Identity created[4];

struct Source {
    Identity file;
    uint64_t size;
    struct statx_timestamp modified;
    struct statx_timestamp changed;
};
Source source = {{false, "", 0, 0, false, {}}, 0, {}, {}};

// The name of the last create asked for.
char create_asked[PATH_MAX] = "";

Identity* created_named(const char* path) {
    for (Identity& entry : created) {
        if (entry.used && strcmp(entry.path, path) == 0) return &entry;
    }
    return nullptr;
}

bool keep_path(Identity& entry, const char* path) {
    if (strlen(path) >= sizeof entry.path) return false;
    strcpy(entry.path, path);
    return true;
}

}  // namespace

int run_file_created(const char* path, int fd) {
    struct statx sx;
    if (int err = look_at_descriptor(fd, sx)) return err;
    Identity now = {};
    read_identity(sx, now);
    run_file_forget(path);
    if (!keep_path(now, path)) return ENAMETOOLONG;
    for (Identity& entry : created) {
        if (entry.used) continue;
        now.used = true;
        entry = now;
        return 0;
    }
    return EMFILE;
}

void run_file_source_opened(const HostEntry& entry) {
    const struct statx& sx = entry.what();
    source.file.used = keep_path(source.file, entry.path());
    read_identity(sx, source.file);
    source.size = sx.stx_size;
    source.modified = sx.stx_mtime;
    source.changed = sx.stx_ctime;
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
    const Identity* known = created_named(entry.path());
    if (known == nullptr) return 0;
    return entry.exists() && same_file(*known, entry.what()) ? 0 : ENOENT;
}

void run_file_renamed(const char* from, const char* to) {
    Identity* entry = created_named(from);
    if (entry == nullptr) return;
    run_file_forget(to);
    if (!keep_path(*entry, to)) entry->used = false;
}

void run_file_forget(const char* path) {
    if (Identity* entry = created_named(path)) entry->used = false;
}

bool run_file_is_source(const char* path) {
    return source.file.used && strcmp(source.file.path, path) == 0;
}

bool run_file_source_unchanged(const HostEntry& entry) {
    const struct statx& sx = entry.what();
    return run_file_is_source(entry.path()) && run_file_is_the_source(entry) && sx.stx_size == source.size &&
           same_time(sx.stx_mtime, source.modified) && same_time(sx.stx_ctime, source.changed);
}

bool run_file_is_the_source(const HostEntry& entry) {
    return source.file.used && entry.exists() && same_file(source.file, entry.what());
}

void run_file_link_removed(int fd) {
    struct statx sx;
    if (!source.file.used || look_at_descriptor(fd, sx) != 0) return;
    if (!same_file(source.file, sx)) return;
    if (sx.stx_size == source.size && same_time(sx.stx_mtime, source.modified)) source.changed = sx.stx_ctime;
}
