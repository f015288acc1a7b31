// One run at a time in a folder: a write lock on a lock file in the folder,
// BRENNICK.LCK, made by the run that takes it and removed by it when it lets
// go. Only a writer of the folder can make the file, and only one who may
// write it can take its lock (a write lock needs a descriptor open for
// writing), and it may be written by whoever may write the folder, no one
// else: a user who may only read the folder cannot hold a run up. A file left
// by a run that was killed holds nothing; the next run takes it over.
#define _GNU_SOURCE 1
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/messages.h"
#include "platform/posix/host_files.h"
#include "platform/posix/interrupts.h"
#include "platform/program.h"

namespace {

const char kLockName[] = "BRENNICK.LCK";

int lock_fd = -1;

int set_lock(int fd, int command) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (fcntl(fd, command, &lock) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int wait_for_lock(int fd) {
    return set_lock(fd, F_OFD_SETLKW);
}

void say_waiting() {
    StringBuffer<sizeof lines::kWaiting - 1> storage;
    String& line = str_bind(storage);
    str_assign_bytes(line, lines::kWaiting, sizeof lines::kWaiting - 1);
    plat_print_line(line);
}

// The folder's writers may write the lock file, and no one else: its owner
// and group are the folder's where the runner may give them, and it has the
// folder's write bits as read and write bits.
void open_to_the_folders_writers(int fd) {
    struct stat folder;
    if (fstatat(AT_FDCWD, ".", &folder, 0) != 0) return;
    const uid_t owner = geteuid() == 0 ? folder.st_uid : static_cast<uid_t>(-1);
    (void)fchown(fd, owner, folder.st_gid);
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st;
    if ((folder.st_mode & S_IWGRP) != 0 && fstat(fd, &st) == 0 && st.st_gid == folder.st_gid) {
        mode |= S_IRGRP | S_IWGRP;
    }
    if ((folder.st_mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
    (void)fchmod(fd, mode);
}

// Whether the lock file open as fd is still the one of that name: the run
// that held it before removes it as it lets go.
bool still_named(int fd) {
    struct stat open_file, named;
    return fstat(fd, &open_file) == 0 && lstat(kLockName, &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

}  // namespace

bool plat_lock_folder() {
    bool announced = false;
    for (;;) {
        // A folder the runner may not write (or a file system without locks)
        // gives no lock: the run goes on as before there were locks, and
        // fails where it would change the folder.
        const int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        int fd = open(kLockName, kFlags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            open_to_the_folders_writers(fd);
        } else if (errno == EEXIST) {
            fd = open(kLockName, kFlags);
            if (fd < 0 && errno == ENOENT) continue;  // gone meanwhile
        }
        if (fd < 0) return true;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return true;
        }
        int err = set_lock(fd, F_OFD_SETLK);
        if ((err == EAGAIN || err == EACCES) && !announced) {
            // The user is told why nothing happens, and may still give up.
            announced = true;
            if (!run_unless_interrupted(say_waiting, wait_for_lock, fd, err)) {
                close(fd);
                return false;
            }
        } else if (err == EAGAIN || err == EACCES) {
            err = wait_for_lock(fd);
        }
        if (err != 0) {
            close(fd);
            return true;
        }
        if (still_named(fd)) {
            lock_fd = fd;
            return true;
        }
        close(fd);  // the file went with the run that held it: take the next
    }
}

void plat_unlock_folder() {
    host_delete_put_off();
    if (lock_fd < 0) return;
    if (still_named(lock_fd)) (void)unlink(kLockName);
    close(lock_fd);  // closing the last descriptor releases the lock
    lock_fd = -1;
}
