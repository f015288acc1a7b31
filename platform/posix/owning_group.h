// What an ACL grants a file's owning group. With an ACL the mode's group
// bits are its mask, which may be wider than the group's own entry: the
// carry and the folder lock both need what the group really has.
#pragma once

#include <sys/stat.h>

// The owning group's read, write and execute bits (S_IRGRP, S_IWGRP,
// S_IXGRP) in the ACL of the file open as fd: true with them in bits, false
// when no ACL could be read from it.
bool acl_owning_group_bits(int fd, mode_t& bits);
