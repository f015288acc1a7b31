// The host's DOS handles are its descriptors: the run's own (descriptors.h
// says why they are 5 and up), each the number of the handle it is, in
// both hosts' table (platform/host/handles.h).
#pragma once

#include <stdint.h>

#include "platform/host/handles.h"

// Gives a descriptor the run opened out as a handle: 0, or EMFILE (the descriptor closed) beyond what the table holds.
int take_handle(int fd, uint16_t& handle);
