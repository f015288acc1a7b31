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

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

#include "core/dos_error.h"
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

    // A file of that name is replaced, never emptied in place: it may be a
    // hard link of QBASIC.EXE (a rename that fell back to link and unlink
    // and was cut between them) or of a file outside the folder. Only a
    // writable regular file goes; a link, directory, FIFO or device of that
    // name is refused like a read-only file, as DOS refuses a read-only one.
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode) || read_only(st)) return fail(EACCES);
        if (unlink(path) != 0) return fail(errno);
    }
    // Private until the caller widens it (the stamp): nobody else may open a
    // file that is still being written, whatever the umask.
    const mode_t mode = read_only_wanted ? 0400 : 0600;
    if (int err = open_regular(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode, handle)) return fail(err);
    // An ordinary file is one its owner may write, whatever the umask.
    if (fstat(handle, &st) == 0 && (st.st_mode & 0777) != mode) fchmod(handle, mode);
    host_sync_folder_of(path);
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

namespace {

// The file a stamp was last read from, so that setting it can carry what
// does not fit a stamp: extended attributes and ACLs, read from the source
// while it is still open (a copy sets the stamp before it closes its source).
struct StampSource {
    int handle;
    dev_t device;
    ino_t inode;
};
StampSource stamp_source = {-1, 0, 0};

// The stamp's source, when the handle it was read from still holds it.
int open_stamp_source() {
    if (stamp_source.handle < 0 || !usable_handle(static_cast<uint16_t>(stamp_source.handle))) return -1;
    struct stat st;
    if (fstat(stamp_source.handle, &st) != 0) return -1;
    if (st.st_dev != stamp_source.device || st.st_ino != stamp_source.inode) return -1;
    return stamp_source.handle;
}

// The group class bits an ACL really grants its owning group: with an ACL
// the mode's group bits are its mask, which may be wider.
mode_t owning_group_bits(int fd) {
    acl_t acl = acl_get_fd(fd);
    if (acl == nullptr) return 0;
    mode_t bits = 0;
    acl_entry_t entry;
    for (int got = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); got == 1;
         got = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag;
        acl_permset_t permset;
        if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP_OBJ) continue;
        if (acl_get_permset(entry, &permset) != 0) break;
        if (acl_get_perm(permset, ACL_READ) == 1) bits |= S_IRGRP;
        if (acl_get_perm(permset, ACL_WRITE) == 1) bits |= S_IWGRP;
        if (acl_get_perm(permset, ACL_EXECUTE) == 1) bits |= S_IXGRP;
    }
    acl_free(acl);
    return bits;
}

}  // namespace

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
    stamp_source = {static_cast<int>(handle), st.st_dev, st.st_ino};
    return 0;
}

DosCode svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    if (!usable_handle(handle)) return fail(EBADF);
    // The owner first (only root may give a file away; it clears set-id
    // bits), the group wherever the runner may (an owner in the group, in a
    // setgid folder too), then the source's permission bits, with the
    // owner's write bit: the copy stays an ordinary file, and the patch must
    // be able to write it. Nothing is widened: group bits go only to the
    // source's own group, and an ACL that cannot be carried leaves the group
    // what the ACL gave it, not its mask.
    if (own_handle(handle)) {
        const uid_t owner = geteuid() == 0 ? static_cast<uid_t>(stamp.part[4]) : static_cast<uid_t>(-1);
        const gid_t group = static_cast<gid_t>(stamp.part[5]);
        (void)fchown(handle, owner, group);
        mode_t mode = static_cast<mode_t>(stamp.part[3] & 0777);
        const int source = open_stamp_source();
        if (source >= 0 && acl_extended_fd(source) == 1 && perm_copy_fd("", source, "", handle, nullptr) != 0) {
            mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | (mode & owning_group_bits(source));
        }
        struct stat st;
        if (fstat(handle, &st) != 0 || st.st_gid != group) mode &= ~static_cast<mode_t>(S_IRWXG);
        (void)fchmod(handle, mode | S_IWUSR);
        // Extended attributes beside the ACLs; a name the runner may not set
        // (trusted.*, security.* without privileges) is left out.
        if (source >= 0) (void)attr_copy_fd("", source, "", handle, nullptr, nullptr);
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time is not DOS's business
    times[1].tv_sec = static_cast<time_t>((static_cast<uint64_t>(stamp.part[1]) << 32) | stamp.part[0]);
    times[1].tv_nsec = static_cast<long>(stamp.part[2]);
    if (futimens(handle, times) != 0) return fail(errno);
    return 0;
}
