// How many handles the host's services gave out and have not had closed:
// what a routine must not leave behind. The files the run holds besides
// (run_files.h: the original it copied, the files it created) are no
// handles, and stay open by design.
#pragma once

#include <stdint.h>

#include "platform/posix/handles.h"

inline int open_handles() {
    int count = 0;
    for (uint32_t handle = 0; handle <= UINT16_MAX; ++handle) {
        if (own_handle(static_cast<uint16_t>(handle))) ++count;
    }
    return count;
}
