// Deleting and renaming files by DOS name on the host, shared by the DOS
// delete service and the platform's own delete and rename. Each returns 0 or
// an errno value (host_errors.h turns it into DOS terms).
#pragma once

#include <sys/stat.h>

// Read-only as DOS sees a host file: no owner write bit in its mode, and that
// holds whoever runs the program, root included.
inline bool read_only(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
}

// Removes a regular file. A read-only one is refused (EACCES), a directory
// too (EISDIR); anything else that is not a file counts as missing (ENOENT).
// The folder is committed afterwards, as far as it can be.
int host_delete(const char* name);

// Gives a regular file a new name, never replacing an entry of that name
// (EEXIST), whatever its case. Both folders are committed afterwards, as far
// as they can be.
int host_rename(const char* from, const char* to);

// Gives the run's working copy of that name what the copied original
// carries (carry.h), by descriptor; ENOENT when the name no longer holds the
// run's file or the original is no longer the file copied, unchanged.
int host_carry_into(const char* name);

// The same, when the new name is taken by the file that replaced describes
// (a backup whose delete was put off): that file is replaced in the same
// step, so that it goes only when the rename goes through.
int host_rename_over(const char* from, const char* to, const struct stat& replaced);

// Whether a delete of the name may wait for a rename onto it: a regular file
// that the host would delete, not one the run made or asked to make (its
// working copy, or a leftover of that name), and not one that cannot be
// removed at all; st describes it.
bool host_replaceable(const char* name, struct stat& st);

// A delete of the main flow's that waits for a rename onto its name
// (file_ops.cpp) is done now: no rename came. The folder's lock is let go
// only after it.
void host_delete_put_off();

// Commits the folder that holds a resolved path, as far as it can: the
// delete, rename or create before it has happened either way, and a folder
// that cannot be opened (mode 0300) or committed does not undo it.
void host_sync_folder_of(const char* path);
