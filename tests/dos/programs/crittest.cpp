// The critical-error harness, a DOS program built like BRENNICK.COM: the file
// services and the DOS platform, with this file as its main. hook21.s raises
// INT 24h inside chosen INT 21h calls; each case checks the routine's error
// exit, its Last-error number, the handler's answer and the registers it kept,
// and the INT 24h vector before, during and after. One line per case.
#include "core/main_flow.h"
#include "core/string.h"
#include "fileservices/fileservices.h"
#include "platform/dos/dos.h"
#include "platform/program.h"
#include "tests/dos/programs/decimal.h"

extern "C" {
void hook21_entry();
extern uint32_t hook_old21;
extern volatile uint16_t hook_skip, hook_extended, hook_fired, hook_extended_calls;
extern volatile uint16_t hook_seen_offset, hook_seen_segment, hook_result;
extern volatile uint8_t hook_armed, hook_function, hook_device, hook_response, hook_registers_kept, hook_allowed,
    hook_perform;
}

namespace {

// ---- output ----

void print_text(const char* text) {
    StringBuffer<120> storage;
    String& s = str_bind(storage);
    str_assign(s, text);
    plat_print(s);
}

void print_number(int32_t value) {
    char digits[12];
    print_text(decimal(value, digits));
}

void end_line() {
    String empty;
    empty.length = empty.capacity = 0;
    empty.bytes = nullptr;
    plat_print_line(empty);
}

// ---- INT 21h hook ----

void arm(uint8_t function, uint16_t skip, uint8_t device, uint16_t extended, uint8_t allowed, bool perform = false) {
    hook_allowed = allowed;
    hook_perform = perform ? 1 : 0;
    hook_result = 0xFFFF;
    hook_function = function;
    hook_skip = skip;
    hook_device = device;
    hook_extended = extended;
    hook_fired = 0;
    hook_extended_calls = 0;
    hook_response = 0xFF;
    hook_registers_kept = 0;
    hook_seen_offset = hook_seen_segment = 0;
    hook_armed = 1;
}

void disarm() {
    hook_armed = 0;
    hook_extended = 0;
}

uint32_t seen_vector() {
    return (static_cast<uint32_t>(hook_seen_segment) << 16) | hook_seen_offset;
}

// ---- the cases ----

enum Routine : uint8_t {
    kExists,
    kOpen,
    kRead,
    kWrite,
    kSeek,
    kSize,
    kClose,
    kCopy,
    kDelete,
    kRename,
};

// Answers to INT 24h, and the allowed-answer bits DOS sets in AH from 3.10.
enum : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };
enum : uint8_t { kAllowFail = 0x08, kAllowRetry = 0x10, kAllowIgnore = 0x20, kAllowAll = 0x38 };

struct Case {
    const char* name;
    Routine routine;
    uint8_t function;     // the INT 21h function during which INT 24h strikes
    uint16_t skip;        // calls of it that go through first
    uint8_t device;       // device code in DI
    uint16_t extended;    // AH=59h's answer while the fault is handled
    uint8_t allowed;      // the answers DOS allows (DOS 3.10 and later look at them)
    uint8_t answer;       // the handler's answer from DOS 3.10; before, always Ignore
    bool done_anyway;     // after Ignore DOS does the call all the same (an open hands out a handle)
    int16_t number;       // Last-error number; for delete and rename the device code,
                          // or minus the DOS code; DOS 3 and later
    int16_t number_dos2;  // the same on DOS 2, which has no extended error
};

