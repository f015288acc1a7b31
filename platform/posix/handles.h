// The handles the host's services give out: file descriptors of 5 and up,
// so that none is taken for one of the five that DOS opens for every
// program, each marked when it was written, to be committed before its close.
#pragma once

#include <stdint.h>
#include <sys/types.h>

// Opens a regular file (flags as for open) and gives it a handle of 5 or up;
// 0 or an errno value. A directory, FIFO or device is refused without
// being waited on.
int open_regular(const char* path, int flags, mode_t mode, uint16_t& handle);

bool own_handle(uint16_t handle);     // opened by these services and not closed
bool usable_handle(uint16_t handle);  // ours, or one of the host's standard streams 0..2
void mark_written(uint16_t handle);
bool was_written(uint16_t handle);
void forget_handle(uint16_t handle);  // before its close: the handle is no longer ours
