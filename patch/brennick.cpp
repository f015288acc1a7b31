// The main flow: the whole dialogue with the user and the patch itself.
//
// The original is never taken away before its successor is whole: the patch
// goes into a working copy, QBASIC.$$$, and only a complete, patched copy is
// swapped in (QBASIC.EXE becomes QBASIC.BAK, the copy becomes QBASIC.EXE).
// A run that does not patch changes nothing, and at every moment the original
// is there as QBASIC.EXE or as QBASIC.BAK.
#include "core/file_names.h"
#include "core/main_flow.h"
#include "core/messages.h"
#include "core/string.h"
#include "fileservices/error_numbers.h"
#include "fileservices/fileservices.h"
#include "patch/scan.h"
#include "patch/untrapped.h"
#include "platform/program.h"

namespace {

const uint16_t kCopyBufferSize = 2048;

// Where a fixed line goes.
enum class To : uint8_t { kScreen, kStandardError };

void print_fixed(const char* text, uint16_t length, To to) {
    StringBuffer<kLineMax> storage;
    String& line = str_bind(storage);
    str_assign_bytes(line, text, length);
    if (to == To::kStandardError) {
        plat_print_error_line(line);
    } else {
        plat_print_line(line);
    }
}

// Prints a fixed line; a text too long for the line buffer does not compile.
template <uint16_t N>
void say(const char (&text)[N], To to = To::kScreen) {
    static_assert(N - 1 <= kLineMax, "a line longer than the line buffer");
    print_fixed(text, N - 1, to);
}

// The length of a text, for the checks below.
constexpr uint16_t text_length(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

constexpr bool banner_fits() {
    for (const char* text : lines::kBanner) {
        if (text_length(text) > kLineMax) return false;
    }
    return true;
}

static_assert(banner_fits(), "a banner line longer than the line buffer");

void show_banner() {
    plat_clear_screen();
    StringBuffer<kLineMax> storage;
    String& line = str_bind(storage);
    for (const char* text : lines::kBanner) {
        str_assign(line, text);
        plat_print_line(line);
    }
}

// Binds a String to storage just as long as a fixed text (NULs included).
template <uint16_t N, uint16_t M>
String& fixed(StringBuffer<N>& storage, const char (&text)[M]) {
    static_assert(M - 1 == N, "the storage holds the text exactly");
    String& s = str_bind(storage);
    str_assign_bytes(s, text, N);
    return s;
}

// Positions are 32-bit and signed, so a QBASIC.EXE of 2^31 bytes or more can
// be neither scanned nor patched: FILESIZE says Overflow. It is opened for
// reading only, as the copy reads it. One whose size cannot be read for
// another reason is left to the copy, which says what it finds.
bool too_large_to_patch(const String& program_name) {
    FileHandle handle = 0;
    OPENFILEREAD(program_name, handle);
    if (FILEERROR() != 0) return false;
    const bool too_large = FILESIZE(handle) < 0 && ERRORNUMBER() == number_of(ErrorNumber::Overflow);
    CLOSEFILE(handle);
    return too_large;
}

// Copies QBASIC.EXE into the working copy; true when every byte went. The
// stage tells how far a copy that failed got.
bool make_working_copy(const String& program_name, const String& working_name, int16_t& copy_stage) {
    StringBuffer<kCopyBufferSize> copy_storage;
    String& copy_buffer = str_bind(copy_storage);
    copy_stage = kCopyStageNone;
    str_blanks(copy_buffer, kCopyBufferSize);
    COPYFILE(program_name, working_name, copy_buffer, copy_stage);
    bool copied = FILEERROR() == 0;
    str_clear(copy_buffer);
    return copied;
}

// Overwrites the five bytes at the found position. True when every step of
// the write went through; the file is closed whenever it was opened.
bool write_patch(const String& name, const String& replacement, Position found_position) {
    FileHandle handle = 0;
    OPENFILE(name, handle);
    if (FILEERROR() != 0) return false;

    bool written = false;
    Position patch_offset = found_position - 1;
    SEEKFILE(handle, patch_offset);
    if (FILEERROR() == 0) {
        WRITEFILE(handle, replacement);
        written = FILEERROR() == 0;
    }
    CLOSEFILE(handle);
    return written && FILEERROR() == 0;
}

// The working copy goes when the run does not patch; it is ours, so a failure
// to delete a whole copy is reported like any other.
void discard_working_copy(const String& working_name) {
    if (FILEEXISTS(working_name) != 0) delete_or_stop(working_name, kPlaceDeleteWorkingCopy);
}

// A copy that failed goes too, if it can: it may be a part, or only an entry
// that the disk never took (DOS keeps a create on a write-protected disk in
// its buffers), whose delete fails the same way. What cannot go, the next run
// overwrites; what the user is told is the copy's failure.
void discard_failed_copy(const String& working_name) {
    if (FILEEXISTS(working_name) != 0) (void)plat_delete(working_name);
}

// Attributes that protect or hide a file; a new QBASIC.EXE carries them over.
const int16_t kProtections = kAttrReadOnly | kAttrHidden | kAttrSystem;

// The name QBASIC.$$$ is the program's own, so a leftover file of that name
// loses its protections and the copy replaces it. Anything that is not a file
// (a directory, a device) is in the way. A name whose attributes cannot be
// read is left to the copy, which tells its own failure.
bool leftover_in_the_way(const String& working_name) {
    const int16_t attributes = FILEATTRIBUTES(working_name);
    if (attributes < 0) return false;
    if ((attributes & (kAttrDirectory | kAttrVolume | kAttrDevice)) != 0) return true;
    if ((attributes & kProtections) != 0) SETATTRIBUTES(working_name, attributes & ~kProtections);
    return false;
}

// Gives the new QBASIC.EXE the protections that the original had (read before
// the swap); a newly written file keeps its archive bit. What cannot be given
// changes nothing else: the patch is in place.
void carry_protections(const String& program_name, int16_t original_attributes) {
    if (original_attributes < 0 || (original_attributes & kProtections) == 0) return;
    SETATTRIBUTES(program_name, static_cast<int16_t>((original_attributes & kProtections) | kAttrArchive));
}

// A run whose keyboard or screen is one of its own files (`BRENNICK >
// QBASIC.BAK`, `< QBASIC.EXE`) would go on reading or writing a file that it
// renames, copies and replaces: it changes nothing, and says so where the
// user sees it, never into one of the files: on standard error when the
// output is one, and nowhere when that is one too (`2>&1`).
bool redirected_onto_own_files() {
    const bool output_own = plat_stream_is_own_file(kStandardOutput);
    if (!output_own && !plat_stream_is_own_file(kStandardInput)) return false;
    if (output_own && plat_stream_is_own_file(kStandardError)) return true;
    say(lines::kOwnRedirection, output_own ? To::kStandardError : To::kScreen);
    return true;
}

// A line that says why nothing changed, and what more the platform can
// tell of it.
template <uint16_t N>
void say_failed(const char (&text)[N]) {
    say(text);
    plat_tell_why(WhyNot::kFailed);
}

// Whether the copy holds the patch's five bytes where the text is not:
// QBASIC.EXE was patched before.
bool holds_the_patch(const String& working_name, const String& replacement) {
    Position start_position = 1;
    return SCANFILE(working_name, replacement, start_position) > 0;
}

// Any key but Enter, or a user who gave up waiting for another run: nothing
// has changed, and there is no final wait.
[[noreturn]] void abort_run() {
    say(lines::kAborted);
    plat_end_program();
}

// Makes the working copy, or says why there is none; true when it is whole.
bool prepare_working_copy(const String& program_name, const String& working_name) {
    if (too_large_to_patch(program_name)) {
        say(lines::kTooLarge);
        return false;
    }
    say(lines::kCopying);
    if (leftover_in_the_way(working_name)) {
        say_failed(lines::kInTheWay);
        return false;
    }
    int16_t copy_stage = kCopyStageNone;
    if (make_working_copy(program_name, working_name, copy_stage)) return true;
    // A create refused while the name is taken, by a leftover that cannot
    // go either (in a folder where nothing may be removed, say): that
    // leftover is in the way.
    const int16_t number = ERRORNUMBER();
    const bool refused =
        copy_stage == kCopyStageDestination &&
        (number == number_of(ErrorNumber::PathFileAccessError) || number == number_of(ErrorNumber::ReadOnlyFile));
    // A copy that never got as far as its working copy made none: a
    // QBASIC.$$$ there is not this run's (QBASIC.EXE may even lead to it).
    if (copy_stage >= kCopyStageDestination) discard_failed_copy(working_name);
    if (refused && FILEEXISTS(working_name) != 0) {
        say_failed(lines::kInTheWay);
        return false;
    }
    say_failed(lines::kCopyFailed);
    return false;
}

[[noreturn]] void final_wait() {
    say("");
    say("");
    say(lines::kFinalPrompt);
    StringBuffer<2> final_key_storage;
    String& final_key = str_bind(final_key_storage);
    plat_wait_key(final_key);
    plat_end_program();
}

}  // namespace

void brennick_main() {
    StringBuffer<5> pattern_storage, replacement_storage;
    StringBuffer<10> program_storage, backup_storage, working_storage;
    StringBuffer<2> key_storage;
    const String& pattern = fixed(pattern_storage, "*.TXT");
    const String& replacement = fixed(replacement_storage, "*.* \0");
    const String& program_name = fixed(program_storage, names::kProgram);
    const String& backup_name = fixed(backup_storage, names::kBackup);
    const String& working_name = fixed(working_storage, names::kWorking);
    String& key = str_bind(key_storage);

    if (redirected_onto_own_files()) plat_end_program();

    if (FILEEXISTS(program_name) == 0) {
        // Another run may be between its two renames: look again once no
        // other run works in the folder.
        if (!plat_lock_folder()) abort_run();
        const bool present = FILEEXISTS(program_name) != 0;
        plat_unlock_folder();
        if (!present) {
            say(lines::kNoProgram);
            final_wait();
        }
    }

    show_banner();
    while (key.length == 0) plat_poll_key(key);
    if (str_first_code(key) != kEnter) abort_run();

    // One run at a time in a folder: a second one waits here for the first,
    // unless its user gives up meanwhile.
    if (!plat_lock_folder()) abort_run();
    plat_hold_interrupts();

    if (prepare_working_copy(program_name, working_name)) {
        Position start_position = 1;
        const Position found_position = SCANFILE(working_name, pattern, start_position);
        if (found_position < 0) {
            discard_failed_copy(working_name);
            say_failed(lines::kReadFailed);
        } else if (found_position == 0) {
            say(lines::kNotFound);
            if (holds_the_patch(working_name, replacement)) plat_tell_why(WhyNot::kPatchedAlready);
            discard_working_copy(working_name);
        } else if (!write_patch(working_name, replacement, found_position)) {
            discard_working_copy(working_name);
            say_failed(lines::kPatchFailed);
        } else if (const CopyFinish finish = plat_finish_copy(program_name, working_name); finish != CopyFinish::Done) {
            // Someone else's update would survive only in QBASIC.BAK; a copy
            // without the original's owner or permissions would lock its users
            // out.
            discard_working_copy(working_name);
            if (finish == CopyFinish::Changed) {
                say(lines::kChanged);
            } else {
                say_failed(lines::kNotFinished);
            }
        } else {
            // The patched copy is whole: only now does anything of the user's move.
            const int16_t original_attributes = FILEATTRIBUTES(program_name);
            if (FILEEXISTS(backup_name) != 0) {
                delete_or_stop(backup_name, kPlaceDeleteStaleBackup, &working_name);
            }
            rename_or_stop(program_name, backup_name, kPlaceRenameToBackup, &working_name);
            swap_in_or_restore(working_name, program_name, backup_name);
            carry_protections(program_name, original_attributes);
            say(lines::kComplete);
        }
    }

    plat_release_interrupts();
    plat_unlock_folder();
    final_wait();
}
