#define _GNU_SOURCE 1
#include "platform/posix/host_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/fs.h>

#include "platform/posix/descriptors.h"
#include "platform/posix/host_entry.h"
#include "platform/posix/name_lookup.h"
#include "platform/posix/run_files.h"
#include "platform/services.h"

namespace {

// What a name in a folder is, as DOS would see it.
enum class Entry { kMissing, kFile, kReadOnlyFile, kDirectory, kOther };

// A link is what it leads to (a delete or a rename moves only the link); a
// file of the run's own that another has replaced is not there.
Entry classify(const HostEntry& entry) {
    if (!entry.exists() || run_file_check(entry) != 0) return Entry::kMissing;
    struct stat st;
    if (!entry.target_stat(st)) return Entry::kOther;  // a dangling link
    if (S_ISDIR(st.st_mode)) return Entry::kDirectory;
    if (!S_ISREG(st.st_mode)) return Entry::kOther;
    return read_only(st.st_mode) ? Entry::kReadOnlyFile : Entry::kFile;
}

// A rename that refuses to replace, where the file system offers no flag
// for it: a hard link cannot replace either, and failing that (no hard links
// there), a look first.
int rename_without_flag(const HostEntry& from, const HostEntry& to) {
    if (linkat(from.folder(), from.name(), to.folder(), to.name(), 0) == 0) {
        if (unlinkat(from.folder(), from.name(), 0) == 0) return 0;
        const int err = errno;
        (void)unlinkat(to.folder(), to.name(), 0);
        return err;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st;
    if (fstatat(to.folder(), to.name(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(from.folder(), from.name(), to.folder(), to.name()) == 0 ? 0 : errno;
}

// After a rename of the run's working copy or of the copied original: the
// new name must hold that file. Another put in its place at the last moment
// goes back where it came from, and the rename counts as failed.
int check_renamed(const HostEntry& from, const HostEntry& to, bool ours) {
    if (ours) run_file_renamed(from.path(), to.path());
    HostEntry now;
    const int err = now.look_at(to.folder(), to.name(), to.path());
    const bool kept = err == 0 && (ours ? run_file_check(now) == 0 : run_file_is_source(now));
    if (kept) return 0;
    if (ours) run_file_renamed(to.path(), from.path());
    (void)renameat2(to.folder(), to.name(), from.folder(), from.name(), RENAME_NOREPLACE);
    return err != 0 ? err : ENOENT;
}

int rename_checked(const HostEntry& from, const HostEntry& to, bool replace) {
    switch (classify(from)) {
        case Entry::kMissing:
        case Entry::kOther: return ENOENT;
        case Entry::kDirectory: return EISDIR;
        case Entry::kFile:
        case Entry::kReadOnlyFile: break;  // DOS renames read-only files too
    }
    if (!replace && to.exists()) return EEXIST;
    const bool ours = run_file_is_created(from.path());
    // The original that was copied moves only as it was copied: changed or
    // replaced since, it is someone else's update, which must not become the
    // backup while the patched old one takes its place.
    const bool source = !ours && run_file_is_source_name(from.path());
    if (source && !run_file_source_unchanged(from)) return ENOENT;

    if (renameat2(from.folder(), from.name(), to.folder(), to.name(), replace ? 0 : RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if (replace || (err != EINVAL && err != ENOSYS && err != ENOTSUP)) return err;
        if (int fallback = rename_without_flag(from, to)) return fallback;
    }
    if (ours || source) {
        if (int moved = check_renamed(from, to, ours)) return moved;
    }
    note_entry_named(to.folder(), to.name());
    commit_folder(to.folder());
    FileIdentity from_folder, to_folder;
    if (identity_of_descriptor(from.folder(), from_folder) == 0 &&
        identity_of_descriptor(to.folder(), to_folder) == 0 && !same_file(from_folder, to_folder)) {
        commit_folder(from.folder());
    }
    return 0;
}

// Whether a file or folder is immutable or append-only, or cannot be looked
// at, opened for it as fd (which this takes, and closes).
bool opened_is_fixed_in_place(int fd) {
    if (fd < 0) return true;
    int flags = 0;
    const bool fixed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    close(fd);
    return fixed;
}

}  // namespace

int host_delete(const char* name) {
    HostEntry entry;
    if (int err = entry.look_up(name)) return err;
    switch (classify(entry)) {
        case Entry::kMissing:
        case Entry::kOther: return ENOENT;
        case Entry::kDirectory: return EISDIR;
        case Entry::kReadOnlyFile: return EACCES;
        case Entry::kFile: break;
    }
    if (unlinkat(entry.folder(), entry.name(), 0) != 0) return errno;
    run_file_forget(entry.path());
    commit_folder(entry.folder());
    return 0;
}

int host_rename(const char* from, const char* to) {
    HostEntry from_entry, to_entry;
    if (int err = from_entry.look_up(from)) return err;
    if (int err = to_entry.look_up(to)) return err;
    return rename_checked(from_entry, to_entry, false);
}

int host_rename_over(const char* from, const char* to, const FileIdentity& replaced) {
    HostEntry from_entry, to_entry;
    if (int err = from_entry.look_up(from)) return err;
    if (int err = to_entry.look_up(to)) return err;
    if (!to_entry.is(replaced)) return rename_checked(from_entry, to_entry, false);
    if (!to_entry.is(from_entry.identity())) return rename_checked(from_entry, to_entry, true);
    // The backup is another name of the file to be renamed: the file stays
    // under the old name while that one goes, and the rename then takes the
    // free name, or fails as any rename whose name is taken meanwhile.
    if (unlinkat(to_entry.folder(), to_entry.name(), 0) != 0) return errno;
    run_file_link_removed(to_entry.fd());
    // Both looked at afresh: the file's change time moved with its name.
    HostEntry file, free_name;
    if (int err = file.look_at(from_entry.folder(), from_entry.name(), from_entry.path())) return err;
    if (int err = free_name.look_at(to_entry.folder(), to_entry.name(), to_entry.path())) return err;
    return rename_checked(file, free_name, false);
}

bool host_removable_file(const HostEntry& entry) {
    if (!entry.is_regular() || classify(entry) != Entry::kFile) return false;
    if (faccessat(entry.folder(), ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
    return !opened_is_fixed_in_place(entry.reopen(O_RDONLY)) && !opened_is_fixed_in_place(open_folder(entry.folder()));
}
