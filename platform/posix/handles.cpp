#include "platform/posix/handles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/services.h"

namespace {

const int kHandleLimit = 4096;

bool owned[kHandleLimit];
bool written[kHandleLimit];

}  // namespace

int open_regular(const char* path, int flags, mode_t mode, uint16_t& handle) {
    // O_NONBLOCK keeps an open of a FIFO that appeared meanwhile from waiting
    // for a writer.
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
        close(fd);
        return err;
    }
    int own = fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(kDosStandardHandles));
    if (own < 0) {
        int err = errno;
        close(fd);
        return err;
    }
    close(fd);
    if (own >= kHandleLimit) {
        close(own);
        return EMFILE;
    }
    fcntl(own, F_SETFL, fcntl(own, F_GETFL) & ~O_NONBLOCK);
    owned[own] = true;
    written[own] = false;
    handle = static_cast<uint16_t>(own);
    return 0;
}

bool own_handle(uint16_t handle) {
    return handle < kHandleLimit && owned[handle];
}

bool usable_handle(uint16_t handle) {
    return handle <= 2 || own_handle(handle);
}

void mark_written(uint16_t handle) {
    if (own_handle(handle)) written[handle] = true;
}

bool was_written(uint16_t handle) {
    return own_handle(handle) && written[handle];
}

void forget_handle(uint16_t handle) {
    if (handle >= kHandleLimit) return;
    owned[handle] = false;
    written[handle] = false;
}
