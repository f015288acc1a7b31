#include "fileservices/refinements.h"

#include "fileservices/error_tables.h"
#include "fileservices/frame.h"
#include "platform/services.h"

// These queries are requested directly, not through the guarded call: they
// only refine a failure that is already being reported, and are never
// abandoned for a device error (which note_device_error records).

uint16_t create_refinement(uint16_t code, const char* name) {
    if (code != code_of(DosError::AccessDenied)) return code;
    uint16_t attributes = 0;
    DosError found = svc_get_attributes(name, attributes);
    note_device_error();
    if (found != DosError::None) return code_of(LibraryCode::TooManyFiles);
    if (attributes & kAttrReadOnly) return code_of(LibraryCode::ReadOnly);
    return code_of(DosError::AccessDenied);
}

uint16_t open_refinement(uint16_t code) {
    if (code != code_of(DosError::AccessDenied)) return code;
    if (frame_dos_major() < 3) return code;
    const DosError extended = svc_extended_error();
    note_device_error();
    if (extended == DosError::SharingViolation) return code_of(LibraryCode::SharingViolation);
    if (extended == DosError::LockViolation) return code_of(LibraryCode::LockViolation);
    return code_of(DosError::AccessDenied);
}

uint16_t exists_refinement(uint16_t code, const char* name) {
    if (code != code_of(DosError::AccessDenied)) return code;
    uint16_t attributes = 0;
    DosError found = svc_get_attributes(name, attributes);
    note_device_error();
    return found == DosError::None ? code_of(LibraryCode::Exists) : code;
}

uint16_t invalid_function_refinement(uint16_t code) {
    if (code == code_of(DosError::InvalidFunction)) return code_of(LibraryCode::NoFunction);
    const DosError extended = svc_extended_error();
    note_device_error();
    if (extended == DosError::SharingViolation) return code_of(LibraryCode::SharingViolation);
    if (extended == DosError::LockViolation) return code_of(LibraryCode::LockViolation);
    return code_of(DosError::AccessDenied);
}

namespace {

// Extended FCB: flag, 5 reserved, attribute, drive, name (11), 5 bytes, and
// the new name of a rename request (11) at offset 24. Starts as a search for
// the volume label on the default drive.
unsigned char g_fcb_area[kFcbAreaSize] = {
    0xFF, 0, 0, 0, 0, 0, 0x08, 0,    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0, 0, 0, 0, 0, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
};

const uint16_t kFcbAttribute = 6;
const uint16_t kFcbName = 8;

}  // namespace

void build_fcb(uint8_t attribute) {
    for (uint16_t i = 0; i < kFcbAreaSize; ++i) g_fcb_area[i] = 0;
    for (uint16_t i = 0; i < 11; ++i) g_fcb_area[kFcbName + i] = 0x3F;
    g_fcb_area[0] = 0xFF;
    g_fcb_area[kFcbAttribute] = attribute;
}

const unsigned char* fcb_area() {
    return g_fcb_area;
}
