// COPYFILE: one file into a new or emptied one through the caller's buffer,
// which also holds each name while DOS is asked about it.
#include "fileservices/error_tables.h"
#include "fileservices/fileservices.h"
#include "fileservices/frame.h"
#include "fileservices/refinements.h"
#include "platform/services.h"

namespace {

const uint16_t kOrdinaryFile = 0;

// What the cleanup and the end of the routine need to know.
struct Copy {
    bool have_break_setting;  // false when reading it met a device error
    uint8_t break_setting;
    bool source_open;
    bool destination_open;
    uint16_t source;
    uint16_t destination;
    int16_t stage;  // partial from a failed write until the cleanup deletes the part
};

// Everything up to the cleanup. Returning early is the error exit: the
// cleanup follows in either case.
void copy(Copy& c, const String& source, const String& destination, String& buffer) {
    c.break_setting = svc_get_break();
    if (device_error_struck()) return;
    c.have_break_setting = true;
    svc_set_break(0);
    if (device_error_struck()) return;
    // The buffer must hold a name and its NUL as well as the data.
    if (buffer.length <= kDosNameMax) {
        record(LibraryCode::BufferTooShort);
        return;
    }
    c.stage = kCopyStageSource;
    const uint16_t chunk = buffer.length;
    char* name = reinterpret_cast<char*>(buffer.bytes);
    if (!str_to_dos_name(source, name)) {
        record(LibraryCode::BadName);
        return;
    }
    DosError code = svc_open(name, kOpenRead, c.source);
    if (device_error_struck()) {
        if (code == DosError::None) close_abandoned(c.source);
        return;
    }
    if (code != DosError::None) {
        record(code);
        return;
    }
    c.source_open = true;
    // A stamp that cannot be read is not carried over; the copy itself goes on
    // (DOSBox, for one, fails this call without a reason).
    FileStamp stamp;
    const bool have_stamp = svc_get_stamp(c.source, stamp) == DosError::None;
    if (device_error_struck()) return;

    c.stage = kCopyStageDestination;
    if (!str_to_dos_name(destination, name)) {
        record(LibraryCode::BadName);
        return;
    }
    code = svc_create(name, kOrdinaryFile, c.destination);
    if (device_error_struck()) {
        if (code == DosError::None) close_abandoned(c.destination);
        return;
    }
    if (code != DosError::None) {
        record_code(create_refinement(code_of(code), name));
        return;
    }
    c.destination_open = true;

    for (;;) {
        uint16_t got = 0;
        code = svc_read(c.source, buffer.bytes, chunk, got);
        if (device_error_struck()) return;
        // DOS reports nothing but counts here; a platform that can fail the
        // read or write outright ends the copy as after a short write, with
        // its own code, so that no partial destination is left behind.
        if (code != DosError::None) {
            record(code);
            c.stage = kCopyStagePartial;
            return;
        }
        if (got == 0) break;
        uint16_t put = 0;
        code = svc_write(c.destination, buffer.bytes, got, put);
        if (device_error_struck()) return;
        if (code != DosError::None || put != got) {
            if (code != DosError::None) {
                record(code);
            } else {
                record(LibraryCode::ShortWrite);
            }
            c.stage = kCopyStagePartial;
            return;
        }
    }
    if (have_stamp) {
        (void)svc_set_stamp(c.destination, stamp);
        (void)device_error_struck();  // recorded; the cleanup follows all the same
    }
}

// Closes what is open, the destination first, and removes a partial one. A
// device error ends the step it strikes, with its number recorded, and the
// cleanup goes on with the next step. Each file is marked closed before its
// close is asked for, so none is closed twice.
void clean_up(Copy& c, const String& destination, String& buffer) {
    if (c.destination_open) {
        c.destination_open = false;
        (void)svc_close(c.destination);
        const bool closed = !device_error_struck();
        // Not closed, it cannot go: the partial stage tells the caller it is still there.
        if (closed && c.stage == kCopyStagePartial) {
            c.stage = kCopyStageDestination;
            char* name = reinterpret_cast<char*>(buffer.bytes);
            (void)str_to_dos_name(destination, name);  // it converted before
            (void)svc_delete(name);
            (void)device_error_struck();
        }
    }
    if (c.source_open) {
        c.source_open = false;
        (void)svc_close(c.source);
        (void)device_error_struck();
    }
}

}  // namespace

void COPYFILE(const String& source, const String& destination, String& buffer, int16_t& stage) {
    const Frame frame;
    Copy c = {};  // nothing open, no break setting yet, kCopyStageNone
    copy(c, source, destination, buffer);
    clean_up(c, destination, buffer);
    stage = c.stage;
    if (c.have_break_setting) {
        svc_set_break(c.break_setting);
        (void)device_error_struck();  // only recorded: nothing is left to do but leave
    }
}
