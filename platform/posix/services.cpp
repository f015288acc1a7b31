// The DOS file services on a POSIX host: every svc_* of platform/services.h,
// as platform/dos/services.cpp has them on DOS. What they stand on: the
// machine state (dos_state.h), the handle table (handles.h), DOS names
// (dos_names.h), the find-first search (folder_search.h), the attributes
// (host_attributes.h) and the files (host_files.h). A simulated platform
// wraps them at link time (tests/sim).
//
// What DOS users expect, kept on a Linux disk:
//  - Only regular files, or links to them, are files. A directory, FIFO,
//    device or dangling link is never opened, created over or counted.
//  - Read-only means no owner write bit in the file's mode, and it holds
//    whoever runs the program, root included: opening such a file for
//    writing, creating over it and deleting it are refused with code 5.
//    Setting the read-only attribute takes every write bit away; clearing it
//    gives the owner's back. Hidden, system and archive mean nothing here.
//  - The attributes of anything that is neither a file nor a directory (a
//    FIFO, socket or device node) are those of a device.
//  - Names ignore case (dos_names.h).
//  - Handles are file descriptors of 5 and up, so none is taken for one of
//    the five that DOS opens for every program. 0, 1 and 2 are the host's
//    standard streams; 3 and 4 are never valid.
//  - A DOS name stands for one file at most (dos_names.h); a create never
//    writes through a link.
//  - Positions are 32-bit: a seek whose result lies beyond 2^31 - 1 is
//    refused with kPositionTooLarge and leaves the position where it was.
//  - A file that was written is committed (fsync) before it is closed, and
//    a failure to commit it fails the close; the folder is committed after a
//    create or a delete as far as it can be.
//  - Find-first matches "?" and "*" in the last component of the name as a
//    glob would ("*" also matches dots), ignoring case.
//  - Errors: host_errors.cpp. With the library's critical-error handler
//    installed, a device error is recorded and the service returns as after
//    an Ignore (success, nothing done); without it the service fails as
//    MS-DOS fails it after a Fail answer: with its own code (code_after_fail,
//    host_errors.h), and 53h ("fail on INT 24h") as the extended error.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/dos_error.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/dos_state.h"
#include "platform/posix/folder_search.h"
#include "platform/posix/handles.h"
#include "platform/posix/host_attributes.h"
#include "platform/posix/host_files.h"
#include "platform/posix/run_files.h"
#include "platform/services.h"

namespace {

// What stat says of a resolved name, links followed; a dangling link is
// missing as a file.
int stat_file(const char* path, struct stat& st) {
    if (stat(path, &st) == 0) return 0;
    return errno;
}

// The part of a name before its extension, as DOS names go.
size_t stem_length(const char* name) {
    const char* dot = strchr(name, '.');
    return dot != nullptr ? static_cast<size_t>(dot - name) : strlen(name);
}

// A link to an entry of its own folder with the same stem makes two names for
// one file where a program derives its backup and working names from the
// stem (QBASIC.EXE a link to QBASIC.BAK or to QBASIC.$$$): as with two
// entries that differ only in case, neither is picked.
bool link_to_sibling(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char target[PATH_MAX], folder[PATH_MAX], real_folder[PATH_MAX], target_folder[PATH_MAX];
    const char* last = nullptr;
    const char* target_last = nullptr;
    split_host_path(path, folder, sizeof folder, &last);
    if (realpath(path, target) == nullptr || realpath(folder, real_folder) == nullptr) return false;
    split_host_path(target, target_folder, sizeof target_folder, &target_last);
    const size_t stem = stem_length(last);
    return strcmp(target_folder, real_folder) == 0 && strcmp(target_last, last) != 0 &&
           stem_length(target_last) == stem && strncasecmp(target_last, last, stem) == 0;
}

// Opens a file this run created, by its name and never through a link: what
// is opened must be that very file.
int open_created(const char* path, int flags, uint16_t& handle) {
    if (int err = run_file_check(path, -1)) return err;
    if (int err = open_regular(path, flags | O_NOFOLLOW, 0, handle)) return err == ELOOP ? ENOENT : err;
    const int err = run_file_check(path, handle);
    if (err != 0) {
        forget_handle(handle);
        close(handle);
    }
    return err;
}

}  // namespace

uint8_t svc_dos_major() {
    return kDosMajor;
}

void svc_set_dta(FindRecord* record) {
    dos_state().dta = record;
}

uint8_t svc_get_break() {
    return dos_state().break_on;
}

void svc_set_break(uint8_t on) {
    dos_state().break_on = on ? 1 : 0;
}

