// One run at a time in a folder: a write lock on a lock file in the folder,
// BRENNICK.LCK, made by the run that takes it and removed by it when it lets
// go. Only a writer of the folder can make the file, and only one who may
// write it can take its lock (a write lock needs a descriptor open for
// writing), and it may be written by whoever may write the folder, no one
// else: a user who may only read the folder cannot hold a run up. A file left
// by a run that was killed holds nothing; the next run takes it over.
//
// The name is the program's own. What has it without being such a file (a
// link, a hard link of another file, a FIFO, a socket, a device) is only
// looked at, never opened, and its entry goes to make room for the run's
// own; a folder of that name leaves the run without a lock, as a folder the
// runner may not write does.
#define _GNU_SOURCE 1
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <sys/acl.h>

#include "core/messages.h"
#include "platform/host/reasons.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/host_entry.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/name_lookup.h"
#include "platform/posix/owning_group.h"
#include "platform/posix/put_off_delete.h"
#include "platform/program.h"

namespace {

const char kLockName[] = "BRENNICK.LCK";

// A lock file that others keep taking away or putting back is given up
// after so many tries: the run goes on without a lock.
const int kTries = 64;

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

// Whether the folder's owning group may write it: under an ACL the mode's
// group bits are the mask, and the group's own entry (within the mask) says.
bool group_may_write(int folder, const struct stat& st) {
    if ((st.st_mode & S_IWGRP) == 0) return false;
    const int fd = open_folder(folder);
    if (fd < 0) return false;
    mode_t bits = 0;
    const bool acl = acl_extended_fd(fd) == 1 && acl_owning_group_bits(fd, bits);
    close(fd);
    return !acl || (bits & S_IWGRP) != 0;
}

// The folder's writers may write the lock file, and no one else: its owner
// and group are the folder's where the runner may give them, it has the
// folder's write bits as read and write bits, and no ACL (a default ACL of
// the folder would give it to others).
void open_to_the_folders_writers(int fd) {
    struct stat folder;
    if (fstatat(AT_FDCWD, ".", &folder, 0) != 0) return;
    const uid_t owner = geteuid() == 0 ? folder.st_uid : static_cast<uid_t>(-1);
    (void)fchown(fd, owner, folder.st_gid);
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_gid == folder.st_gid && group_may_write(AT_FDCWD, folder)) {
        mode |= S_IRGRP | S_IWGRP;
    }
    if ((folder.st_mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
    if (acl_extended_fd(fd) == 1) {
        if (acl_t acl = acl_from_mode(mode)) {
            (void)acl_set_fd(fd, acl);
            acl_free(acl);
        }
    }
    (void)fchmod(fd, mode);
}

// Whether the lock file open as fd is still the one of that name: the run
// that held it before removes it as it lets go.
bool still_named(int fd) {
    FileIdentity held;
    HostEntry named;
    return identity_of_descriptor(fd, held, true) == 0 && named.look_at(AT_FDCWD, kLockName, kLockName) == 0 &&
           named.is(held);
}

// The lock file as it was found, to take over: a regular file of one name,
// which only a run makes. Anything else of that name is not opened: its
// entry goes (result -1, errno EAGAIN: look again), but for a folder, which
// cannot go (-1, errno EISDIR: no lock file).
int take_over() {
    HostEntry entry;
    if (int err = entry.look_at(AT_FDCWD, kLockName, kLockName)) {
        errno = err;
        return -1;
    }
    if (!entry.exists()) {
        errno = EAGAIN;  // gone meanwhile
        return -1;
    }
    if (!entry.is_regular() || entry.found().stx_nlink != 1) {
        if (unlinkat(AT_FDCWD, kLockName, 0) != 0) return -1;
        errno = EAGAIN;
        return -1;
    }
    return entry.reopen(O_RDWR);
}

// The run's lock file: its own, made now (made true), or one found; -1 when
// there is none to be had (errno EAGAIN: try again).
int lock_file(bool& made) {
    made = false;
    // O_EXCL: a new file, never one that was there, nor a link (which O_EXCL
    // never follows).
    int fd = moved_above_dos_handles(
        openat(AT_FDCWD, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd >= 0) {
        made = true;
        open_to_the_folders_writers(fd);
        return fd;
    }
    if (errno != EEXIST) return -1;
    return take_over();
}

// Removes the lock file the run holds, when its name still leads to it.
void remove_lock_file(int fd) {
    if (still_named(fd)) (void)unlinkat(AT_FDCWD, kLockName, 0);
}

bool take_the_lock() {
    bool announced = false;
    for (int tries = 0; tries < kTries; ++tries) {
        // A folder the runner may not write (or a file system without locks)
        // gives no lock: the run goes on as before there were locks, and
        // fails where it would change the folder.
        bool made = false;
        const int fd = lock_file(made);
        if (fd < 0 && errno == EAGAIN) continue;
        if (fd < 0) return true;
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
            // Refused (a file system without locks): a file the run made for
            // nothing does not stay.
            if (made) remove_lock_file(fd);
            close(fd);
            return true;
        }
        if (still_named(fd)) {
            lock_fd = fd;
            return true;
        }
        close(fd);  // the file went with the run that held it: take the next
    }
    return true;
}

}  // namespace

bool plat_lock_folder() {
    const bool locked = take_the_lock();
    // Another run may have changed the folder until now: what is kept of it
    // is listed afresh. What failed before is no reason of the work that
    // begins.
    if (locked) keep_listings(true);
    forget_reason();
    return locked;
}

void plat_unlock_folder() {
    put_off_delete_done();
    keep_listings(false);
    if (lock_fd < 0) return;
    remove_lock_file(lock_fd);
    close(lock_fd);  // closing the last descriptor releases the lock
    lock_fd = -1;
}
