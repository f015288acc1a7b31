// COPYFILE: one file into a new or emptied one through the caller's buffer,
// which also holds each name while DOS is asked about it.
#include "fileservices/error_tables.h"
#include "fileservices/fileservices.h"
#include "fileservices/frame.h"
#include "fileservices/refinements.h"
#include "platform/platform.h"

namespace {

const uint8_t kOpenRead = 0;
const uint16_t kOrdinaryFile = 0;

// How far the copy got, as the caller reads it afterwards.
enum : int16_t {
    kStageNothingTouched = 0,
    kStageSource = 1,
    kStageDestination = 2,
    kStagePartialDestination = 3,  // a write failed; the destination is to be removed
};

struct Copy {
    uint8_t break_setting;
    bool source_open;
    bool destination_open;
    bool have_stamp;
    uint16_t source;
    uint16_t destination;
    int16_t stage;
    FileStamp stamp;
};

// Everything up to the cleanup. Returning early is the error exit: the
// cleanup follows in either case.
void copy(Copy& c, const String& source, const String& destination, String& buffer) {
    c.break_setting = svc_get_break();
    if (device_error_struck()) return;
    svc_set_break(0);
    if (device_error_struck()) return;
    c.source_open = false;
    c.destination_open = false;
    c.stage = kStageNothingTouched;
    // The buffer must hold a name and its NUL as well as the data.
    if (buffer.length <= kNameMax) {
        record_code(kCodeBufferTooShort);
        return;
    }
    c.stage = kStageSource;
    uint16_t chunk = buffer.length;
    char* name = reinterpret_cast<char*>(buffer.bytes);
    if (!convert_name(source, name)) {
        record_code(kCodeBadName);
        return;
    }
    DosCode code = svc_open(name, kOpenRead, c.source);
    if (device_error_struck()) return;
    if (code != 0) {
        record_code(code);
        return;
    }
    c.source_open = true;
    // A stamp that cannot be read is not carried over; the copy itself goes on
    // (DOSBox, for one, fails this call without a reason).
    c.have_stamp = svc_get_stamp(c.source, c.stamp) == 0;
    if (device_error_struck()) return;

    c.stage = kStageDestination;
    if (!convert_name(destination, name)) {
        record_code(kCodeBadName);
        return;
    }
    code = svc_create(name, kOrdinaryFile, c.destination);
    if (device_error_struck()) return;
    if (code != 0) {
        record_code(create_refinement(code, name));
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
        if (code != 0) {
            record_code(code);
            c.stage = kStagePartialDestination;
            return;
        }
        if (got == 0) break;
        uint16_t put = 0;
        code = svc_write(c.destination, buffer.bytes, got, put);
        if (device_error_struck()) return;
        if (code != 0 || put != got) {
            record_code(code != 0 ? code : kCodeShortWrite);
            c.stage = kStagePartialDestination;
            return;
        }
    }
    if (c.have_stamp) {
        (void)svc_set_stamp(c.destination, c.stamp);
        if (device_error_struck()) return;
    }
}

// Closes what is open. Each file is marked closed before its close is asked
// for, so a device error during a close, which restarts the cleanup, closes
// nothing twice and cannot loop.
void clean_up(Copy& c, const String& destination, String& buffer) {
    for (;;) {
        if (c.source_open) {
            if (c.destination_open) {
                c.destination_open = false;
                (void)svc_close(c.destination);
                if (device_error_struck()) continue;
                if (c.stage == kStagePartialDestination) {
                    c.stage = kStageDestination;
                    char* name = reinterpret_cast<char*>(buffer.bytes);
                    (void)convert_name(destination, name);  // it converted before
                    (void)svc_delete(name);
                    if (device_error_struck()) continue;
                }
            }
            c.source_open = false;
            (void)svc_close(c.source);
            if (device_error_struck()) continue;
        }
        return;
    }
}

}  // namespace

void COPYFILE(const String& source, const String& destination, String& buffer, int16_t& stage) {
    frame_enter();
    Copy c;
    c.break_setting = 0;
    c.source_open = false;
    c.destination_open = false;
    c.have_stamp = false;
    c.source = 0;
    c.destination = 0;
    c.stage = kStageNothingTouched;
    copy(c, source, destination, buffer);
    clean_up(c, destination, buffer);
    stage = c.stage;
    svc_set_break(c.break_setting);
    // Nothing is left to do but leave: a device error here is only recorded.
    (void)device_error_struck();
    frame_leave();
}
