// The DOS file services on a POSIX host: every svc_* of platform/services.h
// that acts on files, as platform/dos/services.cpp has them on DOS (those
// that are the DOS state alone are both hosts' own, platform/host/
// dos_state.cpp). Each rule they keep is said
// where it is made: what a name stands for (host_entry.h, name_lookup.h),
// what is a file and what read-only means (host_attributes.h), the handles
// (descriptors.h, handles.h), the run's own files (run_files.h), a create,
// delete and rename (host_files.h), find-first (folder_search.h), and the
// errors and device errors (host_errors.h, dos_state.h). Beyond those:
//  - Nothing is read, written or changed through a link; find-first and
//    get-attributes, which only report, tell what a link leads to.
//  - Positions are 32-bit: a seek whose result lies beyond 2^31 - 1 is
//    refused with kPositionTooLarge and leaves the position where it was.
//  - A file that was written is committed (fsync) before it is closed, and
//    a failure to commit it fails the close; the folder is committed after a
//    create or a delete as far as it can be.
// A simulated platform wraps them at link time (tests/sim).

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/dos_error.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_state.h"
#include "platform/host/reasons.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/folder_search.h"
#include "platform/posix/handles.h"
#include "platform/posix/host_attributes.h"
#include "platform/posix/host_entry.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_files.h"
#include "platform/posix/name_lookup.h"
#include "platform/posix/run_files.h"
#include "platform/services.h"

namespace {

// Opens the file found for the run: a handle of 5 or above, through the
// descriptor found (the very file looked at), or the errno of the failure.
int open_found(const HostEntry& entry, int flags, uint16_t& handle) {
    const int fd = entry.reopen(flags);
    if (fd < 0) return errno;
    return take_handle(fd, handle);
}

}  // namespace

