/*
 * Builds file identities from what statx reports and compares them. A descriptor is looked at, the
 * answer is reduced to an identity, and two identities are then matched. Nothing is kept between
 * calls.
 */
#include "platform/posix/file_identity.h"

#include <errno.h>
#include <sys/sysmacros.h>

namespace {

bool same_time(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileIdentity identity_of(const struct statx& what, bool held) {
    FileIdentity identity;
    identity.device = device_of(what);
    identity.inode = what.stx_ino;
    // The mask tells whether a birth time was really supplied; without that bit the copied value
    // must not be compared.
    identity.has_birth = (what.stx_mask & STATX_BTIME) != 0;
    identity.birth = what.stx_btime;
    identity.held = held;
    return identity;
}

bool same_file(const FileIdentity& known, const FileIdentity& found) {
    if (known.device != found.device || known.inode != found.inode) return false;
    // Only the known side's held flag counts. A birth time missing on either side leaves device
    // and inode to decide.
    if (known.held || !known.has_birth || !found.has_birth) return true;
    return same_time(known.birth, found.birth);
}

int look_at_descriptor(int fd, struct statx& what) {
    return statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &what) == 0 ? 0 : errno;
}

int identity_of_descriptor(int fd, FileIdentity& identity, bool held) {
    struct statx what;
    if (int err = look_at_descriptor(fd, what)) return err;
    identity = identity_of(what, held);
    return 0;
}

dev_t device_of(const struct statx& what) {
    return makedev(what.stx_dev_major, what.stx_dev_minor);
}
