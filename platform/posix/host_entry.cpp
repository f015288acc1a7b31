#include "platform/posix/host_entry.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/dos_names.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/name_lookup.h"

namespace {

bool is_dot(const char* component) {
    return strcmp(component, ".") == 0 || strcmp(component, "..") == 0;
}

bool append(char* path, size_t size, const char* component) {
    const size_t used = strlen(path);
    const bool slash = used > 0 && path[used - 1] != '/';
    if (used + slash + strlen(component) + 1 > size) return false;
    if (slash) path[used] = '/';
    strcpy(path + used + slash, component);
    return true;
}

}  // namespace

HostEntry::~HostEntry() {
    if (fd_ >= 0) close(fd_);
    if (own_folder_ && folder_ != AT_FDCWD) close(folder_);
}

int HostEntry::look_up(const char* dos_name, bool exact_first) {
    const char* p = dos_name;
    if (is_separator(*p)) {
        folder_ = moved_above_dos_handles(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder_ < 0) {
            folder_ = AT_FDCWD;
            return errno;
        }
        strcpy(path_, "/");
        while (is_separator(*p)) ++p;
        if (*p == '\0') {
            strcpy(name_, ".");
        }
    } else if (*p == '\0') {
        return ENOENT;
    }
    while (*p != '\0') {
        const char* end = p;
        while (*end != '\0' && !is_separator(*end)) ++end;
        const size_t length = static_cast<size_t>(end - p);
        const char* next = end;
        while (is_separator(*next)) ++next;
        const bool last = *next == '\0';
        char component[256];
        if (length >= sizeof component) return ENAMETOOLONG;
        memcpy(component, p, length);
        component[length] = '\0';
        p = next;

        char spelled[256];
        bool absent = false;
        if (is_dot(component)) {
            strcpy(spelled, component);
        } else if (int err = spelling_in_folder(folder_, component, !last, exact_first && last, spelled, absent)) {
            return err;
        }
        if (!append(path_, sizeof path_, spelled)) return ENAMETOOLONG;
        if (last) {
            strcpy(name_, spelled);
            if (absent) return 0;  // a look of that spelling could find what has gone
            break;
        }
        if (absent) return ENOTDIR;
        // A folder on the way may be a link to one, as a DOS path's folder is
        // just a folder.
        const int inner = moved_above_dos_handles(openat(folder_, spelled, O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (inner < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? ENOTDIR : errno;
        if (folder_ != AT_FDCWD) close(folder_);
        folder_ = inner;
    }
    return open_entry();
}

int HostEntry::look_at(int folder, const char* name, const char* path) {
    if (strlen(name) >= sizeof name_ || strlen(path) >= sizeof path_) return ENAMETOOLONG;
    own_folder_ = false;
    folder_ = folder;
    strcpy(name_, name);
    strcpy(path_, path);
    return open_entry();
}

int HostEntry::open_entry() {
    fd_ = moved_above_dos_handles(openat(folder_, name_, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (fd_ < 0) return errno == ENOENT ? 0 : errno;
    if (int err = look_at_descriptor(fd_, found_)) {
        close(fd_);
        fd_ = -1;
        return err;
    }
    return 0;
}

struct stat HostEntry::as_stat() const {
    struct stat st = {};
    st.st_mode = found_.stx_mode;
    st.st_nlink = found_.stx_nlink;
    st.st_uid = found_.stx_uid;
    st.st_gid = found_.stx_gid;
    st.st_size = static_cast<off_t>(found_.stx_size);
    st.st_ino = found_.stx_ino;
    st.st_dev = device_of(found_);
    st.st_mtim = {static_cast<time_t>(found_.stx_mtime.tv_sec), static_cast<long>(found_.stx_mtime.tv_nsec)};
    st.st_ctim = {static_cast<time_t>(found_.stx_ctime.tv_sec), static_cast<long>(found_.stx_ctime.tv_nsec)};
    st.st_atim = {static_cast<time_t>(found_.stx_atime.tv_sec), static_cast<long>(found_.stx_atime.tv_nsec)};
    return st;
}

bool HostEntry::target_stat(struct stat& st) const {
    st = as_stat();
    return !is_link() || fstatat(folder_, name_, &st, 0) == 0;
}

int HostEntry::reopen(int flags) const {
    if (!is_regular()) {
        errno = is_directory() ? EISDIR : ENOENT;
        return -1;
    }
    return reopen_found(fd_, flags);
}