DosError svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    RunningFunction running(DosFunction::Create, name);
    HostEntry entry;
    if (int err = entry.look_up(name)) return answer_for_errno(err);
    running.found_as(entry.path());
    run_file_create_asked(entry.path());
    const bool read_only_wanted = (attributes & kAttrReadOnly) != 0;

    // A file of that name is replaced, never emptied in place: it may be a
    // hard link of QBASIC.EXE (a rename that fell back to link and unlink
    // and was cut between them) or of a file outside the folder. Only a
    // writable regular file goes; a link, directory, FIFO or device of that
    // name is refused like a read-only file, as DOS refuses a read-only one.
    if (entry.exists()) {
        if (!entry.is_regular()) return answer_for_errno(EACCES, entry.is_link() ? Reason::kLink : Reason::kNotAFile);
        if (entry.is_read_only()) return answer_for_errno(EACCES);
        if (unlinkat(entry.folder(), entry.name(), 0) != 0) return answer_for_errno(errno);
        run_file_link_removed(entry.fd());
    }
    // Private, whatever the umask: nobody else may open a file that is still
    // being written. The main flow's copy gets the original's mode once it is
    // whole (plat_finish_copy). O_EXCL: a new file, never one that took the
    // name meanwhile, nor a link (which O_EXCL never follows).
    const mode_t mode = read_only_wanted ? 0400 : 0600;
    const int fd = moved_above_dos_handles(
        openat(entry.folder(), entry.name(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (fd < 0) return answer_for_errno(errno);
    // An ordinary file is one its owner may write, whatever the umask.
    struct stat st;
    if (fstat(fd, &st) == 0 && (st.st_mode & 0777) != mode) fchmod(fd, mode);
    if (int err = run_file_created(entry.path(), fd)) {
        // Not held, so not the run's to keep: the file made a moment ago goes.
        (void)unlinkat(entry.folder(), entry.name(), 0);
        close(fd);
        return answer_for_errno(err);
    }
    note_entry_named(entry.folder(), entry.name());
    commit_folder(entry.folder());
    if (int err = take_handle(fd, handle)) return answer_for_errno(err);
    mark_written(handle);
    return DosError::None;
}

DosError svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    RunningFunction running(DosFunction::Open, name);
    int flags;
    switch (mode & 7) {
        case 0: flags = O_RDONLY; break;
        case 1: flags = O_WRONLY; break;
        case 2: flags = O_RDWR; break;
        default: return answer_with_dos_code(DosError::InvalidAccessCode);
    }
    HostEntry entry;
    if (int err = entry.look_up(name)) return answer_for_errno(err);
    running.found_as(entry.path());
    if (!entry.exists()) return answer_for_errno(ENOENT);
    if (entry.is_link()) {
        // Refused as what it leads to would be, were it a file: never opened.
        struct stat st;
        const bool file_or_folder = entry.target_stat(st) && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
        return answer_for_errno(file_or_folder ? EACCES : ENOENT, Reason::kLink);
    }
    if (entry.is_directory()) return answer_for_errno(EACCES, Reason::kNotAFile);
    // A name of the run's own must still hold the file it made there.
    if (int err = run_file_check(entry)) return answer_for_errno(err, Reason::kNotTheRunsOwn);
    if (flags != O_RDONLY && entry.is_regular() && entry.is_read_only()) return answer_for_errno(EACCES);
    // Only a regular file is reopened; a FIFO, socket or device is not there.
    if (!entry.is_regular()) return answer_for_errno(ENOENT, Reason::kNotAFile);
    if (int err = open_found(entry, flags, handle)) return answer_for_errno(err);
    // A file read that the run did not make is the original it copies, held
    // from now on; one that cannot be held is not opened.
    if (flags == O_RDONLY && !run_file_is_created(entry.path())) {
        if (int err = run_file_source_opened(entry, handle)) {
            forget_handle(handle);
            close(handle);
            return answer_for_errno(err);
        }
    }
    return DosError::None;
}

DosError svc_close(uint16_t handle) {
    const RunningFunction running(DosFunction::Other, handle);
    if (!own_handle(handle)) return answer_for_errno(EBADF);
    // A failure to commit a file that was written fails its close.
    int err = was_written(handle) ? commit(handle) : 0;
    forget_handle(handle);
    if (close(handle) != 0 && err == 0 && errno != EINTR) err = errno;
    return err ? answer_for_errno(err) : DosError::None;
}

DosError svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    const RunningFunction running(DosFunction::Other, handle);
    done = 0;
    if (!usable_handle(handle)) return answer_for_errno(EBADF);
    unsigned char* at = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = read(handle, at + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return answer_for_errno(errno);
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return DosError::None;
}

DosError svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    const RunningFunction running(DosFunction::Other, handle);
    done = 0;
    if (!usable_handle(handle)) return answer_for_errno(EBADF);
    mark_written(handle);
    if (count == 0) {
        // DOS cuts the file at its position on a write of nothing.
        if (!own_handle(handle)) return DosError::None;
        off_t at = lseek(handle, 0, SEEK_CUR);
        if (at < 0 || ftruncate(handle, at) != 0) return answer_for_errno(errno);
        return DosError::None;
    }
    const unsigned char* from = static_cast<const unsigned char*>(data);
    while (done < count) {
        ssize_t n = write(handle, from + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A full disk, a quota or the largest file the system holds: DOS
        // reports the bytes that went, a short write, and no error.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
            note_reason_of_handle(handle, errno);
            break;
        }
        if (n < 0) return answer_for_errno(errno);
        done = static_cast<uint16_t>(done + n);
    }
    return DosError::None;
}

DosError svc_delete(const char* name) {
    const RunningFunction running(DosFunction::Delete, name);
    int err = host_delete(name);
    return err ? answer_for_errno(err) : DosError::None;
}

DosError svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    if (!usable_handle(handle)) return answer_for_errno(EBADF);
    // The target is worked out first, so that a refused seek leaves the
    // position where it was; only a move from the current position needs to
    // ask for it (one system call a block is what a scan should cost).
    int64_t target;
    switch (origin) {
        case kSeekStart: target = static_cast<uint32_t>(offset); break;  // DOS: CX:DX unsigned
        case kSeekCurrent: {
            off_t current = lseek(handle, 0, SEEK_CUR);
            if (current < 0) return answer_for_errno(errno);
            target = static_cast<int64_t>(current) + offset;
            break;
        }
        case kSeekEnd: {
            struct stat st;
            if (fstat(handle, &st) != 0) return answer_for_errno(errno);
            target = static_cast<int64_t>(st.st_size) + offset;
            break;
        }
        default: return answer_with_dos_code(DosError::InvalidFunction);
    }
    if (target < 0) return answer_for_errno(EINVAL);
    if (target > INT32_MAX) return answer_with_dos_code(kPositionTooLarge);  // the position stays where it was
    if (lseek(handle, static_cast<off_t>(target), SEEK_SET) < 0) return answer_for_errno(errno);
    position = static_cast<uint32_t>(target);
    return DosError::None;
}

