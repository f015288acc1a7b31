// Another user's moves, and what the system may do, at the very moment the
// program makes its calls, so that a race a hostile user could win, or a
// failure no disk here gives on cue, becomes a certainty. Whoever may write
// the folder can make each of the moves. The one interception of the C
// library's calls for the tests: preloaded into the real program
// (LD_PRELOAD), or linked into a test program, whose own definitions of the
// calls then stand before the library's. BRENNICK_SHIM names the moves, each
// KIND or KIND=VALUE, separated by commas; whenever it changes, every move
// starts afresh (a test program sets it case by case).
//
// The working copy (QBASIC.$$$), once the run has created it: at each open
// of its name afterwards ("reopen"; every look at the name opens it), at
// the first such open only ("first-reopen"), or at the first open after the
// patch was written ("carry"), its name first holds instead
//   symlink@WHEN=PATH    a symbolic link to PATH (WHEN: reopen, carry)
//   link@WHEN=PATH       a hard link of PATH (WHEN: reopen, carry)
//   aside@first-reopen   a symbolic link to the working copy itself, which
//                        is renamed QBASIC.$AS
//   reuse@first-reopen   another file of the same inode number (the copy is
//                        deleted, and files are made until the number comes
//                        back; where it does not, NO-REUSE is left instead)
//   reuse@close          the same, right after the first close of a
//                        descriptor that wrote to it (the copy's own close)
//   steal@fchown=NAME    just before the first change of owner of the working
//                        copy, it is renamed NAME (kept by whoever took it)
// and further:
//   link@create=PATH     just before QBASIC.$$$ is created, it is a hard link
//                        of PATH
//   symlink@create=PATH  ... a symbolic link to PATH
//   symlink@rename=PATH  just before QBASIC.$$$ is renamed, it is a link to PATH
//   link@swapped-in=PATH once QBASIC.$$$ became QBASIC.EXE and the run has
//                        looked at QBASIC.EXE once (its check of the rename),
//                        QBASIC.EXE is a hard link of PATH
//   link@chmod=PATH      just before a change of mode by the name QBASIC.$$$
//                        (before the run has created it: a leftover's), it is
//                        a hard link of PATH
//   replace@rename=NAME  just before QBASIC.EXE is renamed to QBASIC.BAK, the
//                        file NAME is renamed over QBASIC.EXE (an owner's
//                        `mv NEW.EXE QBASIC.EXE`)
//   fifo@locked=PATH     at the first open of QBASIC.EXE once the run holds
//                        its folder's lock, QBASIC.EXE is renamed QBASIC.OLD
//                        and the FIFO PATH takes its name
//   fifo-link@locked=PATH the same, but a symbolic link to the FIFO PATH
//   file-at-rename       just before a rename, a file has the new name
//   gone-after-link      a hard link refused because its new name is taken
//                        finds that name gone right after
// What the system does:
//   noreplace-einval     a rename that must not replace (RENAME_NOREPLACE)
//                        is refused as a file system without the flag
//                        refuses it (EINVAL)
//   eio-look=NAME        every look at a name ending in NAME that does not
//                        follow a link (lstat, statx, and statx of what an
//                        open of such a name gave) fails with EIO
//   eio-fchown           fchown fails with EIO
//   eperm-fchown         fchown fails with EPERM, as for a root run on a file
//                        system that keeps no owners
//   enolck               a lock of a whole file is refused (ENOLCK)
//   fail-perm-copy       libacl's perm_copy_fd fails (ENOTSUP)
//   eintr-read           the first read of a file fails with EINTR
//   eintr-write          the first write of a file fails with EINTR, before
//                        it moves a byte
//   eintr-fsync=N        the first N fsyncs fail with EINTR
//   fsync-file=ERRNO     every other fsync of a file fails with ERRNO
//   fsync-folder=ERRNO   every other fsync of a folder fails with ERRNO
//   term-after=TEXT      a signal (SIGTERM) arrives right after a write to
//                        standard output that begins with TEXT
// And what the shim saw:
//   log=PATH             each fsync and close is appended to the file PATH
//                        as a line "fsync FILE" or "close FILE" (FILE: what
//                        the descriptor is open on), and so is each move
//                        made, as "MOVE FILE"
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <utility>