void svc_get_int24(Int24Vector& vector) {
    vector.value = dos_state().int24;
}

void svc_set_int24(const Int24Vector& vector) {
    dos_state().int24 = vector.value;
}

void svc_library_int24(Int24Vector& vector) {
    vector.value = kLibraryInt24;
}

DosError svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    const RunningFunction running(DosFunction::Create);
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    run_file_create_asked(path);
    const bool read_only_wanted = (attributes & kAttrReadOnly) != 0;

    // A file of that name is replaced, never emptied in place: it may be a
    // hard link of QBASIC.EXE (a rename that fell back to link and unlink
    // and was cut between them) or of a file outside the folder. Only a
    // writable regular file goes; a link, directory, FIFO or device of that
    // name is refused like a read-only file, as DOS refuses a read-only one.
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode) || read_only(st)) return fail(EACCES);
        if (unlink(path) != 0) return fail(errno);
        run_file_link_removed(st);
    }
    // Private until the caller widens it (the stamp): nobody else may open a
    // file that is still being written, whatever the umask.
    const mode_t mode = read_only_wanted ? 0400 : 0600;
    if (int err = open_regular(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode, handle)) return fail(err);
    // An ordinary file is one its owner may write, whatever the umask.
    if (fstat(handle, &st) == 0 && (st.st_mode & 0777) != mode) fchmod(handle, mode);
    run_file_created(path, handle);
    host_sync_folder_of(path);
    mark_written(handle);
    return DosError::None;
}

DosError svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    const RunningFunction running(DosFunction::Open);
    int flags;
    switch (mode & 7) {
        case 0: flags = O_RDONLY; break;
        case 1: flags = O_WRONLY; break;
        case 2: flags = O_RDWR; break;
        default: return fail_with(DosError::InvalidAccessCode);
    }
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    if (run_file_is_created(path)) {
        struct stat st;
        if (lstat(path, &st) == 0 && flags != O_RDONLY && read_only(st)) return fail(EACCES);
        if (int err = open_created(path, flags, handle)) return fail(err);
        return DosError::None;
    }
    if (link_to_sibling(path)) return fail(kAmbiguousName);
    struct stat st;
    if (int err = stat_file(path, st)) return fail(err);
    if (S_ISDIR(st.st_mode)) return fail(EACCES);
    if (!S_ISREG(st.st_mode)) return fail(ENOENT);
    if (flags != O_RDONLY && read_only(st)) return fail(EACCES);
    if (int err = open_regular(path, flags, 0, handle)) return fail(err);
    // A file read that the run did not make is the original it copies.
    if (flags == O_RDONLY) run_file_found(path, handle);
    return DosError::None;
}

DosError svc_close(uint16_t handle) {
    if (!own_handle(handle)) return fail(EBADF);
    int err = 0;
    if (was_written(handle)) {
        int flushed;
        do {
            flushed = fsync(handle);
        } while (flushed != 0 && errno == EINTR);
        // A file system that cannot commit (EINVAL, EROFS) has nothing to do;
        // any other failure to commit the file fails its close.
        if (flushed != 0 && errno != EINVAL && errno != EROFS) err = errno;
    }
    forget_handle(handle);
    if (close(handle) != 0 && err == 0 && errno != EINTR) err = errno;
    return err ? fail(err) : DosError::None;
}

DosError svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (!usable_handle(handle)) return fail(EBADF);
    unsigned char* at = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = read(handle, at + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return DosError::None;
}

DosError svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    done = 0;
    if (!usable_handle(handle)) return fail(EBADF);
    mark_written(handle);
    if (count == 0) {
        // DOS cuts the file at its position on a write of nothing.
        if (!own_handle(handle)) return DosError::None;
        off_t at = lseek(handle, 0, SEEK_CUR);
        if (at < 0 || ftruncate(handle, at) != 0) return fail(errno);
        return DosError::None;
    }
    const unsigned char* from = static_cast<const unsigned char*>(data);
    while (done < count) {
        ssize_t n = write(handle, from + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A full disk, a quota or the largest file the system holds: DOS
        // reports the bytes that went, a short write, and no error.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
        if (n < 0) return fail(errno);
        done = static_cast<uint16_t>(done + n);
    }
    return DosError::None;
}

DosError svc_delete(const char* name) {
    const RunningFunction running(DosFunction::Delete);
    int err = host_delete(name);
    return err ? fail(err) : DosError::None;
}

