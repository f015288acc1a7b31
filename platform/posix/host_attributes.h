// The DOS attributes of what is on a Linux disk, said once. Only regular
// files are files: the attributes of anything that is neither a file nor a
// directory (a FIFO, socket or device node) are those of a device. Only the
// read-only bit means something: read-only is no owner write bit in the
// file's mode, and that holds whoever runs the program, root included
// (opening such a file for writing, creating over it and deleting it are
// refused with code 5). Setting the read-only attribute takes every write
// bit away; clearing it gives the owner's back, and the services do either
// only on a file the run created. Hidden, system and archive have no host
// meaning.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

inline bool read_only(mode_t mode) {
    return (mode & S_IWUSR) == 0;
}

// The attributes of an entry that stat describes: a directory, a file
// (archive, and read-only without the owner's write bit), or a device for
// anything else (a FIFO, socket or device node).
uint8_t attributes_of(const struct stat& st);

// The mode a regular file of this mode gets for new attributes: read-only
// takes every write bit away; without it the owner's comes back.
mode_t mode_for_attributes(mode_t mode, uint16_t attributes);
