// The core's DOS services, provided by the host's.
#include "platform/platform.h"
#include "platform/posix/services.h"

// No entry here checks or translates anything: arguments go on unchanged and the answer comes back
// as it is.
uint8_t svc_dos_major() {
    return posix_svc_dos_major();
}
// svc_find_first has no argument for its record, which goes to this area: set it first, with room
// for the 43 bytes of a FindRecord.
void svc_set_dta(void* area) {
    posix_svc_set_dta(area);
}
uint8_t svc_get_break() {
    return posix_svc_get_break();
}
void svc_set_break(uint8_t on) {
    posix_svc_set_break(on);
}
void svc_get_int24(Int24Vector& vector) {
    posix_svc_get_int24(vector);
}
void svc_set_int24(const Int24Vector& vector) {
    posix_svc_set_int24(vector);
}
// The vector got here goes to svc_set_int24; fetch the one in force with svc_get_int24 before
// that, so that it can be put back.
void svc_library_int24(Int24Vector& vector) {
    posix_svc_library_int24(vector);
}
DosCode svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    return posix_svc_create(name, attributes, handle);
}
DosCode svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    return posix_svc_open(name, mode, handle);
}
DosCode svc_close(uint16_t handle) {
    return posix_svc_close(handle);
}
// done is the caller's own variable, so bytes moved before a failure are still counted there.
DosCode svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    return posix_svc_read(handle, buffer, count, done);
}
DosCode svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    return posix_svc_write(handle, data, count, done);
}
DosCode svc_delete(const char* name) {
    return posix_svc_delete(name);
}
DosCode svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    return posix_svc_seek(handle, origin, offset, position);
}
DosCode svc_get_attributes(const char* name, uint16_t& attributes) {
    return posix_svc_get_attributes(name, attributes);
}
DosCode svc_find_first(const char* name, uint16_t attributes) {
    return posix_svc_find_first(name, attributes);
}
DosCode svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    return posix_svc_get_stamp(handle, stamp);
}
DosCode svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    return posix_svc_set_stamp(handle, stamp);
}
uint16_t svc_extended_error() {
    return posix_svc_extended_error();
}
// Ask before believing a service's code, because a recorded device error can come back as success.
bool svc_critical_take(CriticalRecord& record) {
    return posix_svc_critical_take(record);
}
