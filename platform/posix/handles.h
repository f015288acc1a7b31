// The handles the host's services give out: the run's own descriptors
// (descriptors.h says why they are 5 and up), each marked when it was
// written, to be committed before its close. 0, 1 and 2 are the host's
// standard streams; 3 and 4 are never valid.
#pragma once

#include <stdint.h>
#include <sys/types.h>

// Gives a descriptor the run opened out as a handle: 0, or EMFILE (the descriptor closed) beyond what the table holds.
int take_handle(int fd, uint16_t& handle);

bool own_handle(uint16_t handle);     // opened by these services and not closed
bool usable_handle(uint16_t handle);  // ours, or one of the host's standard streams 0..2
void mark_written(uint16_t handle);
bool was_written(uint16_t handle);
void forget_handle(uint16_t handle);  // before its close: the handle is no longer ours
