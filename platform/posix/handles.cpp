#include "platform/posix/handles.h"

#include <errno.h>
#include <unistd.h>

int take_handle(int fd, uint16_t& handle) {
    if (fd >= 0 && fd < kHandleLimit && hold_handle_as(static_cast<uint16_t>(fd), fd)) {
        handle = static_cast<uint16_t>(fd);
        return 0;
    }
    if (fd >= 0) close(fd);
    return EMFILE;
}
