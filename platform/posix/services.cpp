// The DOS file services on the host that work on files and handles
// (contract: services.h).
#include "platform/posix/services.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/dos_state.h"
#include "platform/posix/handles.h"
#include "platform/posix/host_files.h"

namespace {

// What stat says of a resolved name, links followed; a dangling link is
// missing as a file.
int stat_file(const char* path, struct stat& st) {
    if (stat(path, &st) == 0) return 0;
    return errno;
}

}  // namespace

DosCode svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    const bool read_only_wanted = (attributes & kAttrReadOnly) != 0;

    struct stat st;
    if (lstat(path, &st) != 0) {
        if (int err = open_regular(path, O_RDWR | O_CREAT | O_EXCL, read_only_wanted ? 0444 : 0666, handle)) {
            return fail(err);
        }
        // An ordinary file is one its owner may write, whatever the umask.
        if (!read_only_wanted && fstat(handle, &st) == 0 && read_only(st))
            fchmod(handle, (st.st_mode & 0777) | S_IWUSR);
        host_sync_folder_of(path);
    } else {
        // Only a writable regular file may be emptied, and never through a
        // link: a link, directory, FIFO or device of that name is refused
        // like a read-only file, so a create cannot write outside the folder.
        if (!S_ISREG(st.st_mode) || read_only(st)) return fail(EACCES);
        if (int err = open_regular(path, O_RDWR | O_TRUNC | O_NOFOLLOW, 0, handle)) return fail(err);
        if (read_only_wanted) fchmod(handle, st.st_mode & 07555);
    }
    mark_written(handle);
    return 0;
}

DosCode svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    const FailCode on_fail(code_of(DosError::PathNotFound));
    int flags;
    switch (mode & 7) {
        case 0: flags = O_RDONLY; break;
        case 1: flags = O_WRONLY; break;
        case 2: flags = O_RDWR; break;
        default: return fail_with(code_of(DosError::InvalidAccessCode));
    }
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    struct stat st;
    if (int err = stat_file(path, st)) return fail(err);
    if (S_ISDIR(st.st_mode)) return fail(EACCES);
    if (!S_ISREG(st.st_mode)) return fail(ENOENT);
    if (flags != O_RDONLY && read_only(st)) return fail(EACCES);
    if (int err = open_regular(path, flags, 0, handle)) return fail(err);
    return 0;
}

DosCode svc_close(uint16_t handle) {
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
    return err ? fail(err) : 0;
}

DosCode svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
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
    return 0;
}

DosCode svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    done = 0;
    if (!usable_handle(handle)) return fail(EBADF);
    mark_written(handle);
    if (count == 0) {
        // DOS cuts the file at its position on a write of nothing.
        if (!own_handle(handle)) return 0;
        off_t at = lseek(handle, 0, SEEK_CUR);
        if (at < 0 || ftruncate(handle, at) != 0) return fail(errno);
        return 0;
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
    return 0;
}

DosCode svc_delete(const char* name) {
    const FailCode on_fail(code_of(DosError::FileNotFound));
    int err = host_delete(name);
    return err ? fail(err) : 0;
}

DosCode svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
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
        default: return fail_with(code_of(DosError::InvalidFunction));
    }
    if (target < 0) return fail(EINVAL);
    if (target > INT32_MAX) return fail(EOVERFLOW);  // the position stays where it was
    if (lseek(handle, static_cast<off_t>(target), SEEK_SET) < 0) return fail(errno);
    position = static_cast<uint32_t>(target);
    return 0;
}

// The stamp: the modification time (seconds in two words, nanoseconds), the
// permission bits and the owner, so that the copy looks like its source.
DosCode svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    if (!usable_handle(handle)) return fail(EBADF);
    struct stat st;
    if (fstat(handle, &st) != 0) return fail(errno);
    uint64_t seconds = static_cast<uint64_t>(st.st_mtim.tv_sec);
    stamp.part[0] = static_cast<uint32_t>(seconds);
    stamp.part[1] = static_cast<uint32_t>(seconds >> 32);
    stamp.part[2] = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    stamp.part[3] = static_cast<uint32_t>(st.st_mode & 0777);
    stamp.part[4] = static_cast<uint32_t>(st.st_uid);
    stamp.part[5] = static_cast<uint32_t>(st.st_gid);
    return 0;
}

DosCode svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    if (!usable_handle(handle)) return fail(EBADF);
    // The owner first (only root may give a file away; it clears set-id
    // bits), then the source's permission bits, with the owner's write bit:
    // the copy stays an ordinary file, and the patch must be able to write it.
    if (own_handle(handle)) {
        if (geteuid() == 0) {
            (void)fchown(handle, static_cast<uid_t>(stamp.part[4]), static_cast<gid_t>(stamp.part[5]));
        }
        (void)fchmod(handle, static_cast<mode_t>(stamp.part[3] & 0777) | S_IWUSR);
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time is not DOS's business
    times[1].tv_sec = static_cast<time_t>((static_cast<uint64_t>(stamp.part[1]) << 32) | stamp.part[0]);
    times[1].tv_nsec = static_cast<long>(stamp.part[2]);
    if (futimens(handle, times) != 0) return fail(errno);
    return 0;
}