namespace {

const char kWorking[] = "QBASIC.$$$";
const char kProgram[] = "QBASIC.EXE";
const char kBackup[] = "QBASIC.BAK";

// What the run has done so far, as the shim saw it, and the moves made once.
struct Seen {
    bool created;       // QBASIC.$$$ was created
    bool reopened;      // ... and opened again since
    bool patched;       // the patch's five bytes were written
    bool carry_done;    // the move before the carry was made
    bool locked;        // the folder's lock is held
    bool locked_done;   // the move at the locked open was made
    bool rename_done;   // the move before a rename was made
    bool swapped_in;    // QBASIC.$$$ became QBASIC.EXE
    bool swapped_done;  // the move after the swap-in was made
    bool read_interrupted;
    bool write_interrupted;
    long fsyncs_interrupted;
    bool reuse_done;  // the move at the working copy's close was made
    bool steal_done;  // the move at its change of owner was made
};
Seen seen;

// The moves as last read, to tell when they change.
char moves_read[4096];

// BRENNICK_SHIM now, or null; a change of it starts every move afresh.
const char* current_moves() {
    const char* all = getenv("BRENNICK_SHIM");
    if (strncmp(all != nullptr ? all : "", moves_read, sizeof moves_read) != 0) {
        snprintf(moves_read, sizeof moves_read, "%s", all != nullptr ? all : "");
        seen = Seen();
    }
    return all;
}

// A preloaded shim reads its moves before the program makes a call.
__attribute__((constructor)) void read_moves_at_start() {
    (void)current_moves();
}

// The value of a move in BRENNICK_SHIM, copied into value, or null when it
// is not asked for.
const char* move_into(const char* kind, char (&value)[4096]) {
    const char* all = current_moves();
    if (all == nullptr) return nullptr;
    const size_t length = strlen(kind);
    for (const char* at = all; *at != '\0';) {
        const char* end = strchr(at, ',');
        if (end == nullptr) end = at + strlen(at);
        if (strncmp(at, kind, length) == 0 && (at + length == end || at[length] == '=')) {
            const char* from = at + length + (at + length == end ? 0 : 1);
            const size_t n =
                static_cast<size_t>(end - from) < sizeof value - 1 ? static_cast<size_t>(end - from) : sizeof value - 1;
            memcpy(value, from, n);
            value[n] = '\0';
            return value;
        }
        at = *end == ',' ? end + 1 : end;
    }
    return nullptr;
}

// The same, in a buffer that the next call of move reuses.
const char* move(const char* kind) {
    static char value[4096];
    return move_into(kind, value);
}

bool ends_with(const char* path, const char* name) {
    const size_t p = strlen(path), n = strlen(name);
    return p >= n && strcmp(path + p - n, name) == 0 && (p == n || path[p - n - 1] == '/');
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int real_open(const char* path, int flags, mode_t mode = 0) {
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int real_rename(const char* from, const char* to) {
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

ssize_t real_write(int fd, const void* data, size_t count) {
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, count);
}

int real_close(int fd) {
    return real<int (*)(int)>("close")(fd);
}

// What a descriptor is open on, as /proc shows it.
void path_of(int fd, char (&path)[4096]) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
}

// A line "WHAT FILE" appended to the log, when one is asked for; a value
// that move gave before stays as it was.
void note(const char* what, const char* file) {
    static char log_path[4096];
    const char* log = move_into("log", log_path);
    if (log == nullptr) return;
    const int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[4200];
    const int n = snprintf(line, sizeof line, "%s %s\n", what, file);
    if (n > 0)
        (void)!real_write(fd, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    real_close(fd);
}

void note_fd(const char* what, int fd) {
    char log_path[4096];
    if (move_into("log", log_path) == nullptr) return;
    char path[4096];
    path_of(fd, path);
    note(what, path);
}

// The names the run's descriptors were opened on, for a look at them by
// descriptor, and whether each wrote.
char opened_on[1024][32];
bool wrote[1024];

void note_open(int fd, const char* path) {
    if (fd < 0 || fd >= 1024) return;
    const char* slash = strrchr(path, '/');
    snprintf(opened_on[fd], sizeof opened_on[fd], "%s", slash != nullptr ? slash + 1 : path);
    wrote[fd] = false;
}

// Whether a descriptor is open on the working copy, as /proc names it now.
bool on_working_copy(int fd) {
    char path[4096];
    path_of(fd, path);
    return ends_with(path, kWorking);
}

// The working copy's name given to someone else's file.
void take_name(const char* path, const char* kind, const char* target) {
    note(kind, path);
    unlink(path);
    if (strcmp(kind, "symlink") == 0) {
        (void)symlink(target, path);
    } else {
        (void)link(target, path);
    }
}

void move_at(const char* path, const char* when) {
    for (const char* kind : {"symlink", "link"}) {
        char name[32];
        snprintf(name, sizeof name, "%s@%s", kind, when);
        if (const char* target = move(name)) take_name(path, kind, target);
    }
}

// The working copy renamed aside, and a link to it in its place.
void aside(const char* path) {
    char moved[4096];
    snprintf(moved, sizeof moved, "%.*sQBASIC.$AS", static_cast<int>(strlen(path) - strlen(kWorking)), path);
    if (real_rename(path, moved) == 0) (void)symlink("QBASIC.$AS", path);
}

// The working copy deleted, and files made under its name until one has its
// inode number.
void reuse(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return;
    const ino_t wanted = st.st_ino;
    unlink(path);
    bool found = false;
    int made = 0;
    for (; made < 4000 && !found; ++made) {
        const int fd = real_open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) break;
        (void)!write(fd, "made meanwhile", 14);
        found = fstat(fd, &st) == 0 && st.st_ino == wanted;
        real_close(fd);
        if (!found) {
            char filler[64];
            snprintf(filler, sizeof filler, "FILLER.%d", made);
            (void)real_rename(path, filler);
        }
    }
    for (int i = 0; i < made; ++i) {
        char filler[64];
        snprintf(filler, sizeof filler, "FILLER.%d", i);
        unlink(filler);
    }
    if (!found) {
        unlink(path);
        const int fd = real_open("NO-REUSE", O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) real_close(fd);
    }
}

// QBASIC.EXE moved aside, and a FIFO (or a link to one) in its place.
void fifo_in_place(const char* path) {
    if (seen.locked_done || !seen.locked) return;
    const char* fifo = move("fifo@locked");
    const char* link_to = move("fifo-link@locked");
    if (fifo == nullptr && link_to == nullptr) return;
    seen.locked_done = true;
    char moved[4096];
    snprintf(moved, sizeof moved, "%.*sQBASIC.OLD", static_cast<int>(strlen(path) - strlen(kProgram)), path);
    if (real_rename(path, moved) != 0) return;
    if (fifo != nullptr) {
        (void)real_rename(fifo, path);
    } else {
        (void)symlink(link_to, path);
    }
}

void before_open(const char* path, int flags) {
    if (ends_with(path, kProgram)) fifo_in_place(path);
    if (!ends_with(path, kWorking)) return;
    if ((flags & O_CREAT) != 0) {
        move_at(path, "create");
        return;
    }
    if (!seen.created) return;
    if (seen.patched && !seen.carry_done) {
        seen.carry_done = true;
        move_at(path, "carry");
    }
    const bool first = !seen.reopened;
    seen.reopened = true;
    move_at(path, "reopen");
    if (first && move("aside@first-reopen") != nullptr) aside(path);
    if (first && move("reuse@first-reopen") != nullptr) reuse(path);
}

int after_open(const char* path, int flags, int fd) {
    const int err = errno;
    note_open(fd, path);
    if (fd >= 0 && (flags & O_CREAT) != 0 && ends_with(path, kWorking)) seen.created = true;
    if (fd >= 0 && seen.swapped_in && !seen.swapped_done && ends_with(path, kProgram)) {
        if (const char* target = move("link@swapped-in")) {
            seen.swapped_done = true;
            take_name(path, "link", target);
        }
    }
    errno = err;
    return fd;
}

void before_rename(const char* from, const char* to) {
    if (!seen.rename_done && ends_with(from, kWorking)) {
        if (const char* target = move("symlink@rename")) {
            seen.rename_done = true;
            take_name(from, "symlink", target);
        }
    }
    if (!seen.rename_done && ends_with(from, kProgram) && ends_with(to, kBackup)) {
        if (const char* name = move("replace@rename")) {
            seen.rename_done = true;
            (void)real_rename(name, from);
        }
    }
    if (move("file-at-rename") != nullptr && access(to, F_OK) != 0) {
        const int fd = real_open(to, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            (void)!write(fd, "made meanwhile", 14);
            real_close(fd);
        }
    }
}

void after_rename(const char* from, const char* to, int result) {
    if (result == 0 && ends_with(from, kWorking) && ends_with(to, kProgram)) seen.swapped_in = true;
}

bool eio_for(const char* path) {
    const char* name = move("eio-look");
    if (name == nullptr || !ends_with(path, name)) return false;
    errno = EIO;
    return true;
}

mode_t mode_argument(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// The definitions name their parameters as this file does, not as the
// system's headers do.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    before_open(path, flags);
    return after_open(path, flags, real<int (*)(const char*, int, ...)>("open")(path, flags, mode));
}

// The same call on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    before_open(path, flags);
    return after_open(path, flags, real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode));
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    before_rename(from, to);
    if ((flags & RENAME_NOREPLACE) != 0 && move("noreplace-einval") != nullptr) {
        errno = EINVAL;
        return -1;
    }
    const int result =
        real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(from_dir, from, to_dir, to, flags);
    after_rename(from, to, result);
    return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    before_rename(from, to);
    const int result = real<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
    after_rename(from, to, result);
    return result;
}

