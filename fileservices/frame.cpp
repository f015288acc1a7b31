/*
 * Keeps the state of the running file-service routine in static cells. A Frame swaps the INT 24h
 * vector on entry and clears the number and flag; its destructor restores the vector. In between,
 * a device error travels from the handler's record through note_device_error into the Last-error
 * number and a flag that device_error_struck consumes.
 */
#include "fileservices/frame.h"

#include "fileservices/error_tables.h"

namespace {

// Plain data only: the DOS build runs no constructors.
int16_t g_last_error;
uint8_t g_critical;  // 1 from a device error until the guarded call acts on it
uint8_t g_dos_major;
Int24Vector g_saved_int24;
char g_name_area[kDosNameSize];
FindRecord g_find_record;
uint8_t g_opened_standard;  // bit n: the library opened handle n (below kDosStandardHandles)

ErrorNumber critical_number(const CriticalRecord& taken) {
    if (taken.has_extended) {
        if (taken.extended == DosError::SharingViolation) {
            return error_number(code_of(LibraryCode::SharingViolation));
        }
        if (taken.extended == DosError::LockViolation) {
            return error_number(code_of(LibraryCode::LockViolation));
        }
    }
    return device_error_number(taken.device_code);
}

}  // namespace

Frame::Frame() {
    // A second live Frame would overwrite this cell with the library's own vector, and the outer
    // exit would then leave that handler installed.
    svc_get_int24(g_saved_int24);
    Int24Vector library;
    svc_library_int24(library);
    svc_set_int24(library);
    g_dos_major = svc_dos_major();
    // A record left from before this frame is dropped here, or the first check would blame its own
    // service for it.
    CriticalRecord stale;
    (void)svc_critical_take(stale);
    g_last_error = 0;
    g_critical = 0;
}

Frame::~Frame() {
    svc_set_int24(g_saved_int24);
}

void note_device_error() {
    CriticalRecord taken;
    if (!svc_critical_take(taken)) return;
    // As the handler itself does on DOS, at the moment of the error.
    g_last_error = number_of(critical_number(taken));
    g_critical = 1;
}

bool device_error_struck() {
    // The flag may already be up from an earlier note_device_error, so the answer can be true
    // although the latest service met no error.
    note_device_error();
    if (g_critical == 0) return false;
    g_critical = 0;
    return true;
}

void record_code(uint16_t code) {
    g_last_error = number_of(error_number(code));
}

void close_abandoned(uint16_t handle) {
    // The check after the close may overwrite the number, but it also lowers the flag, so only the
    // number needs putting back.
    const int16_t recorded = g_last_error;
    (void)svc_close(handle);
    (void)device_error_struck();
    g_last_error = recorded;
}

void remember_opened(uint16_t handle) {
    if (handle < kDosStandardHandles) g_opened_standard |= static_cast<uint8_t>(1u << handle);
}

bool forget_opened(uint16_t handle) {
    if (handle >= kDosStandardHandles) return false;
    const uint8_t bit = static_cast<uint8_t>(1u << handle);
    const bool opened = (g_opened_standard & bit) != 0;
    g_opened_standard &= static_cast<uint8_t>(~bit);
    return opened;
}

int16_t last_error_number() {
    return g_last_error;
}

void set_last_error_number(int16_t number) {
    g_last_error = number;
}

uint8_t frame_dos_major() {
    return g_dos_major;
}

char* name_area() {
    return g_name_area;
}

FindRecord* find_record_area() {
    return &g_find_record;
}
