#include "platform/windows/host_attributes.h"

#include "platform/services.h"

uint8_t attributes_of(DWORD attributes) {
    const uint8_t own = static_cast<uint8_t>(attributes & kDosAttributeBits);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kAttrDirectory | (own & (kAttrHidden | kAttrSystem));
    return own;
}

DWORD attributes_for(DWORD attributes, uint16_t dos_attributes) {
    const DWORD wanted =
        (attributes & ~kDosAttributeBits & ~FILE_ATTRIBUTE_NORMAL) | (dos_attributes & kDosAttributeBits);
    return wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
}
