// One run at a time in a folder: an exclusive lock on the folder itself, so
// that any name in it, whatever its case, is covered. flock is advisory, but
// every run of this program asks for it.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

int lock_fd = -1;

}  // namespace

void plat_lock_folder() {
    // A folder that may be written but not read (mode 0300) cannot be opened
    // for a lock; neither can one on a file system without locks. The run
    // then goes on as before there were locks.
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        close(fd);
        return;
    }
    lock_fd = fd;
}

void plat_unlock_folder() {
    if (lock_fd < 0) return;
    close(lock_fd);  // closing the last descriptor releases the lock
    lock_fd = -1;
}
