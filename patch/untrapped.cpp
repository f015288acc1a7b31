#include "patch/untrapped.h"

#include "core/dos_error.h"
#include "core/messages.h"
#include "fileservices/error_numbers.h"
#include "fileservices/error_tables.h"

namespace {

// The run-time error numbers that the report knows, and their messages.
struct ErrorText {
    ErrorNumber number;
    const char* message;
};

const ErrorText kErrorTexts[] = {
    {ErrorNumber::IllegalFunctionCall, "Illegal function call"},
    {ErrorNumber::DeviceFault, "Device fault"},
    {ErrorNumber::FileNotFound, "File not found"},
    {ErrorNumber::DeviceIoError, "Device I/O error"},
    {ErrorNumber::FileAlreadyExists, "File already exists"},
    {ErrorNumber::DeviceUnavailable, "Device unavailable"},
    {ErrorNumber::PermissionDenied, "Permission denied"},
    {ErrorNumber::DiskNotReady, "Disk not ready"},
    {ErrorNumber::DiskMediaError, "Disk-media error"},
    {ErrorNumber::PathFileAccessError, "Path/File access error"},
    {ErrorNumber::PathNotFound, "Path not found"},
};

// A device error's number comes from the library's device-error table, but
// for the two the report has no message for: out of paper, and the other
// error of every code beyond the table, are device I/O errors here.
ErrorNumber device_error(int16_t device_code) {
    const ErrorNumber number = device_error_number(static_cast<uint16_t>(device_code));
    if (number == ErrorNumber::OutOfPaper || number == ErrorNumber::OtherError) return ErrorNumber::DeviceIoError;
    return number;
}

}  // namespace

ErrorNumber delete_error(const OpOutcome& outcome) {
    if (outcome.device_code >= 0) return device_error(outcome.device_code);
    if (outcome.code == DosError::SharingViolation) return ErrorNumber::PermissionDenied;
    if (outcome.code == DosError::AccessDenied) return ErrorNumber::PathFileAccessError;
    return ErrorNumber::FileNotFound;  // no such file, and every other refusal
}

ErrorNumber rename_error(const OpOutcome& outcome) {
    if (outcome.device_code >= 0) return device_error(outcome.device_code);
    switch (outcome.code) {
        case DosError::FileNotFound: return ErrorNumber::FileNotFound;
        case DosError::PathNotFound: return ErrorNumber::PathNotFound;
        // Among other causes, the new name exists; a platform that saw it
        // absent knows that permission was wanting.
        case DosError::AccessDenied:
            return outcome.target_absent ? ErrorNumber::PermissionDenied : ErrorNumber::FileAlreadyExists;
        case DosError::SharingViolation: return ErrorNumber::PermissionDenied;
        default: return ErrorNumber::IllegalFunctionCall;
    }
}

const char* error_message(ErrorNumber number) {
    for (const ErrorText& text : kErrorTexts) {
        if (text.number == number) return text.message;
    }
    return "Unprintable error";
}

void stop_with_untrapped_error(ErrorNumber number, ErrorPlace place) {
    // Nothing is left half-done from here on: let a held break or signal
    // act, and let a second run in the folder go on while this report waits.
    plat_release_interrupts();
    plat_unlock_folder();

    StringBuffer<kLineMax> line_storage;
    String& line = str_bind(line_storage);
    plat_print_line(line);  // the report starts on a line of its own
    str_append(line, error_message(number));
    str_append(line, lines::kReportModule);
    str_append_hex4(line, place.segment);
    str_append(line, ":");
    str_append_hex4(line, place.offset);
    plat_print_line(line);
    plat_tell_why(WhyNot::kFailed);

    if (plat_console_interactive()) {
        str_clear(line);
        plat_print_line(line);
        str_assign(line, lines::kReportPrompt);
        plat_print(line);
        plat_pause_short();
        plat_flush_keyboard();
        plat_wait_key(line);
        str_clear(line);
        plat_print_line(line);
    }
    plat_end_program();
}

namespace {

bool failed(const OpOutcome& outcome) {
    return outcome.code != DosError::None || outcome.device_code >= 0;
}

[[noreturn]] void discard_and_stop(const String* discard, ErrorNumber number, ErrorPlace place) {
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
