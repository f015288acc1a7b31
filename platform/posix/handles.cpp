/*
 * Tracks handles in two flag tables indexed by the descriptor number itself, so a handle needs no
 * translation. Taking one marks it owned and unwritten; the written flag counts only while the
 * handle is owned.
 */
#include "platform/posix/handles.h"

#include <errno.h>
#include <unistd.h>

#include "platform/services.h"

namespace {

const int kHandleLimit = 4096;

bool owned[kHandleLimit];
bool written[kHandleLimit];

}  // namespace

int take_handle(int fd, uint16_t& handle) {
    if (fd < static_cast<int>(kDosStandardHandles) || fd >= kHandleLimit) {
        // The descriptor is gone on failure, so the caller must not close it again.
        close(fd);
        return EMFILE;
    }
    owned[fd] = true;
    written[fd] = false;
    handle = static_cast<uint16_t>(fd);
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
