#include "platform/posix/host_attributes.h"

#include "platform/services.h"

uint8_t attributes_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    if (!S_ISREG(st.st_mode)) return kAttrDevice;  // a FIFO, socket or device node
    return kAttrArchive | (read_only(st.st_mode) ? kAttrReadOnly : 0);
}

mode_t mode_for_attributes(mode_t mode, uint16_t attributes) {
    // 0666 set read-only becomes 0444; cleared again, it becomes 0644.
    return (attributes & kAttrReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
}
