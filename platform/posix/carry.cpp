#include "platform/posix/carry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

namespace {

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

// An ACL of the mode alone: what a file without one has. A copy may have
// inherited the folder's default ACL, which the original never had.
void minimal_acl(int fd, mode_t mode) {
    acl_t acl = acl_from_mode(mode);
    if (acl == nullptr) return;
    (void)acl_set_fd(fd, acl);
    acl_free(acl);
}

}  // namespace

// The owner first (only root may give a file away; it clears set-id bits),
// the group wherever the runner may (an owner in the group, in a setgid
// folder too), then the source's permission bits, with the owner's write
// bit: the copy stays an ordinary file. Nothing is widened: group bits go
// only to the source's own group, and an ACL that cannot be carried leaves
// the group what the ACL gave it, not its mask.
void carry_over(int from, int to) {
    struct stat source;
    if (fstat(from, &source) != 0) return;
    const uid_t owner = geteuid() == 0 ? source.st_uid : static_cast<uid_t>(-1);
    (void)fchown(to, owner, source.st_gid);
    mode_t mode = source.st_mode & 0777;
    const bool has_acl = acl_extended_fd(from) == 1;
    if (has_acl && perm_copy_fd("", from, "", to, nullptr) != 0) {
        mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | (mode & owning_group_bits(from));
    }
    struct stat copy;
    if (fstat(to, &copy) != 0 || copy.st_gid != source.st_gid) mode &= ~static_cast<mode_t>(S_IRWXG);
    mode |= S_IWUSR;
    if (!has_acl) minimal_acl(to, mode);
    (void)fchmod(to, mode);
    // Extended attributes beside the ACLs; a name the runner may not set
    // (trusted.*, security.* without privileges) is left out.
    (void)attr_copy_fd("", from, "", to, nullptr, nullptr);
}
