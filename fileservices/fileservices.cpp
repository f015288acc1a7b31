// The routines on one file. Each body runs inside the call frame; a device
// error sends it straight to its error exit, which here is a return with the
// routine's failure value.
#include "fileservices/fileservices.h"

#include "fileservices/error_tables.h"
#include "fileservices/frame.h"
#include "fileservices/refinements.h"
#include "platform/services.h"

namespace {

// Read-only, hidden, system and archive files; no directories, no volume label.
const uint16_t kFindAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

uint16_t dos_handle(FileHandle handle) {
    return static_cast<uint16_t>(handle);
}

// Moves the pointer; false (with the failure recorded) when the move failed.
bool move_pointer(FileHandle handle, uint8_t origin, int32_t offset, uint32_t& position) {
    const DosError code = svc_seek(dos_handle(handle), origin, offset, position);
    if (device_error_struck()) return false;
    if (code == kPositionTooLarge) {
        record(LibraryCode::PositionTooLarge);
        return false;
    }
    if (code != DosError::None) {
        record(code);
        return false;
    }
    return true;
}

}  // namespace

int16_t FILEEXISTS(const String& name) {
    const Frame frame;
    svc_set_dta(find_record_area());
    if (device_error_struck()) return kFalse;
    if (!str_to_dos_name(name, name_area())) {
        record(LibraryCode::BadName);
        return kFalse;
    }
    const DosError code = svc_find_first(name_area(), kFindAttributes);
    if (device_error_struck()) return kFalse;
    if (code == DosError::None) return kTrue;
    // Not being there is the answer, not a failure.
    if (code != DosError::FileNotFound) record(code);
    return kFalse;
}

namespace {

void open_file(const String& name, uint8_t mode, FileHandle& handle) {
    if (!str_to_dos_name(name, name_area())) {
        record(LibraryCode::BadName);
        handle = -1;
        return;
    }
    uint16_t opened = 0;
    const DosError code = svc_open(name_area(), mode, opened);
    if (device_error_struck()) {
        // After an Ignore the open may have been done all the same.
        if (code == DosError::None) close_abandoned(opened);
        handle = -1;
        return;
    }
    if (code != DosError::None) {
        record_code(open_refinement(code_of(code)));
        handle = -1;
        return;
    }
    remember_opened(opened);
    handle = static_cast<FileHandle>(opened);
}

}  // namespace

void OPENFILE(const String& name, FileHandle& handle) {
    const Frame frame;
    open_file(name, kOpenReadWrite, handle);
}

void OPENFILEREAD(const String& name, FileHandle& handle) {
    const Frame frame;
    open_file(name, kOpenRead, handle);
}

void CLOSEFILE(const FileHandle& handle) {
    const Frame frame;
    // Standard handles belong to the program's own console, unless the
    // library opened that number itself.
    if (dos_handle(handle) < kDosStandardHandles && !forget_opened(dos_handle(handle))) {
        record(DosError::InvalidHandle);
        return;
    }
    const DosError code = svc_close(dos_handle(handle));
    if (device_error_struck()) return;
    if (code != DosError::None) record(code);
}

namespace {

// A read or a write of the whole of a String, by the DOS service given: one
// of no bytes is refused (a write of 0 bytes would have DOS cut the file at
// its position), and fewer bytes moved than asked is the routine's own short
// code.
template <typename Bytes, DosError (*kService)(uint16_t, Bytes*, uint16_t, uint16_t&)>
void transfer(const FileHandle& handle, Bytes* bytes, uint16_t length, LibraryCode short_code) {
    if (length == 0) {
        record(LibraryCode::BufferTooShort);
        return;
    }
    uint16_t done = 0;
    const DosError code = kService(dos_handle(handle), bytes, length, done);
    if (device_error_struck()) return;
    if (code != DosError::None) {
        record(code);
    } else if (done < length) {
        record(short_code);
    }
}

}  // namespace

void READFILE(const FileHandle& handle, String& buffer) {
    const Frame frame;
    transfer<void, svc_read>(handle, buffer.bytes, buffer.length, LibraryCode::ShortRead);
}

void WRITEFILE(const FileHandle& handle, const String& data) {
    const Frame frame;
    transfer<const void, svc_write>(handle, data.bytes, data.length, LibraryCode::ShortWrite);
}

void SEEKFILE(const FileHandle& handle, const Position& offset) {
    const Frame frame;
    if (handle == 0) {
        record(DosError::InvalidHandle);
        return;
    }
    uint32_t position = 0;
    (void)move_pointer(handle, kSeekStart, offset, position);
}

Position FILESIZE(const FileHandle& handle) {
    const Frame frame;
    uint32_t where = 0;
    uint32_t length = 0;
    uint32_t back = 0;
    if (!move_pointer(handle, kSeekCurrent, 0, where)) return -1;
    if (!move_pointer(handle, kSeekEnd, 0, length)) return -1;
    if (!move_pointer(handle, kSeekStart, static_cast<int32_t>(where), back)) return -1;
    // DOS reports sizes up to 4 GiB - 1; a Position holds 2 GiB - 1.
    if (length > static_cast<uint32_t>(INT32_MAX)) {
        record(LibraryCode::PositionTooLarge);
        return -1;
    }
    return static_cast<Position>(length);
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
