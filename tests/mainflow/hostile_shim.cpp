// Another user's moves at the very moment the program makes its calls,
// preloaded into the real program (LD_PRELOAD), so that a race a hostile
// user could win becomes a certainty. BRENNICK_SHIM names the moves, each
// KIND or KIND=PATH, separated by commas:
//   swap-at-open=PATH    each open of QBASIC.$$$ (not its create) first finds
//                        it replaced by a symlink to PATH
//   swap-at-rename=PATH  the same just before QBASIC.$$$ is renamed
//   link-at-create=PATH  just before QBASIC.$$$ is created, it is a hard link
//                        of PATH
//   file-at-rename       just before a rename, a file has the new name
//   eio-lstat=NAME       every lstat of a name ending in NAME fails with EIO
//   fail-perm-copy       libacl's perm_copy_fd fails (ENOTSUP)
//   eintr-read           the first read of a file fails with EINTR
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kWorking[] = "QBASIC.$$$";

// The value of a move in BRENNICK_SHIM, or null when it is not asked for.
const char* move(const char* kind) {
    static char value[4096];
    const char* all = getenv("BRENNICK_SHIM");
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

bool ends_with(const char* path, const char* name) {
    const size_t p = strlen(path), n = strlen(name);
    return p >= n && strcmp(path + p - n, name) == 0 && (p == n || path[p - n - 1] == '/');
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The working copy taken away and a link to another's file in its place.
void swap_working_copy(const char* path, const char* kind) {
    const char* target = move(kind);
    if (target == nullptr || !ends_with(path, kWorking)) return;
    unlink(path);
    (void)symlink(target, path);
}

void before_open(const char* path, int flags) {
    if ((flags & O_CREAT) == 0) {
        swap_working_copy(path, "swap-at-open");
    } else if (const char* target = move("link-at-create")) {
        if (ends_with(path, kWorking)) (void)link(target, path);
    }
}

void before_rename(const char* from, const char* to) {
    swap_working_copy(from, "swap-at-rename");
    if (move("file-at-rename") != nullptr && access(to, F_OK) != 0) {
        const int fd = real<int (*)(const char*, int, ...)>("open")(to, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            (void)write(fd, "made meanwhile", 14);
            close(fd);
        }
    }
}

bool eio_for(const char* path) {
    const char* name = move("eio-lstat");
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
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    before_open(path, flags);
    return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    before_open(path, flags);
    return real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    before_rename(from, to);
    return real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(from_dir, from, to_dir, to,
                                                                                        flags);
}

int rename(const char* from, const char* to) {
    before_rename(from, to);
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int lstat(const char* path, struct stat* st) {
    if (eio_for(path)) return -1;
    return real<int (*)(const char*, struct stat*)>("lstat")(path, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
    if ((flags & AT_SYMLINK_NOFOLLOW) != 0 && eio_for(path)) return -1;
    return real<int (*)(int, const char*, struct stat*, int)>("fstatat")(dir, path, st, flags);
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
    static bool interrupted = false;
    if (!interrupted && fd >= 5 && move("eintr-read") != nullptr) {
        interrupted = true;
        errno = EINTR;
        return -1;
    }
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
