// The attributes of a file by name, read and given, each inside the call
// frame like every other routine: a device error ends it with its number.
#include "fileservices/fileservices.h"
#include "fileservices/frame.h"
#include "platform/services.h"

int16_t FILEATTRIBUTES(const String& name) {
    const Frame frame;
    if (!str_to_dos_name(name, name_area())) {
        record(LibraryCode::BadName);
        return -1;
    }
    uint16_t attributes = 0;
    const DosError code = svc_get_attributes(name_area(), attributes);
    if (device_error_struck()) return -1;
    if (code != DosError::None) {
        record(code);
        return -1;
    }
    return static_cast<int16_t>(attributes & 0xFF);
}

void SETATTRIBUTES(const String& name, const int16_t& attributes) {
    const Frame frame;
    if (!str_to_dos_name(name, name_area())) {
        record(LibraryCode::BadName);
        return;
    }
    const DosError code = svc_set_attributes(name_area(), static_cast<uint16_t>(attributes));
    if (device_error_struck()) return;
    if (code != DosError::None) record(code);
}
