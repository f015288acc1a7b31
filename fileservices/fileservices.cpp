// The routines on one file. Each body runs inside the call frame; a device
// error sends it straight to its error exit, which here is a return with the
// routine's failure value.
#include "fileservices/fileservices.h"

#include "fileservices/error_tables.h"
#include "fileservices/frame.h"
#include "fileservices/refinements.h"
#include "platform/platform.h"

namespace {

// Read-only, hidden, system and archive files; no directories, no volume label.
const uint16_t kFindAttributes = 0x27;
const uint8_t kOpenReadWrite = 2;
const uint16_t kHighestStandardHandle = 4;

uint16_t dos_handle(FileHandle handle) {
    return static_cast<uint16_t>(handle);
}

int16_t file_exists(const String& name) {
    svc_set_dta(find_record_area());
    if (device_error_struck()) return kFalse;
    if (!convert_name(name, name_area())) {
        record_code(kCodeBadName);
        return kFalse;
    }
    DosCode code = svc_find_first(name_area(), kFindAttributes);
    if (device_error_struck()) return kFalse;
    if (code == 0) return kTrue;
    // Not being there is the answer, not a failure.
    if (code != kCodeFileNotFound) record_code(code);
    return kFalse;
}

void open_file(const String& name, FileHandle& handle) {
    if (!convert_name(name, name_area())) {
        record_code(kCodeBadName);
        handle = -1;
        return;
    }
    uint16_t opened = 0;
    DosCode code = svc_open(name_area(), kOpenReadWrite, opened);
    if (device_error_struck()) {
        handle = -1;
        return;
    }
    if (code != 0) {
        record_code(open_refinement(code));
        handle = -1;
        return;
    }
    handle = static_cast<FileHandle>(opened);
}

void close_file(FileHandle handle) {
    // Standard handles belong to the program's own console.
    if (dos_handle(handle) <= kHighestStandardHandle) {
        record_code(kCodeInvalidHandle);
        return;
    }
    DosCode code = svc_close(dos_handle(handle));
    if (device_error_struck()) return;
    if (code != 0) record_code(code);
}

void read_file(FileHandle handle, String& buffer) {
    if (buffer.length == 0) {
        record_code(kCodeBufferTooShort);
        return;
    }
    uint16_t done = 0;
    DosCode code = svc_read(dos_handle(handle), buffer.bytes, buffer.length, done);
    if (device_error_struck()) return;
    if (code != 0) {
        record_code(code);
    } else if (done < buffer.length) {
        record_code(kCodeShortRead);
    }
}

void write_file(FileHandle handle, const String& data) {
    // DOS would truncate the file at its position on a write of 0 bytes.
    if (data.length == 0) {
        record_code(kCodeBufferTooShort);
        return;
    }
    uint16_t done = 0;
    DosCode code = svc_write(dos_handle(handle), data.bytes, data.length, done);
    if (device_error_struck()) return;
    if (code != 0) {
        record_code(code);
    } else if (done < data.length) {
        record_code(kCodeShortWrite);
    }
}

void seek_file(FileHandle handle, Position offset) {
    if (handle == 0) {
        record_code(kCodeInvalidHandle);
        return;
    }
    uint32_t position = 0;
    DosCode code = svc_seek(dos_handle(handle), kSeekStart, offset, position);
    if (device_error_struck()) return;
    if (code != 0) record_code(code);
}

// Moves the pointer; false (with the failure recorded) when the move failed.
bool move_pointer(FileHandle handle, uint8_t origin, int32_t offset, uint32_t& position) {
    DosCode code = svc_seek(dos_handle(handle), origin, offset, position);
    if (device_error_struck()) return false;
    if (code != 0) {
        record_code(code);
        return false;
    }
    return true;
}

Position file_size(FileHandle handle) {
    uint32_t where = 0;
    uint32_t length = 0;
    uint32_t back = 0;
    if (!move_pointer(handle, kSeekCurrent, 0, where)) return -1;
    if (!move_pointer(handle, kSeekEnd, 0, length)) return -1;
    if (!move_pointer(handle, kSeekStart, static_cast<int32_t>(where), back)) return -1;
    return static_cast<Position>(length);
}

}  // namespace

int16_t FILEEXISTS(const String& name) {
    frame_enter();
    int16_t result = file_exists(name);
    frame_leave();
    return result;
}

void OPENFILE(const String& name, FileHandle& handle) {
    frame_enter();
    open_file(name, handle);
    frame_leave();
}

void CLOSEFILE(const FileHandle& handle) {
    frame_enter();
    close_file(handle);
    frame_leave();
}

void READFILE(const FileHandle& handle, String& buffer) {
    frame_enter();
    read_file(handle, buffer);
    frame_leave();
}

void WRITEFILE(const FileHandle& handle, const String& data) {
    frame_enter();
    write_file(handle, data);
    frame_leave();
}

void SEEKFILE(const FileHandle& handle, const Position& offset) {
    frame_enter();
    seek_file(handle, offset);
    frame_leave();
}

Position FILESIZE(const FileHandle& handle) {
    frame_enter();
    Position result = file_size(handle);
    frame_leave();
    return result;
}

int16_t FILEERROR() {
    return last_error_number() != 0 ? kTrue : kFalse;
}

int16_t ERRORNUMBER() {
    return last_error_number();
}

void SETERROR(const int16_t& number) {
    set_last_error_number(number);
}