// The extended errors are those DOS gives for each device error (13h write
// protect, 14h unknown unit, 15h not ready, 17h CRC, 1Ah unknown media,
// 1Dh write fault, 1Fh general failure) or a sharing (20h) or lock (21h)
// violation.
const Case kCases[] = {
    {"exists-drive-not-ready", kExists, 0x4E, 0, 2, 0x15, kAllowAll, kIgnore, false, 71, 71},
    {"open-drive-not-ready", kOpen, 0x3D, 0, 2, 0x15, kAllowAll, kIgnore, false, 71, 71},
    {"open-sharing-violation", kOpen, 0x3D, 0, 12, 0x20, kAllowAll, kIgnore, false, 86, 57},
    {"open-lock-violation", kOpen, 0x3D, 0, 12, 0x21, kAllowAll, kIgnore, false, 85, 57},
    {"read-crc-error", kRead, 0x3F, 0, 4, 0x17, kAllowAll, kIgnore, false, 57, 57},
    {"read-unknown-device-code", kRead, 0x3F, 0, 0x2F, 0x1F, kAllowAll, kIgnore, false, 127, 127},
    {"write-protected", kWrite, 0x40, 0, 0, 0x13, kAllowAll, kIgnore, false, 70, 70},
    {"seek-unknown-media", kSeek, 0x42, 0, 7, 0x1A, kAllowAll, kIgnore, false, 72, 72},
    {"size-second-move-not-ready", kSize, 0x42, 1, 2, 0x15, kAllowAll, kIgnore, false, 71, 71},
    {"close-write-fault", kClose, 0x3E, 0, 10, 0x1D, kAllowAll, kIgnore, false, 25, 25},
    {"copy-source-open-not-ready", kCopy, 0x3D, 0, 2, 0x15, kAllowAll, kIgnore, false, 71, 71},
    {"copy-create-unknown-unit", kCopy, 0x3C, 0, 1, 0x14, kAllowAll, kIgnore, false, 68, 68},
    {"copy-read-not-ready", kCopy, 0x3F, 0, 2, 0x15, kAllowAll, kIgnore, false, 71, 71},
    {"copy-sharing-violation", kCopy, 0x3F, 0, 12, 0x20, kAllowAll, kIgnore, false, 86, 57},
    {"delete-find-write-protected", kDelete, 0x4E, 0, 0, 0x13, kAllowAll, kFail, false, 0, 0},
    {"delete-drive-not-ready", kDelete, 0x41, 0, 2, 0x15, kAllowAll, kFail, false, 2, 2},
    // One delete, INT 24h three times (its directory sector, both FATs).
    {"delete-write-protected", kDelete, 0x41, 0, 0, 0x13, kAllowAll, kFail, false, 0, 0},
    {"rename-write-fault", kRename, 0x56, 0, 10, 0x1D, kAllowAll, kFail, false, 10, 10},
    {"rename-sharing-violation", kRename, 0x56, 0, 12, 0x20, kAllowAll, kFail, false, -32, 12},
    // Neither Ignore (library) nor Fail (platform) allowed: the other one.
    {"open-no-ignore", kOpen, 0x3D, 0, 2, 0x15, kAllowFail | kAllowRetry, kFail, false, 71, 71},
    {"delete-no-fail", kDelete, 0x41, 0, 2, 0x15, kAllowIgnore | kAllowRetry, kIgnore, false, 2, 2},
    // DOS did the open after all: the handle it gave must not stay open.
    {"open-done-anyway", kOpen, 0x3D, 0, 2, 0x15, kAllowAll, kIgnore, true, 71, 71},
    {"copy-source-done-anyway", kCopy, 0x3D, 0, 2, 0x15, kAllowAll, kIgnore, true, 71, 71},
};

const char kDataName[] = "CRIT.DAT";
const char kCopyName[] = "COPY.DAT";
const char kOtherName[] = "CRIT2.DAT";

int failures = 0;

void fail(const Case& c, const char* what, int32_t got, int32_t expected) {
    ++failures;
    print_text("FAIL ");
    print_text(c.name);
    print_text(": ");
    print_text(what);
    print_text(" is ");
    print_number(got);
    print_text(", expected ");
    print_number(expected);
    end_line();
}

bool file_there(const char* name) {
    static FindRecord record;
    svc_set_dta(&record);
    return svc_find_first(name, 0) == DosError::None;
}

void make_data_file() {
    uint16_t handle = 0, done = 0;
    static const char kBytes[] = "Some bytes for the harness to read, write and copy.";
    svc_create(kDataName, 0, handle);
    svc_write(handle, kBytes, sizeof kBytes - 1, done);
    svc_close(handle);
    svc_delete(kCopyName);
}