int rename(const char* from, const char* to) {
    before_rename(from, to);
    const int result = real_rename(from, to);
    after_rename(from, to, result);
    return result;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    const int result =
        real<int (*)(int, const char*, int, const char*, int)>("linkat")(from_dir, from, to_dir, to, flags);
    if (result != 0 && errno == EEXIST && move("gone-after-link") != nullptr) {
        (void)unlinkat(to_dir, to, 0);
        errno = EEXIST;
    }
    return result;
}

int lstat(const char* path, struct stat* st) {
    if (eio_for(path)) return -1;
    return real<int (*)(const char*, struct stat*)>("lstat")(path, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
    if ((flags & AT_SYMLINK_NOFOLLOW) != 0 && eio_for(path)) return -1;
    return real<int (*)(int, const char*, struct stat*, int)>("fstatat")(dir, path, st, flags);
}

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* sx) {
    const bool by_descriptor = (flags & AT_EMPTY_PATH) != 0 && path[0] == '\0' && dir >= 0 && dir < 1024;
    if (by_descriptor ? eio_for(opened_on[dir]) : (flags & AT_SYMLINK_NOFOLLOW) != 0 && eio_for(path)) return -1;
    return real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx")(dir, path, flags, mask, sx);
}

int fchmodat(int dir, const char* path, mode_t mode, int flags) {
    if (ends_with(path, kWorking)) {
        if (const char* target = move("link@chmod")) take_name(path, "link", target);
    }
    return real<int (*)(int, const char*, mode_t, int)>("fchmodat")(dir, path, mode, flags);
}

