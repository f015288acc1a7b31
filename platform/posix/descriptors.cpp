#include "platform/posix/descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/services.h"

int open_folder(int in, const char* name) {
    return moved_above_dos_handles(openat(in, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void proc_path(int fd, char (&path)[32]) {
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
}

bool open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one.
        const int null = open("/dev/null", O_RDWR | O_NOCTTY);
        // Going upwards, every lower number is already open, so open must return fd itself; any
        // other result means the gap was not filled.
        if (null != fd) {
            if (null >= 0) close(null);
            return false;
        }
    }
    return true;
}

bool have_run_descriptors() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;  // nothing to go by: the run tries
    // Each one open below the numbers the run would use pushes them up by one.
    rlim_t needed = kRunDescriptors;
    for (rlim_t fd = STDERR_FILENO + 1; fd < needed; ++fd) {
        if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++needed;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) return false;
    limit.rlim_cur = needed;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

int moved_above_dos_handles(int fd) {
    if (fd < 0 || fd >= static_cast<int>(kDosStandardHandles)) return fd;
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(kDosStandardHandles));
    const int err = errno;
    close(fd);
    errno = err;
    return high;
}

int reopen_found(int path_fd, int flags) {
    char path[32];
    proc_path(path_fd, path);
    return moved_above_dos_handles(open(path, flags | O_CLOEXEC | O_NOCTTY));
}

int chmod_found(int path_fd, unsigned mode) {
    char path[32];
    proc_path(path_fd, path);
    // Goes by path because fchmod refuses an O_PATH descriptor.
    return chmod(path, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int commit(int fd) {
    while (fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL || errno == EROFS ? 0 : errno;
    }
    return 0;
}

void commit_folder(int folder) {
    const int fd = open_folder(folder);
    if (fd < 0) return;
    (void)commit(fd);
    close(fd);
}

void write_whole(int fd, const void* data, size_t count) {
    const char* from = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = write(fd, from, count);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 ends the loop too, which would otherwise spin without progress.
        if (n <= 0) return;
        from += n;
        count -= static_cast<size_t>(n);
    }
}
