/*
 * Walks the file's ACL entry by entry and turns the owning group's permissions into mode bits.
 */
#include "platform/posix/owning_group.h"

#include <acl/libacl.h>
#include <sys/acl.h>

bool acl_owning_group_bits(int fd, mode_t& bits) {
    acl_t acl = acl_get_fd(fd);
    if (acl == nullptr) return false;
    bits = 0;
    acl_entry_t entry;
    for (int got = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); got == 1;
         got = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag;
        acl_permset_t permset;
        // Named groups carry the tag ACL_GROUP, so they are skipped; r-x for the owning group
        // gives 050.
        if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP_OBJ) continue;
        if (acl_get_permset(entry, &permset) != 0) break;
        if (acl_get_perm(permset, ACL_READ) == 1) bits |= S_IRGRP;
        if (acl_get_perm(permset, ACL_WRITE) == 1) bits |= S_IWGRP;
        if (acl_get_perm(permset, ACL_EXECUTE) == 1) bits |= S_IXGRP;
    }
    // acl_get_fd allocated this copy, so it must be freed here.
    acl_free(acl);
    return true;
}
