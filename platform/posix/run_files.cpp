#include "platform/posix/run_files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

bool read_identity(int dir, const char* path, int flags, Identity& identity, mode_t& type) {
    struct statx sx;
    if (statx(dir, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    identity.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    identity.inode = sx.stx_ino;
    identity.has_birth = (sx.stx_mask & STATX_BTIME) != 0;
    identity.birth = sx.stx_btime;
    type = sx.stx_mode & S_IFMT;
    return true;
}

// Whether what was read now is the file known.
bool same_file(const Identity& known, const Identity& now, mode_t type) {
    if (type != S_IFREG || now.device != known.device || now.inode != known.inode) return false;
    if (!known.has_birth || !now.has_birth) return true;
    return now.birth.tv_sec == known.birth.tv_sec && now.birth.tv_nsec == known.birth.tv_nsec;
}

// A run creates one working copy; a few more leave room for a caller that
// creates others.
Identity created[4];

struct Source {
    Identity file;
    off_t size;
    struct timespec modified;
    struct timespec changed;
};
Source source = {{false, "", 0, 0, false, {}}, 0, {0, 0}, {0, 0}};

// The name of the last create asked for.
char create_asked[PATH_MAX] = "";

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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

void run_file_created(const char* path, int fd) {
    Identity now = {};
    mode_t type = 0;
    if (!read_identity(fd, "", AT_EMPTY_PATH, now, type)) return;
    run_file_forget(path);
    for (Identity& entry : created) {
        if (entry.used) continue;
        if (!keep_path(now, path)) return;
        now.used = true;
        entry = now;
        return;
    }
}

void run_file_found(const char* path, int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    source.file.used = keep_path(source.file, path);
    source.file.device = st.st_dev;
    source.file.inode = st.st_ino;
    source.size = st.st_size;
    source.modified = st.st_mtim;
    source.changed = st.st_ctim;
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

int run_file_check(const char* path, int fd) {
    const Identity* entry = created_named(path);
    if (entry == nullptr) return 0;
    Identity now = {};
    mode_t type = 0;
    const bool read = fd >= 0 ? read_identity(fd, "", AT_EMPTY_PATH, now, type)
                              : read_identity(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, now, type);
    if (!read) return errno;
    return same_file(*entry, now, type) ? 0 : ENOENT;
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

bool run_file_source_unchanged(const char* path, const struct stat& st) {
    return source.file.used && strcmp(source.file.path, path) == 0 && st.st_dev == source.file.device &&
           st.st_ino == source.file.inode && st.st_size == source.size && same_time(st.st_mtim, source.modified) &&
           same_time(st.st_ctim, source.changed);
}

int run_file_open_source() {
    if (!source.file.used) return -1;
    const int fd = open(source.file.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && run_file_source_unchanged(source.file.path, st)) return fd;
    close(fd);
    return -1;
}

void run_file_link_removed(const struct stat& removed) {
    if (!source.file.used || removed.st_dev != source.file.device || removed.st_ino != source.file.inode) return;
    struct stat st;
    if (stat(source.file.path, &st) != 0 || st.st_dev != source.file.device || st.st_ino != source.file.inode) return;
    if (st.st_size == source.size && same_time(st.st_mtim, source.modified)) source.changed = st.st_ctim;
}