int chmod(const char* path, mode_t mode) {
    if (ends_with(path, kWorking)) {
        if (const char* target = move("link@chmod")) take_name(path, "link", target);
    }
    return real<int (*)(const char*, mode_t)>("chmod")(path, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (!seen.steal_done && on_working_copy(fd)) {
        if (const char* name = move("steal@fchown")) {
            seen.steal_done = true;
            note("steal", kWorking);
            (void)real_rename(kWorking, name);
        }
    }
    for (const auto& [kind, code] : {std::pair{"eio-fchown", EIO}, std::pair{"eperm-fchown", EPERM}}) {
        if (move(kind) != nullptr) {
            errno = code;
            return -1;
        }
    }
    return real<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

int fcntl(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    const bool lock = command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_SETLK || command == F_SETLKW;
    if (lock && static_cast<struct flock*>(argument)->l_type == F_WRLCK && move("enolck") != nullptr) {
        errno = ENOLCK;
        return -1;
    }
    const int result = real<int (*)(int, int, ...)>("fcntl")(fd, command, argument);
    if ((command == F_DUPFD || command == F_DUPFD_CLOEXEC) && result >= 0 && result < 1024 && fd >= 0 && fd < 1024) {
        memcpy(opened_on[result], opened_on[fd], sizeof opened_on[fd]);
        wrote[result] = false;
    }
    if (lock && result == 0) seen.locked = static_cast<struct flock*>(argument)->l_type == F_WRLCK;
    return result;
}

int perm_copy_fd(const char* from_name, int from, const char* to_name, int to, void* context) {
    if (move("fail-perm-copy") != nullptr) {
        errno = ENOTSUP;
        return -1;
    }
    return real<int (*)(const char*, int, const char*, int, void*)>("perm_copy_fd")(from_name, from, to_name, to,
                                                                                    context);
}

ssize_t read(int fd, void* buffer, size_t count) {
    if (!seen.read_interrupted && fd >= 5 && move("eintr-read") != nullptr) {
        seen.read_interrupted = true;
        errno = EINTR;
        return -1;
    }
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
}

ssize_t write(int fd, const void* data, size_t count) {
    if (!seen.write_interrupted && fd >= 5 && move("eintr-write") != nullptr) {
        seen.write_interrupted = true;
        note_fd("eintr-write", fd);
        errno = EINTR;
        return -1;
    }
    const ssize_t result = real_write(fd, data, count);
    if (result > 0 && fd >= 0 && fd < 1024) wrote[fd] = true;
    if (count == 5 && memcmp(data, "*.* \0", 5) == 0) seen.patched = true;
    if (fd == STDOUT_FILENO) {
        const char* text = move("term-after");
        if (text != nullptr && count >= strlen(text) && memcmp(data, text, strlen(text)) == 0) raise(SIGTERM);
    }
    return result;
}

int fsync(int fd) {
    note_fd("fsync", fd);
    const char* interrupted = move("eintr-fsync");
    if (interrupted != nullptr && seen.fsyncs_interrupted < strtol(interrupted, nullptr, 10)) {
        ++seen.fsyncs_interrupted;
        errno = EINTR;
        return -1;
    }
    struct stat st;
    const char* planted = move(fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync-folder" : "fsync-file");
    if (planted != nullptr) {
        errno = static_cast<int>(strtol(planted, nullptr, 10));
        return -1;
    }
    return real<int (*)(int)>("fsync")(fd);
}

int close(int fd) {
    note_fd("close", fd);
    const bool copy_closed = fd >= 0 && fd < 1024 && wrote[fd] && on_working_copy(fd);
    const int result = real_close(fd);
    if (copy_closed && !seen.reuse_done && move("reuse@close") != nullptr) {
        seen.reuse_done = true;
        const int err = errno;
        reuse(kWorking);
        errno = err;
    }
    return result;
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
