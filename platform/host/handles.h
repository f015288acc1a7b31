// The DOS handles a host's services give out, both hosts' one table: which
// numbers are the services' own, what each stands for on the host (a
// descriptor, or a Windows handle), and which were written, to be committed
// before their close. 0, 1 and 2 are the host's standard streams; 3 and 4,
// AUX and PRN on DOS, are never valid; a file the services open is 5 or
// above.
#pragma once

#include <stdint.h>

// The number of the first handle above the table: no handle is that high.
const uint16_t kHandleLimit = 4096;

// The handle of that number now stands for host (the written mark cleared):
// false when the number is below 5 or beyond the table.
bool hold_handle_as(uint16_t handle, intptr_t host);
// The lowest free number of 5 or above now stands for host: false when none is left.
bool hold_free_handle(intptr_t host, uint16_t& handle);

bool own_handle(uint16_t handle);       // opened by the services and not closed
bool usable_handle(uint16_t handle);    // ours, or one of the host's standard streams 0..2
intptr_t host_handle(uint16_t handle);  // what an own handle stands for on the host
void mark_written(uint16_t handle);
bool was_written(uint16_t handle);
void forget_handle(uint16_t handle);  // before its close: the handle is no longer ours
