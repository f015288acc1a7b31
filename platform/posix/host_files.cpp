#define _GNU_SOURCE 1
#include "platform/posix/host_files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/dos_names.h"

namespace {

// What a name in a folder is, as DOS would see it.
enum class Entry { kMissing, kFile, kReadOnlyFile, kDirectory, kOther };

Entry classify(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return Entry::kMissing;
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
    switch (classify(path)) {
        case Entry::kMissing:
        case Entry::kOther: return ENOENT;
        case Entry::kDirectory: return EISDIR;
        case Entry::kReadOnlyFile: return EACCES;
        case Entry::kFile: break;
    }
    if (unlink(path) != 0) return errno;
    host_sync_folder_of(path);
    return 0;
}

int host_rename(const char* from, const char* to) {
    char from_path[PATH_MAX], to_path[PATH_MAX];
    if (int err = resolve_dos_name(from, from_path, sizeof from_path)) return err;
    switch (classify(from_path)) {
        case Entry::kMissing:
        case Entry::kOther: return ENOENT;
        case Entry::kDirectory: return EISDIR;
        case Entry::kFile:
        case Entry::kReadOnlyFile: break;  // DOS renames read-only files too
    }
    if (int err = resolve_dos_name(to, to_path, sizeof to_path)) return err;
    if (classify(to_path) != Entry::kMissing) return EEXIST;

    if (renameat2(AT_FDCWD, from_path, AT_FDCWD, to_path, RENAME_NOREPLACE) != 0) {
        int err = errno;
        if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
        if (int fallback = rename_without_flag(from_path, to_path)) return fallback;
    }

    host_sync_folder_of(to_path);
    char from_folder[PATH_MAX], to_folder[PATH_MAX];
    const char* last = nullptr;
    split_host_path(from_path, from_folder, sizeof from_folder, &last);
    split_host_path(to_path, to_folder, sizeof to_folder, &last);
    if (strcmp(from_folder, to_folder) != 0) host_sync_folder_of(from_path);
    return 0;
}
