// The main flow: the whole dialogue with the user and the patch itself.
//
// QBASIC.EXE is kept as QBASIC.BAK, a working copy is written under the name
// QBASIC.EXE, and the first "*.TXT" in the copy becomes "*.* " and a NUL. When
// the copy cannot be made or patched, the copy is deleted and QBASIC.BAK gets
// its old name back, so the folder holds either the patched copy and the
// original backup, or the original alone.
#include "fileservices/fileservices.h"
#include "patch/scan.h"
#include "patch/untrapped.h"
#include "platform/platform.h"
#include "platform/string.h"

namespace {

const uint16_t kCopyBufferSize = 2048;
const uint8_t kEnter = 13;

// Prints a fixed line; the texts here are all shorter than the buffer.
void say(const char* text) {
    StringBuffer<96> storage;
    String& line = str_bind(storage);
    str_assign(line, text);
    plat_print_line(line);
}

void say_empty_lines(int count) {
    for (int i = 0; i < count; ++i) say("");
}

void show_banner() {
    plat_clear_screen();
    say("                      Brennick");
    say("                         The *.* patch for the MS-DOS 5.0 editor");
    say("");
    say("This is a patch utility that will change the DOS 5.0 EDIT default");
    say("filespec from '*.TXT' to '*.*'.  This utility will make a copy of");
    say("your original QBASIC.EXE (which DOS 5.0 also uses as an editor),");
    say("and rename the original 'QBASIC.BAK'.  The utility will patch the");
    say("copy of QBASIC.EXE so you will not have to backspace over 'TXT'");
    say("for a file listing of all files in the current directory.");
    say("This program must be run in the same directory that QBASIC.EXE");
    say("resides in.");
    say("");
    say("Hit the ENTER key to patch QBASIC.EXE, or any other key to abort...");
    say_empty_lines(2);
}

// Overwrites the five bytes at the found position. True when every step of
// the write went through; the file is closed whenever it was opened.
bool write_patch(const String& program_name, const String& replacement, const Position& found_position) {
    FileHandle handle = 0;
    OPENFILE(program_name, handle);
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

// Puts the original back under its own name after the working copy failed.
void restore_original(const String& program_name, const String& backup_name) {
    if (FILEEXISTS(program_name) != 0) delete_or_stop(program_name, kPlaceDeleteWorkingCopy);
    rename_or_stop(backup_name, program_name, kPlaceRenameBack);
}

[[noreturn]] void final_wait() {
    say_empty_lines(2);
    say("Hit any key...");
    StringBuffer<2> final_key_storage;
    String& final_key = str_bind(final_key_storage);
    plat_wait_key(final_key);
    plat_end_program();
}

}  // namespace

void brennick_main() {
    StringBuffer<5> pattern_storage, replacement_storage;
    StringBuffer<4> stem_storage;
    StringBuffer<1> nul_storage;
    StringBuffer<10> program_storage, backup_storage;
    StringBuffer<2> key_storage, no_key_storage;
    String& pattern = str_bind(pattern_storage);
    String& replacement = str_bind(replacement_storage);
    String& stem = str_bind(stem_storage);
    String& nul = str_bind(nul_storage);
    String& program_name = str_bind(program_storage);
    String& backup_name = str_bind(backup_storage);
    String& key = str_bind(key_storage);
    const String& no_key = str_bind(no_key_storage);

    str_assign(pattern, "*.TXT");
    str_assign(stem, "*.* ");
    str_from_code(nul, 0);
    str_join(replacement, stem, nul);
    str_assign(program_name, "QBASIC.EXE");
    str_assign(backup_name, "QBASIC.BAK");

    if (FILEEXISTS(program_name) == 0) {
        say("File not found!  Make sure I'm in the same directory as Qbasic.exe!");
        final_wait();
    }

    show_banner();
    while (str_equal(key, no_key)) plat_poll_key(key);
    if (str_first_code(key) != kEnter) {
        say("Patch ABORTED...");
        plat_end_program();
    }

    // A backup left from an earlier run goes only now that the user has said
    // yes: until then it may be the only copy of the original.
    if (FILEEXISTS(backup_name) != 0) delete_or_stop(backup_name, kPlaceDeleteStaleBackup);

    plat_hold_interrupts();
    rename_or_stop(program_name, backup_name, kPlaceRenameToBackup);

    say("Making a working copy of QBASIC.EXE...");
    bool copied = false;
    {
        StringBuffer<kCopyBufferSize> copy_storage;
        String& copy_buffer = str_bind(copy_storage);
        int16_t copy_stage = 0;
        str_blanks(copy_buffer, kCopyBufferSize);
        COPYFILE(backup_name, program_name, copy_buffer, copy_stage);
        copied = FILEERROR() == 0;
        str_release(copy_buffer);
    }

    Position found_position = 0;
    if (copied) {
        Position start_position = 1;
        found_position = SCANFILE(program_name, pattern, start_position);
        // A working copy that cannot be opened was not really made.
        if (found_position < 0) copied = false;
    }

    if (!copied) {
        say("Could not make a working copy of QBASIC.EXE so no changes were made to QBASIC.EXE...");
        restore_original(program_name, backup_name);
    } else if (found_position != 0) {
        if (write_patch(program_name, replacement, found_position)) {
            say("Patch complete...");
        } else {
            say("Could not write the patch so no changes were made to QBASIC.EXE...");
            restore_original(program_name, backup_name);
        }
    } else {
        say("Could not locate '*.TXT' so no changes were made to QBASIC.EXE...");
        delete_or_stop(program_name, kPlaceDeleteWorkingCopy);
        rename_or_stop(backup_name, program_name, kPlaceRenameBack);
    }
    plat_release_interrupts();

    final_wait();
}
