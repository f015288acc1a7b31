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

// Commits the folder that holds a resolved path, as far as it can: the
// delete, rename or create before it has happened either way, and a folder
// that cannot be opened (mode 0300) or committed does not undo it.
void host_sync_folder_of(const char* path);
