#include "patch/untrapped.h"

#include "fileservices/error_tables.h"
#include "platform/dos_error.h"

namespace {

// Run-time error numbers and their messages (the numbers the report knows;
// they are not DOS codes).
struct ErrorText {
    uint16_t number;
    const char* message;
};

const ErrorText kErrorTexts[] = {
    {5, "Illegal function call"}, {25, "Device fault"},           {53, "File not found"},    {57, "Device I/O error"},
    {58, "File already exists"},  {68, "Device unavailable"},     {70, "Permission denied"}, {71, "Disk not ready"},
    {72, "Disk-media error"},     {75, "Path/File access error"}, {76, "Path not found"},
};

const uint16_t kDeviceIoError = 57;

// Device error code (as INT 24h gets it) -> run-time error number: the file
// services' table, but for its two rows that are no message of the report
// (out of paper, 27, and any other code, 127), which are a device I/O error.
uint16_t device_error(int16_t device_code) {
    int16_t number = device_error_number(static_cast<uint16_t>(device_code));
    return (number == 27 || number == 127) ? kDeviceIoError : static_cast<uint16_t>(number);
}

void append(String& s, const char* text) {
    while (*text != '\0' && s.length < s.capacity) s.bytes[s.length++] = static_cast<unsigned char>(*text++);
}

void append_hex4(String& s, uint16_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        char digit[2] = {kDigits[(value >> shift) & 0xF], '\0'};
        append(s, digit);
    }
}

}  // namespace

uint16_t delete_error(const OpOutcome& outcome) {
    if (outcome.device_code >= 0) return device_error(outcome.device_code);
    if (outcome.code == code_of(DosError::SharingViolation)) return 70;
    if (outcome.code == code_of(DosError::AccessDenied)) return 75;
    return 53;  // no such file, and every other refusal
}

uint16_t rename_error(const OpOutcome& outcome) {
    if (outcome.device_code >= 0) return device_error(outcome.device_code);
    switch (static_cast<DosError>(outcome.code)) {
        case DosError::FileNotFound: return 53;
        case DosError::PathNotFound: return 76;
        // Among other causes, the new name exists; a platform that saw it
        // absent knows that permission was wanting.
        case DosError::AccessDenied: return outcome.target_absent ? 70 : 58;
        case DosError::SharingViolation: return 70;
        default: return 5;
    }
}

const char* error_message(uint16_t number) {
    for (const ErrorText& text : kErrorTexts) {
        if (text.number == number) return text.message;
    }
    return "Unprintable error";
}

void stop_with_untrapped_error(uint16_t number, ErrorPlace place) {
    // Nothing is left half-done from here on: let a held break or signal
    // act, and let a second run in the folder go on while this report waits.
    plat_release_interrupts();
    plat_unlock_folder();

    StringBuffer<96> line_storage;
    String& line = str_bind(line_storage);
    plat_print_line(line);  // the report starts on a line of its own
    append(line, error_message(number));
    append(line, " in module BRENNICK at address ");
    append_hex4(line, place.segment);
    append(line, ":");
    append_hex4(line, place.offset);
    plat_print_line(line);

    if (plat_console_interactive()) {
        str_release(line);
        plat_print_line(line);
        str_assign(line, "Hit any key to return to system");
        plat_print(line);
        plat_pause_short();
        plat_flush_keyboard();
        plat_wait_key(line);
        str_release(line);
        plat_print_line(line);
    }
    plat_end_program();
}

namespace {

bool failed(const OpOutcome& outcome) {
    return outcome.code != 0 || outcome.device_code >= 0;
}

[[noreturn]] void discard_and_stop(const String* discard, uint16_t number, ErrorPlace place) {
    if (discard != nullptr) (void)plat_delete(*discard);
    stop_with_untrapped_error(number, place);
}

}  // namespace

void delete_or_stop(const String& name, ErrorPlace place, const String* discard) {
    OpOutcome outcome = plat_delete(name);
    if (failed(outcome)) discard_and_stop(discard, delete_error(outcome), place);
}

void rename_or_stop(const String& from, const String& to, ErrorPlace place, const String* discard) {
    OpOutcome outcome = plat_rename(from, to);
    if (failed(outcome)) discard_and_stop(discard, rename_error(outcome), place);
}

void swap_in_or_restore(const String& working, const String& program, const String& backup) {
    OpOutcome swap = plat_rename(working, program);
    if (!failed(swap)) return;
    rename_or_stop(backup, program, kPlaceRenameBack);
    stop_with_untrapped_error(rename_error(swap), kPlaceSwapIn);
}
