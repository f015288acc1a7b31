// A DOS name looked up once. The name resolves, component by component and
// without regard to case, to the one folder entry it stands for (dos_names.h);
// the folder is then held open, and the entry itself is opened without
// following a link and without blocking (O_PATH | O_NOFOLLOW: a FIFO, a
// device or a link is found, never opened), with what statx said of it.
//
// Between a look at a name and an act on the same name, whoever may write
// the folder can change what the name means; a descriptor does not change.
// So every service acts on what it found here, never on the name again:
// through the descriptor (fstat, a reopen through /proc/self/fd, a change
// of mode), or, for what only a name can do (delete, rename, create), by this
// folder and the entry's name in it, checking what came of it afterwards.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include "platform/posix/file_identity.h"
#include "platform/posix/host_attributes.h"

class HostEntry {
public:
    HostEntry() = default;
    ~HostEntry();
    HostEntry(const HostEntry&) = delete;
    HostEntry& operator=(const HostEntry&) = delete;

    // Looks the DOS name up (which entry it stands for: name_lookup.h): 0
    // whether or not an entry of that name is there;
    // else ENOENT (an empty name), ENOTDIR (a folder on the way is missing),
    // ENAMETOOLONG, ENOTUNIQ (the name could be two entries, which the
    // services refuse as access denied), EACCES (a folder refused the look),
    // or the errno of a look that failed otherwise (EIO).
    // exact_first: an entry spelled as asked is taken as it is, without
    // asking the folder for others that differ only in case (a name that is
    // there, once or twice, is there).
    int look_up(const char* dos_name, bool exact_first = false);

    // Looks at the entry of exactly that name in a folder another look-up
    // found (folder stays the other's), under that host path: 0, or the
    // errno of a look that failed otherwise than finding nothing.
    int look_at(int folder, const char* name, const char* path);

    bool exists() const { return fd_ >= 0; }
    bool is_regular() const { return exists() && S_ISREG(found_.stx_mode); }
    bool is_link() const { return exists() && S_ISLNK(found_.stx_mode); }
    bool is_directory() const { return exists() && S_ISDIR(found_.stx_mode); }
    bool is_read_only() const { return read_only(found_.stx_mode); }

    int fd() const { return fd_; }              // the entry, opened with O_PATH; -1 when there is none
    int folder() const { return folder_; }      // the folder that holds it (AT_FDCWD: the current one)
    const char* name() const { return name_; }  // its name there, or the name asked for when none has it
    const char* path() const { return path_; }  // the host path, as the run's records know it
    const struct statx& found() const { return found_; }
    // Who the entry is, as found (file_identity.h).
    FileIdentity identity() const { return identity_of(found_); }
    // Whether the entry is that file.
    bool is(const FileIdentity& file) const { return exists() && same_file(file, identity()); }
    // What stat says of the file it stands for (st_mode, st_size, st_mtim,
    // ...), as a report tells it: a link is what it leads to, looked at but
    // never opened; false for a dangling link.
    bool target_stat(struct stat& st) const;

    // The file found, opened for reading or writing (flags as for open)
    // through its descriptor, at 5 or above: -1 (errno) when it is not a
    // regular file or cannot be opened.
    int reopen(int flags) const;

private:
    int open_entry();
    struct stat as_stat() const;

    bool own_folder_ = true;  // the folder is this one's to close
    int folder_ = AT_FDCWD;
    int fd_ = -1;
    char name_[256] = "";
    char path_[PATH_MAX] = "";
    struct statx found_ = {};
};