String name_string(StringBuffer<16>& storage, const char* text) {
    String& s = str_bind(storage);
    str_assign(s, text);
    return s;
}

void run_case(const Case& c) {
    const bool dos3 = dos_major >= 3;
    // The allowed-answer bits and Fail came with DOS 3.10, not 3.00.
    const bool dos310 = dos_major > 3 || (dos_major == 3 && dos_minor >= 10);
    const uint8_t expected_answer = dos310 ? c.answer : static_cast<uint8_t>(kIgnore);
    const int16_t expected = dos3 ? c.number : c.number_dos2;
    const bool library = c.routine != kDelete && c.routine != kRename;

    make_data_file();
    StringBuffer<16> data_storage, copy_storage, other_storage;
    String data_name = name_string(data_storage, kDataName);
    String copy_name = name_string(copy_storage, kCopyName);
    String other_name = name_string(other_storage, kOtherName);

    // An open handle for the routines that take one, opened before arming.
    FileHandle handle = -1;
    if (c.routine == kRead || c.routine == kWrite || c.routine == kSeek || c.routine == kSize || c.routine == kClose) {
        OPENFILE(data_name, handle);
    }
    StringBuffer<100> buffer_storage;
    String& buffer = str_bind(buffer_storage);
    str_blanks(buffer, 100);
    StringBuffer<8> small_storage;
    String& small = str_bind(small_storage);
    str_blanks(small, 8);

    Int24Vector before;
    svc_get_int24(before);
    const uint8_t break_before = svc_get_break();

    int32_t value = 0, expected_value = 0;
    const char* value_name = "failure value";
    OpOutcome outcome = {DosError::None, -1};
    arm(c.function, c.skip, c.device, c.extended, c.allowed, c.done_anyway);
    switch (c.routine) {
        case kExists:
            value = FILEEXISTS(data_name);
            expected_value = 0;
            break;
        case kOpen: {
            FileHandle opened = 1;
            OPENFILE(data_name, opened);
            value = opened;
            expected_value = -1;
            break;
        }
        case kRead: READFILE(handle, small); break;
        case kWrite: WRITEFILE(handle, small); break;
        case kSeek: {
            Position offset = 3;
            SEEKFILE(handle, offset);
            break;
        }
        case kSize:
            value = FILESIZE(handle);
            expected_value = -1;
            break;
        case kClose: CLOSEFILE(handle); break;
        case kCopy: {
            int16_t stage = -7;
            COPYFILE(data_name, copy_name, buffer, stage);
            value = stage;
            expected_value = c.function == 0x3D ? 1 : 2;
            value_name = "stage";
            break;
        }
        case kDelete: outcome = plat_delete(data_name); break;
        case kRename: outcome = plat_rename(data_name, other_name); break;
    }
    disarm();
    Int24Vector after;
    svc_get_int24(after);

    const int failures_before = failures;
    // A write-protected delete writes three sectors, each its own INT 24h.
    const uint16_t raised = c.function == 0x41 && c.device == 0 ? 3 : 1;
    if (hook_fired != raised) fail(c, "INT 24h raised", hook_fired, raised);
    if (hook_registers_kept != 1) fail(c, "registers kept", hook_registers_kept, 1);
    if (!dos3 && hook_extended_calls != 0) fail(c, "extended error asked on DOS 2", hook_extended_calls, 0);
    if (dos3 && hook_extended_calls != raised) fail(c, "extended error asked", hook_extended_calls, raised);
    if (library) {
        Int24Vector own;
        svc_library_int24(own);
        if (seen_vector() != own.value) fail(c, "handler in force (library's)", 0, 1);
        if (hook_response != expected_answer) fail(c, "response", hook_response, expected_answer);
        if (ERRORNUMBER() != expected) fail(c, "Last-error number", ERRORNUMBER(), expected);
        if (value != expected_value) fail(c, value_name, value, expected_value);
        if (c.routine == kCopy && svc_get_break() != break_before)
            fail(c, "break checking", svc_get_break(), break_before);
        if (c.routine == kCopy && c.function != 0x3F && file_there(kCopyName)) fail(c, "destination created", 1, 0);
    } else {
        Int24Vector own = dos_own_vector(dos_platform_int24);
        if (seen_vector() != own.value) fail(c, "handler in force (platform's)", 0, 1);
        if (hook_response != expected_answer) fail(c, "response", hook_response, expected_answer);
        const uint16_t code = expected < 0 ? static_cast<uint16_t>(-expected) : 0;
        const int16_t device = expected < 0 ? -1 : expected;
        if (outcome.device_code != device) fail(c, "device code", outcome.device_code, device);
        if (code_of(outcome.code) != code) fail(c, "DOS code", code_of(outcome.code), code);
        if (!file_there(kDataName)) fail(c, "file kept", 0, 1);
    }
    if (after.value != before.value) fail(c, "INT 24h vector afterwards", 0, 1);
    // A handle DOS gave although the handler recorded a device error is
    // closed by the routine: closing it again is refused (6, invalid handle).
    if (c.done_anyway) {
        if (hook_result == 0xFFFF) {
            fail(c, "handle given by DOS", -1, 5);
        } else if (svc_close(hook_result) != DosError::InvalidHandle) {
            fail(c, "handle left open", hook_result, -1);
        }
    }

    if (handle > 4) svc_close(static_cast<uint16_t>(handle));
    svc_delete(kCopyName);
    svc_delete(kOtherName);
    if (failures == failures_before) {
        print_text("ok ");
        print_text(c.name);
        end_line();
    }
}

