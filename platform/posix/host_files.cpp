#define _GNU_SOURCE 1
#include "platform/posix/host_files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/fs.h>

#include "platform/posix/carry.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/run_files.h"

namespace {

// What a name in a folder is, as DOS would see it; kUnknown when it cannot be
// told (err says why: a device error, not a missing file).
enum class Entry { kMissing, kFile, kReadOnlyFile, kDirectory, kOther, kUnknown };

Entry classify(const char* path, int& err) {
    struct stat st;
    if (lstat(path, &st) != 0) {
        err = errno;
        return err == ENOENT ? Entry::kMissing : Entry::kUnknown;
    }
    // A file of the run's own that another has replaced is not there.
    if (run_file_check(path, -1) != 0) return Entry::kMissing;
    if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) return Entry::kOther;  // a dangling link
    if (S_ISDIR(st.st_mode)) return Entry::kDirectory;
    if (!S_ISREG(st.st_mode)) return Entry::kOther;
    return read_only(st) ? Entry::kReadOnlyFile : Entry::kFile;
}

// A rename that refuses to replace, where the file system offers no flag
// for it: a hard link cannot replace either, and failing that, a check.
int rename_without_flag(const char* from, const char* to) {
    if (link(from, to) == 0) {
        if (unlink(from) == 0) return 0;
        int err = errno;
        unlink(to);
        return err;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st;
    if (lstat(to, &st) == 0) return EEXIST;
    return rename(from, to) == 0 ? 0 : errno;
}

}  // namespace

void host_sync_folder_of(const char* path) {
    char folder[PATH_MAX];
    const char* last = nullptr;
    split_host_path(path, folder, sizeof folder, &last);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (fsync(fd) != 0 && errno == EINTR) {
    }
    close(fd);
}

int host_delete(const char* name) {
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return err;
    int err = 0;
    switch (classify(path, err)) {
        case Entry::kUnknown: return err;
        case Entry::kMissing:
        case Entry::kOther: return ENOENT;
        case Entry::kDirectory: return EISDIR;
        case Entry::kReadOnlyFile: return EACCES;
        case Entry::kFile: break;
    }
    if (unlink(path) != 0) return errno;
    run_file_forget(path);
    host_sync_folder_of(path);
    return 0;
}

namespace {

// After a rename of one of the run's files: the new name must hold that file.
// Another put in its place at the last moment goes back where it came from,
// and the rename counts as failed.
int check_renamed(const char* from, const char* to) {
    run_file_renamed(from, to);
    if (run_file_check(to, -1) == 0) return 0;
    run_file_renamed(to, from);
    (void)renameat2(AT_FDCWD, to, AT_FDCWD, from, RENAME_NOREPLACE);
    return ENOENT;
}

int rename_checked(const char* from_path, const char* to_path, bool replace) {
    int err = 0;
    switch (classify(from_path, err)) {
        case Entry::kUnknown: return err;
        case Entry::kMissing:
        case Entry::kOther: return ENOENT;
        case Entry::kDirectory: return EISDIR;
        case Entry::kFile:
        case Entry::kReadOnlyFile: break;  // DOS renames read-only files too
    }
    if (!replace) {
        switch (classify(to_path, err)) {
            case Entry::kUnknown: return err;
            case Entry::kMissing: break;
            default: return EEXIST;
        }
    }
    const bool ours = run_file_is_created(from_path);

    if (renameat2(AT_FDCWD, from_path, AT_FDCWD, to_path, replace ? 0 : RENAME_NOREPLACE) != 0) {
        err = errno;
        if (replace || (err != EINVAL && err != ENOSYS && err != ENOTSUP)) return err;
        if (int fallback = rename_without_flag(from_path, to_path)) return fallback;
    }
    if (ours) {
        if (int moved = check_renamed(from_path, to_path)) return moved;
    }

    host_sync_folder_of(to_path);
    char from_folder[PATH_MAX], to_folder[PATH_MAX];
    const char* last = nullptr;
    split_host_path(from_path, from_folder, sizeof from_folder, &last);
    split_host_path(to_path, to_folder, sizeof to_folder, &last);
    if (strcmp(from_folder, to_folder) != 0) host_sync_folder_of(from_path);
    return 0;
}

int resolve_both(const char* from, const char* to, char* from_path, char* to_path) {
    if (int err = resolve_dos_name(from, from_path, PATH_MAX)) return err;
    return resolve_dos_name(to, to_path, PATH_MAX);
}

}  // namespace

int host_rename(const char* from, const char* to) {
    char from_path[PATH_MAX], to_path[PATH_MAX];
    if (int err = resolve_both(from, to, from_path, to_path)) return err;
    return rename_checked(from_path, to_path, false);
}

int host_carry_into(const char* name) {
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return err;
    const int from = run_file_open_source();
    if (from < 0) return ENOENT;
    int err = 0;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        err = errno == ELOOP ? ENOENT : errno;
    } else {
        err = run_file_is_created(path) ? run_file_check(path, fd) : ENOENT;
        if (err == 0) {
            carry_over(from, fd);
            while (fsync(fd) != 0 && errno == EINTR) {
            }
        }
        close(fd);
    }
    close(from);
    return err;
}

int host_rename_over(const char* from, const char* to, const struct stat& replaced) {
    char from_path[PATH_MAX], to_path[PATH_MAX];
    if (int err = resolve_both(from, to, from_path, to_path)) return err;
    struct stat st;
    const bool same = lstat(to_path, &st) == 0 && st.st_dev == replaced.st_dev && st.st_ino == replaced.st_ino;
    return rename_checked(from_path, to_path, same);
}

namespace {

// Whether a file or folder is immutable or append-only (or cannot be looked at).
bool fixed_in_place(const char* path, int kind) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | kind);
    if (fd < 0) return true;
    int flags = 0;
    const bool fixed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    close(fd);
    return fixed;
}

}  // namespace

bool host_replaceable(const char* name, struct stat& st) {
    char path[PATH_MAX];
    int err = 0;
    if (resolve_dos_name(name, path, sizeof path) != 0 || classify(path, err) != Entry::kFile) return false;
    if (run_file_is_created(path) || run_file_create_was_asked(path)) return false;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // One that could not be removed (a read-only disk, a folder the runner
    // may not change, an immutable or append-only file or folder) is deleted
    // now, to fail where a delete fails.
    char folder[PATH_MAX];
    const char* last = nullptr;
    split_host_path(path, folder, sizeof folder, &last);
    if (faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return false;
    return !fixed_in_place(path, O_NOFOLLOW) && !fixed_in_place(folder, O_DIRECTORY);
}
