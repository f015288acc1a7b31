// What tells one file from another, said once: every check of the host's
// whether a name still leads to a file it knows (its working copy, the
// original it copied, the backup whose delete waits, its lock file, a
// standard stream, the folder its listing is of) compares identities here.
//
// A file is its device and inode number, and, where the file system keeps
// one, the time it was made: an inode number freed by a delete may soon be
// another file's. A file that a descriptor of the run holds open cannot be
// freed, so its number cannot be another's; for such a file device and
// inode alone tell, and its birth time is not asked (overlayfs gives a file
// a new one when it copies it up to rename it).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool has_birth = false;
    struct statx_timestamp birth = {};
    // A descriptor of the run holds the file open for as long as this is kept.
    bool held = false;
};

// What statx said of a file, as its identity (held: the run keeps a
// descriptor on it).
FileIdentity identity_of(const struct statx& what, bool held = false);

// Whether found is the file known.
bool same_file(const FileIdentity& known, const FileIdentity& found);

// What statx says of the file a descriptor stands for, its birth time asked
// for as well: 0, or the errno of the look.
int look_at_descriptor(int fd, struct statx& what);

// The identity of what a descriptor stands for: 0, or the errno of the look.
int identity_of_descriptor(int fd, FileIdentity& identity, bool held = false);

// The device statx names, as stat gives it.
dev_t device_of(const struct statx& what);