// The first letter of the command tail (PSP offset 81h on), upper case; 0
// for an empty tail.
char tail_letter() {
    uint8_t length, letter = 0;
    asm("movb 0x80, %0" : "=q"(length));
    for (uint16_t at = 0x81; at < 0x81 + length && letter == 0; ++at) {
        uint8_t c;
        asm("movb (%1), %0" : "=q"(c) : "b"(at) : "memory");
        if (c != ' ') letter = c;
    }
    return static_cast<char>(letter & 0xDF);
}

// "CRITTEST L" and "CRITTEST P": an INT 24h that allows only Retry, under
// the library's handler (a file service) or the platform's (a delete), with
// breaks held as during the program's file work. The handler answers Abort
// and DOS (here the hook, as DOS does) ends the program; what the next
// program finds is the test's to check.
void run_abort(char which) {
    StringBuffer<16> storage;
    String name = name_string(storage, kDataName);
    make_data_file();
    print_text(which == 'L' ? "abort under the library's handler" : "abort under the platform's handler");
    end_line();
    plat_hold_interrupts();
    if (which == 'L') {
        arm(0x3D, 0, 2, 0x15, kAllowRetry);
        FileHandle handle = -1;
        OPENFILE(name, handle);
    } else {
        arm(0x41, 0, 2, 0x15, kAllowRetry);
        plat_delete(name);
    }
    disarm();
    print_text("not ended by DOS; response ");
    print_number(hook_response);
    end_line();
}

// "CRITTEST N": the cases' names, one a line, and how many there are, so
// that the test checks every one of them without a list of its own.
void print_case_names() {
    uint16_t count = 0;
    for (const Case& c : kCases) {
        print_text("case ");
        print_text(c.name);
        end_line();
        ++count;
    }
    print_text("cases ");
    print_number(count);
    end_line();
}

}  // namespace

void brennick_main() {
    const char which = tail_letter();
    if (which == 'N') {
        print_case_names();
        plat_end_program();
    }
    print_text("dos ");
    print_number(dos_major);
    end_line();

    hook_old21 = dos_get_vector(0x21);
    dos_set_vector(0x21, dos_own_vector(hook21_entry).value);
    if (which == 'L' || which == 'P') run_abort(which);
    for (const Case& c : kCases) run_case(c);
    dos_set_vector(0x21, hook_old21);
    svc_delete(kDataName);

    print_text(failures == 0 ? "all passed" : "some failed");
    end_line();
    plat_end_program();
}
