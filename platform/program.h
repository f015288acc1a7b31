// What the main flow asks of the machine besides the file services: the
// console, the keyboard, its own delete and rename, the folder lock, holding
// interrupts and the end of the program (the main flow itself, which the
// platform's start-up calls, is core/main_flow.h). Both platform folders give
// each slice the same file name: console.cpp (the screen), keyboard.cpp,
// file_ops.cpp (delete and rename), folder_lock.cpp, interrupts.cpp (hold and
// release) and program.cpp (start and end; the host starts in main.cpp, its
// entry point).
//
// These are C names, so that a test wraps one at link time by its name
// (tests/sim wraps plat_delete and plat_rename, PLACES.COM brennick_main and
// plat_end_program).
#pragma once

#include <stdint.h>

#include "core/string.h"
#include "platform/services.h"

// What became of a plat_delete or a plat_rename.
struct OpOutcome {
    // None when the step was done; else the DOS error code of the refusal:
    // FileNotFound for a name that holds no file the step may take, or that
    // is no DOS name; PathNotFound for a missing folder on the way;
    // AccessDenied for a file the step may not take (read-only, say) or a
    // new name that is taken; SharingViolation for a file in use. Beside a
    // device error it tells nothing more.
    DosError code;
    int16_t device_code;  // -1, or the device error code (as INT 24h gets it) that stopped the step
    // A rename refused for want of permission while nothing has the new name
    // (a platform that cannot tell leaves it false).
    bool target_absent = false;
};

// What a delete or rename of a name that is no DOS name comes to: what DOS
// says of a name it cannot take.
inline OpOutcome not_a_dos_name() {
    return {DosError::FileNotFound, -1};
}

// What plat_finish_copy found (the function says what each means).
enum class CopyFinish : uint8_t { Done, Changed, NotCarried };

// Why a run changed nothing, or stopped with a report, beyond the line the
// main flow printed: a step failed (the host then says which file and what
// the system answered), or the text was not there but the patch is.
enum class WhyNot : uint8_t { kFailed, kPatchedAlready };

// The standard streams, by their DOS handles.
static const uint8_t kStandardInput = 0;
static const uint8_t kStandardOutput = 1;
static const uint8_t kStandardError = 2;

// The keys the main flow and the keyboards name, as the one byte of a key.
static const uint8_t kEnter = 13;
static const uint8_t kEsc = 27;

// C linkage for the names alone: every caller is C++, so that OpOutcome, a
// C++ struct (its default member), comes back by value is no concern here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" {
void plat_clear_screen();                        // only where standard output is the screen
void plat_print(const String& text);             // the bytes, no line end
void plat_print_line(const String& line);        // the bytes and a line end
void plat_print_error_line(const String& line);  // the same on standard error (DOS: the console)
// Whether the standard stream (kStandardInput, kStandardOutput or
// kStandardError) is one of the run's own files, QBASIC.EXE, QBASIC.BAK or
// QBASIC.$$$ of the current folder, as the file services find those names:
// the very file, however it is reached. A platform without redirection
// says false.
bool plat_stream_is_own_file(uint8_t stream);
// Says more of why, where the platform can (the host: a line on standard
// error, "brennick: QBASIC.$$$: Read-only file system"); DOS and the page
// say nothing more, their lines being all a user of theirs reads.
void plat_tell_why(WhyNot why);
// One key, as one byte, or as 0 and the scan code for a function, cursor or
// editing key; or empty. DOS never waits: empty when no key is waiting. The
// host, on a terminal, waits for the next byte typed, since nothing else
// runs meanwhile, and is empty when what was typed is no key it knows.
// Redirected input: reads one byte, waiting for it; the end of the input ends
// the program (plat_end_program).
void plat_poll_key(String& key);
void plat_wait_key(String& key);  // one key, no echo; end of input ends the program
bool plat_console_interactive();  // standard input and standard output are both the console
void plat_pause_short();          // a short pause before the untrapped-error prompt
void plat_flush_keyboard();       // drops keys already typed
// The patched copy is whole and nothing more is written to it: it gets what
// the platform carries over beyond the DOS attributes (the host: owner,
// group, permission bits, ACL and extended attributes, read from the
// original the copy was made of and committed with the copy; DOS: nothing),
// and the original's name is looked at once more.
//   Done        the copy is ready to take the original's name.
//   Changed     the original's name no longer leads to the file copied, as
//               it was when it was copied (rewritten, replaced or gone since;
//               or a name that is no DOS name). A platform that cannot tell
//               says Done.
//   NotCarried  what is carried could not be given to the copy, or not
//               committed, otherwise than in the ways a thing cannot be
//               carried at all (which are passed over); or the copy's name no
//               longer holds the run's own copy.
// On anything but Done the main flow discards the copy.
CopyFinish plat_finish_copy(const String& original, const String& copy);
// The main flow's own delete and rename. They run outside the file
// services' frame, under the platform's own critical-error handler, so a
// device error comes back in the outcome instead of reaching the user. Each
// is one DOS step with DOS's rules: a read-only file is not deleted, and a
// rename never replaces what has the new name (but for the host's put-off
// file, below).
//
// The host puts off the delete of a file that the run did not make (the
// backup of an earlier run): plat_delete says None at once, and the file
// goes with the next plat_rename onto its name, in the same step, so that a
// rename that fails leaves it where it was. Any other plat_delete or
// plat_rename, plat_unlock_folder and plat_end_program delete it first; a
// delete done then tells no one whether it went.
OpOutcome plat_delete(const String& name);
OpOutcome plat_rename(const String& from, const String& to);
// From the user's yes until the outcome is printed no second run may work in
// the same folder: the lock waits for one that holds it, saying so. False
// when the user gave up during that wait (nothing is locked then): the run
// ends as if aborted. Where the folder or its file system gives no lock, the
// run goes on without one. The lock is released before any wait for a key.
bool plat_lock_folder();
void plat_unlock_folder();
// Between these two no interruption (break key, signals) may stop the program;
// one that arrives is acted on at plat_release_interrupts.
void plat_hold_interrupts();
void plat_release_interrupts();
[[noreturn]] void plat_end_program();  // puts back what start-up changed; exit code 0
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
