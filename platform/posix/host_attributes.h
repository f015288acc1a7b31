// The DOS attributes of what is on a Linux disk. Only the read-only bit
// means something here (no owner write bit, host_entry.h); hidden, system
// and archive have no host meaning.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

// The attributes of an entry that stat describes: a directory, a file
// (archive, and read-only without the owner's write bit), or a device for
// anything else (a FIFO, socket or device node).
uint8_t attributes_of(const struct stat& st);

// The mode a regular file of this mode gets for new attributes: read-only
// takes every write bit away; without it the owner's comes back.
mode_t mode_for_attributes(mode_t mode, uint16_t attributes);