DosError svc_get_attributes(const char* name, uint16_t& attributes) {
    const RunningFunction running(DosFunction::GetAttributes, name);
    HostEntry entry;
    if (int err = entry.look_up(name)) return answer_for_errno(err);
    if (!entry.exists()) return answer_for_errno(ENOENT);
    struct stat st;
    if (!entry.target_stat(st)) {
        attributes = kAttrArchive;  // a dangling link: a name in the folder, but no file
        return DosError::None;
    }
    attributes = attributes_of(st);
    return DosError::None;
}

// Only a regular file that this run created is changed (host_attributes.h),
// never through a link: the mode is read from the file found, and changed on
// it. A file the run did not make keeps its mode: whoever may write the folder
// can give any file one of the run's names, and the run would change it for
// them (a root run would make another user's read-only file writable).
DosError svc_set_attributes(const char* name, uint16_t attributes) {
    RunningFunction running(DosFunction::SetAttributes, name);
    HostEntry entry;
    if (int err = entry.look_up(name)) return answer_for_errno(err);
    running.found_as(entry.path());
    if (!entry.exists()) return answer_for_errno(ENOENT);
    if (!entry.is_regular() || !run_file_is_created(entry.path())) return answer_for_errno(EACCES);
    if (int err = run_file_check(entry)) return answer_for_errno(err);
    const mode_t mode = entry.found().stx_mode & 07777;
    const mode_t wanted = mode_for_attributes(mode, attributes);
    if (wanted != mode) {
        if (int err = chmod_found(entry.fd(), wanted)) return answer_for_errno(err);
    }
    return DosError::None;
}

DosError svc_find_first(const char* name, uint16_t attributes) {
    const char* last = last_component(name);
    if (has_wildcards(last)) {
        char folder_name[PATH_MAX];
        size_t length = static_cast<size_t>(last - name);
        if (length >= sizeof folder_name) return answer_for_errno(ENAMETOOLONG);
        memcpy(folder_name, name, length);
        folder_name[length] = '\0';
        if (length == 0) strcpy(folder_name, ".");
        HostEntry folder;
        if (int err = folder.look_up(folder_name)) return answer_for_errno(err);
        struct stat st;
        if (!folder.exists() || !folder.target_stat(st) || !S_ISDIR(st.st_mode)) return answer_for_errno(ENOTDIR);
        if (int err = find_in_folder(folder.folder(), folder.name(), last, attributes)) return answer_for_errno(err);
        return DosError::None;
    }

    // Found is found, once or twice: an entry spelled as asked needs no
    // listing of the folder.
    HostEntry entry;
    if (int err = entry.look_up(name, true)) {
        // An ambiguous name, there but not one file, or a folder on the way
        // that refused the look, behind which the name may well be: "not
        // found" would tell the user what may not be so.
        if (err != ENOTUNIQ && err != EACCES) return answer_for_errno(err);
        struct stat none = {};
        none.st_mode = S_IFREG | S_IWUSR;
        fill_find_record(last, none, kAttrArchive);
        return DosError::None;
    }
    struct stat st;
    if (!entry.exists() || !entry.target_stat(st)) return answer_for_errno(ENOENT);
    if (!search_matches(st, attributes)) return answer_for_errno(ENOENT);
    fill_find_record(entry.name(), st, attributes_of(st));
    return DosError::None;
}

// The stamp: the modification time (seconds in two words, nanoseconds). What
// else the new QBASIC.EXE carries over is given once it is whole (carry.h).
DosError svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    if (!usable_handle(handle)) return answer_for_errno(EBADF);
    struct stat st;
    if (fstat(handle, &st) != 0) return answer_for_errno(errno);
    uint64_t seconds = static_cast<uint64_t>(st.st_mtim.tv_sec);
    stamp.part[0] = static_cast<uint32_t>(seconds);
    stamp.part[1] = static_cast<uint32_t>(seconds >> 32);
    stamp.part[2] = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    return DosError::None;
}

DosError svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    if (!usable_handle(handle)) return answer_for_errno(EBADF);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time is not DOS's business
    times[1].tv_sec = static_cast<time_t>((static_cast<uint64_t>(stamp.part[1]) << 32) | stamp.part[0]);
    times[1].tv_nsec = static_cast<long>(stamp.part[2]);
    if (futimens(handle, times) != 0) return answer_for_errno(errno);
    return DosError::None;
}
