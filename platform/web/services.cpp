// The DOS services of platform/services.h over the folder the page's script
// holds (folder.js): each is one call of that folder, which keeps the files
// and the handles open on them. The calls that may wait on the browser (a
// file of the user's folder read, a write committed, a delete or a rename
// done there) are asynchronous, and the program waits for them where it
// stands (ASYNCIFY).
#include <emscripten.h>
#include <math.h>
#include <string.h>

#include "platform/web/web.h"

// Names go to the folder as their bytes, without the NUL.
EM_ASYNC_JS(int32_t, web_folder_open, (const char* name, int32_t length, int32_t mode),
            { return await Module.folder.open(HEAPU8.subarray(name, name + length), mode); });
EM_JS(int32_t, web_folder_create, (const char* name, int32_t length, int32_t attributes),
      { return Module.folder.create(HEAPU8.subarray(name, name + length), attributes); });
EM_ASYNC_JS(int32_t, web_folder_close, (int32_t handle), { return await Module.folder.close(handle); });
EM_JS(int32_t, web_folder_read, (int32_t handle, void* buffer, int32_t count),
      { return Module.folder.read(handle, HEAPU8.subarray(buffer, buffer + count)); });
EM_JS(int32_t, web_folder_write, (int32_t handle, const void* data, int32_t count),
      { return Module.folder.write(handle, HEAPU8.subarray(data, data + count)); });
EM_JS(double, web_folder_seek, (int32_t handle, int32_t origin, int32_t offset),
      { return Module.folder.seek(handle, origin, offset); });
EM_ASYNC_JS(int32_t, web_folder_delete, (const char* name, int32_t length),
            { return await Module.folder.remove(HEAPU8.subarray(name, name + length)); });
EM_JS(int32_t, web_folder_attributes, (const char* name, int32_t length),
      { return Module.folder.attributes(HEAPU8.subarray(name, name + length)); });
EM_JS(int32_t, web_folder_set_attributes, (const char* name, int32_t length, int32_t attributes),
      { return Module.folder.setAttributes(HEAPU8.subarray(name, name + length), attributes); });
// Finds the first entry, which the folder keeps for web_folder_found.
EM_JS(int32_t, web_folder_find, (const char* name, int32_t length, int32_t attributes),
      { return Module.folder.find(HEAPU8.subarray(name, name + length), attributes); });
// Of the entry found: 0 its attributes, 1 its size, 2 and 3 its packed DOS
// time and date; its 8.3 name into the 13 bytes at name.
EM_JS(double, web_folder_found, (int32_t field), { return Module.folder.foundField(field); });
EM_JS(void, web_folder_found_name, (char* name), {
    const text = Module.folder.foundName();
    for (let i = 0; i < text.length; ++i) HEAPU8[name + i] = text.charCodeAt(i);
    HEAPU8[name + text.length] = 0;
});
// A file's modification time, in milliseconds since 1970: negative is a
// failure (the negated answer).
EM_JS(double, web_folder_stamp, (int32_t handle), { return Module.folder.stamp(handle); });
EM_JS(int32_t, web_folder_set_stamp, (int32_t handle, double milliseconds),
      { return Module.folder.setStamp(handle, milliseconds); });

namespace {

WebMachine machine = {kWebPlatformInt24, 0, nullptr, DosError::None, false, {0, 0, DosError::None}, -1};

int32_t length_of(const char* name) {
    return static_cast<int32_t>(strlen(name));
}

// A handle, count or position, or the negated answer.
template <typename Number>
DosError take_number(int32_t answer, Number& number) {
    if (answer < 0) return web_answer(-answer);
    number = static_cast<Number>(answer);
    return DosError::None;
}

const double kTwoTo32 = 4294967296.0;

}  // namespace

WebMachine& web_machine() {
    return machine;
}

