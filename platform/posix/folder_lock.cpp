// One run at a time in a folder: an exclusive lock on the folder itself, so
// that any name in it, whatever its case, is covered. flock is advisory, but
// every run of this program asks for it.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/messages.h"
#include "platform/posix/interrupts.h"
#include "platform/program.h"

namespace {

int lock_fd = -1;

int wait_for_lock(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

void say_waiting() {
    StringBuffer<sizeof lines::kWaiting - 1> storage;
    String& line = str_bind(storage);
    str_assign_bytes(line, lines::kWaiting, sizeof lines::kWaiting - 1);
    plat_print_line(line);
}

}  // namespace

bool plat_lock_folder() {
    // A folder that may be written but not read (mode 0300) cannot be opened
    // for a lock; neither can one on a file system without locks. The run
    // then goes on as before there were locks.
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    int err;
    do {
        err = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    } while (err == EINTR);
    if (err == EWOULDBLOCK) {
        // The user is told why nothing happens, and may still give up.
        if (!run_unless_interrupted(say_waiting, wait_for_lock, fd, err)) {
            close(fd);
            return false;
        }
    }
    if (err != 0) {
        close(fd);
        return true;
    }
    lock_fd = fd;
    return true;
}

void plat_unlock_folder() {
    if (lock_fd < 0) return;
    close(lock_fd);  // closing the last descriptor releases the lock
    lock_fd = -1;
}