DosError svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    if (!usable_handle(handle)) return fail(EBADF);
    // The target is worked out first, so that a refused seek leaves the
    // position where it was; only a move from the current position needs to
    // ask for it (one system call a block is what a scan should cost).
    int64_t target;
    switch (origin) {
        case kSeekStart: target = static_cast<uint32_t>(offset); break;  // DOS: CX:DX unsigned
        case kSeekCurrent: {
            off_t current = lseek(handle, 0, SEEK_CUR);
            if (current < 0) return fail(errno);
            target = static_cast<int64_t>(current) + offset;
            break;
        }
        case kSeekEnd: {
            struct stat st;
            if (fstat(handle, &st) != 0) return fail(errno);
            target = static_cast<int64_t>(st.st_size) + offset;
            break;
        }
        default: return fail_with(DosError::InvalidFunction);
    }
    if (target < 0) return fail(EINVAL);
    if (target > INT32_MAX) return fail_with(kPositionTooLarge);  // the position stays where it was
    if (lseek(handle, static_cast<off_t>(target), SEEK_SET) < 0) return fail(errno);
    position = static_cast<uint32_t>(target);
    return DosError::None;
}

DosError svc_get_attributes(const char* name, uint16_t& attributes) {
    const RunningFunction running(DosFunction::GetAttributes);
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    struct stat st;
    if (lstat(path, &st) != 0) return fail(errno);
    if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) {
        attributes = kAttrArchive;  // a dangling link: a name in the folder, but no file
        return DosError::None;
    }
    attributes = attributes_of(st);
    return DosError::None;
}

// Only a regular file is changed (host_attributes.h), never through a link.
DosError svc_set_attributes(const char* name, uint16_t attributes) {
    const RunningFunction running(DosFunction::SetAttributes);
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    struct stat st;
    if (lstat(path, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(EACCES);
    if (int err = run_file_check(path, -1)) return fail(err);  // the run's own file, or none
    const mode_t mode = st.st_mode & 07777;
    const mode_t wanted = mode_for_attributes(mode, attributes);
    if (wanted != mode && fchmodat(AT_FDCWD, path, wanted, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    return DosError::None;
}

DosError svc_find_first(const char* name, uint16_t attributes) {
    const char* last = last_component(name);
    if (has_wildcards(last)) {
        char folder_name[PATH_MAX];
        size_t length = static_cast<size_t>(last - name);
        if (length >= sizeof folder_name) return fail(ENAMETOOLONG);
        memcpy(folder_name, name, length);
        folder_name[length] = '\0';
        if (length == 0) strcpy(folder_name, ".");
        char folder_path[PATH_MAX];
        if (int err = resolve_dos_name(folder_name, folder_path, sizeof folder_path)) return fail(err);
        struct stat st;
        if (stat(folder_path, &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        if (int err = find_in_folder(folder_path, last, attributes)) return fail(err);
        return DosError::None;
    }

    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) {
        // An ambiguous name is there, only not one file: "not found" would
        // tell the user something that is not so.
        if (err != kAmbiguousName) return fail(err);
        struct stat none = {};
        none.st_mode = S_IFREG | S_IWUSR;
        fill_find_record(last, none, kAttrArchive);
        return DosError::None;
    }
    struct stat st;
    if (stat(path, &st) != 0) return fail(errno);
    if (!search_matches(st, attributes)) return fail(ENOENT);
    fill_find_record(last_component(path), st, attributes_of(st));
    return DosError::None;
}

// The stamp: the modification time (seconds in two words, nanoseconds). What
// else the new QBASIC.EXE carries over is given once it is whole (carry.h).
DosError svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    if (!usable_handle(handle)) return fail(EBADF);
    struct stat st;
    if (fstat(handle, &st) != 0) return fail(errno);
    uint64_t seconds = static_cast<uint64_t>(st.st_mtim.tv_sec);
    stamp.part[0] = static_cast<uint32_t>(seconds);
    stamp.part[1] = static_cast<uint32_t>(seconds >> 32);
    stamp.part[2] = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    return DosError::None;
}

DosError svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    if (!usable_handle(handle)) return fail(EBADF);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time is not DOS's business
    times[1].tv_sec = static_cast<time_t>((static_cast<uint64_t>(stamp.part[1]) << 32) | stamp.part[0]);
    times[1].tv_nsec = static_cast<long>(stamp.part[2]);
    if (futimens(handle, times) != 0) return fail(errno);
    return DosError::None;
}

DosError svc_extended_error() {
    return dos_state().extended;
}

bool svc_critical_take(CriticalRecord& record) {
    DosState& state = dos_state();
    if (!state.critical) return false;
    state.critical = false;
    record = state.record;
    return true;
}
