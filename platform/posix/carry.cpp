#include "platform/posix/carry.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

#include "platform/posix/owning_group.h"

namespace {

// The refusals that mean a thing cannot be carried, as opposed to a carry
// that failed (a device error, a full disk): the file system does not take
// it, the runner may not set it, or it is not valid there.
bool cannot_be_carried(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EPERM || err == EACCES || err == EINVAL;
}

// The group class bits an ACL really grants its owning group (none where no
// ACL can be read).
mode_t owning_group_bits(int fd) {
    mode_t bits = 0;
    return acl_owning_group_bits(fd, bits) ? bits : 0;
}

// An ACL of the mode alone, what a file without one has: a copy that
// inherited the folder's default ACL, which the original never had, loses it.
int minimal_acl(int fd, mode_t mode) {
    if (acl_extended_fd(fd) != 1) return 0;
    acl_t acl = acl_from_mode(mode);
    if (acl == nullptr) return errno;
    const int err = acl_set_fd(fd, acl) == 0 ? 0 : errno;
    acl_free(acl);
    return err;
}

// File capabilities give a program privileges as a set-user-ID bit does,
// and neither is carried to a new file.
bool never_carried(const char* name) {
    return strcmp(name, "security.capability") == 0;
}

// The extended attributes beside the ACLs, one by one: what /etc/xattr.conf
// skips is left out (libattr's attr_copy_check_permissions, as attr_copy_fd
// does), and so is one the runner may not set (trusted.*, security.*
// without privileges). 0 or the errno of a failure otherwise.
int copy_attributes(int from, int to) {
    static char names[XATTR_LIST_MAX];
    static char value[XATTR_SIZE_MAX];
    const ssize_t listed = flistxattr(from, names, sizeof names);
    if (listed < 0) return cannot_be_carried(errno) ? 0 : errno;
    for (const char* name = names; name < names + listed; name += strlen(name) + 1) {
        if (never_carried(name) || attr_copy_check_permissions(name, nullptr) == 0) continue;
        const ssize_t size = fgetxattr(from, name, value, sizeof value);
        if (size < 0) {
            if (errno == ENODATA || cannot_be_carried(errno)) continue;  // gone meanwhile, or not to be read
            return errno;
        }
        if (fsetxattr(to, name, value, static_cast<size_t>(size), 0) != 0 && !cannot_be_carried(errno)) return errno;
    }
    return 0;
}

}  // namespace

// The owner first (only root may give a file away; it clears set-id bits and
// capabilities), the group wherever the runner may (an owner in the group, in
// a setgid folder too), then the source's permission bits, with the owner's
// write bit: the copy stays an ordinary file. Nothing is widened: group bits
// go only to the source's own group, and an ACL that cannot be carried leaves
// the group what the ACL gave it, not its mask.
int carry_over(int from, int to) {
    struct stat source;
    if (fstat(from, &source) != 0) return errno;
    const bool root = geteuid() == 0;
    if (fchown(to, root ? source.st_uid : static_cast<uid_t>(-1), source.st_gid) != 0) {
        // Only a group that the runner is not in cannot be given.
        if (root || errno != EPERM) return errno;
    }
    mode_t mode = source.st_mode & 0777;
    const bool has_acl = acl_extended_fd(from) == 1;
    if (has_acl && perm_copy_fd("", from, "", to, nullptr) != 0) {
        if (!cannot_be_carried(errno)) return errno;
        mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | (mode & owning_group_bits(from));
    }
    struct stat copy;
    if (fstat(to, &copy) != 0) return errno;
    if (copy.st_gid != source.st_gid) mode &= ~static_cast<mode_t>(S_IRWXG);
    mode |= S_IWUSR;
    if (!has_acl) {
        if (int err = minimal_acl(to, mode)) return err;
    }
    if (fchmod(to, mode) != 0) return errno;
    return copy_attributes(from, to);
}
