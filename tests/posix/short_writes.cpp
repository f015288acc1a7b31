// Preloaded into the real program: a write to a standard stream moves at
// most a few bytes, as a pipe that is nearly full or a slow terminal may take
// only part of one. The program's lines are short, so no real reader here
// makes them short on cue.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include <dlfcn.h>
#include <unistd.h>

namespace {

const size_t kMostAtOnce = 3;

}  // namespace

// The C library's own declaration names its parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* data, size_t count) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (fd <= STDERR_FILENO && count > kMostAtOnce) count = kMostAtOnce;
    return real(fd, data, count);
}
