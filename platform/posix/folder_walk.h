// A folder's entries, one by one: the one walk of a folder that the
// look-up's listing and find-first share.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/descriptors.h"

// Hands the name of each entry but "." and ".." of the folder of that name
// in the folder open as in (descriptors.h's open_folder) to visit(folder,
// name), folder being the walked folder's descriptor, until visit says stop
// (false): 0 when the walk reached the folder's end or visit stopped it,
// else the errno of the open or of a read that failed.
template <typename Visit>
int walk_folder(int in, const char* name, Visit visit) {
    const int fd = open_folder(in, name);
    if (fd < 0) return errno;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        close(fd);
        return err;
    }
    int err = 0;
    errno = 0;
    while (const struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (!visit(dirfd(dir), entry->d_name)) break;
        errno = 0;
    }
    if (errno != 0) err = errno;
    closedir(dir);
    return err;
}