DosError web_answer(int32_t answer) {
    if (answer == 0) return DosError::None;
    if (answer >= kWebDeviceError) {
        const uint8_t device_code = static_cast<uint8_t>(answer - kWebDeviceError);
        machine.extended = extended_of_device(device_code);
        if (machine.int24 == kWebLibraryInt24) {
            machine.record = {device_code, 1, machine.extended};
            machine.critical = true;
            return DosError::None;
        }
        machine.device_code = device_code;
        return DosError::FailOnInt24;
    }
    machine.extended = static_cast<DosError>(answer);
    if (machine.extended == DosError::SharingViolation) return DosError::AccessDenied;
    return machine.extended;
}

int16_t web_take_device_error() {
    const int16_t device_code = machine.device_code;
    machine.device_code = -1;
    return device_code;
}

uint8_t svc_dos_major() {
    return kWebDosMajor;
}

void svc_set_dta(FindRecord* record) {
    machine.dta = record;
}

uint8_t svc_get_break() {
    return machine.break_on;
}

void svc_set_break(uint8_t on) {
    machine.break_on = on;
}

void svc_get_int24(Int24Vector& vector) {
    vector.value = machine.int24;
}

void svc_set_int24(const Int24Vector& vector) {
    machine.int24 = vector.value;
}

void svc_library_int24(Int24Vector& vector) {
    vector.value = kWebLibraryInt24;
}

DosError svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    return take_number(web_folder_create(name, length_of(name), attributes), handle);
}

DosError svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    return take_number(web_folder_open(name, length_of(name), mode), handle);
}

DosError svc_close(uint16_t handle) {
    return web_answer(web_folder_close(handle));
}

DosError svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    return take_number(web_folder_read(handle, buffer, count), done);
}

DosError svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    done = 0;
    return take_number(web_folder_write(handle, data, count), done);
}

DosError svc_delete(const char* name) {
    return web_answer(web_folder_delete(name, length_of(name)));
}

DosError svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    const double answer = web_folder_seek(handle, origin, offset);
    if (answer < 0) return web_answer(static_cast<int32_t>(-answer));
    // The folder holds files in the page's memory, far below 4 GiB; what a
    // signed position cannot hold is refused all the same.
    if (answer > static_cast<double>(INT32_MAX)) return kPositionTooLarge;
    position = static_cast<uint32_t>(answer);
    return DosError::None;
}

DosError svc_get_attributes(const char* name, uint16_t& attributes) {
    return take_number(web_folder_attributes(name, length_of(name)), attributes);
}

DosError svc_set_attributes(const char* name, uint16_t attributes) {
    return web_answer(web_folder_set_attributes(name, length_of(name), attributes));
}

DosError svc_find_first(const char* name, uint16_t attributes) {
    const DosError code = web_answer(web_folder_find(name, length_of(name), attributes));
    if (code != DosError::None || machine.dta == nullptr) return code;
    FindRecord& record = *machine.dta;
    memset(&record, 0, sizeof record);
    record.search_attributes = static_cast<uint8_t>(attributes);
    record.attributes = static_cast<uint8_t>(web_folder_found(0));
    record.size = static_cast<uint32_t>(web_folder_found(1));
    record.time = static_cast<uint16_t>(web_folder_found(2));
    record.date = static_cast<uint16_t>(web_folder_found(3));
    web_folder_found_name(record.name);
    return DosError::None;
}

DosError svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    const double milliseconds = web_folder_stamp(handle);
    if (milliseconds < 0) return web_answer(static_cast<int32_t>(-milliseconds));
    stamp.part[0] = static_cast<uint32_t>(fmod(milliseconds, kTwoTo32));
    stamp.part[1] = static_cast<uint32_t>(milliseconds / kTwoTo32);
    stamp.part[2] = 0;
    return DosError::None;
}

DosError svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    const double milliseconds = static_cast<double>(stamp.part[1]) * kTwoTo32 + static_cast<double>(stamp.part[0]);
    return web_answer(web_folder_set_stamp(handle, milliseconds));
}

DosError svc_extended_error() {
    return machine.extended;
}

bool svc_critical_take(CriticalRecord& record) {
    if (!machine.critical) return false;
    machine.critical = false;
    record = machine.record;
    return true;
}
