// Failures of the main flow's own deletes and renames. The program sets no
// error trap, so such a failure ends it with the report of an untrapped
// run-time error, naming the module and the place of the failing step.
#pragma once

#include <stdint.h>

#include "core/string.h"
#include "fileservices/error_numbers.h"
#include "platform/program.h"

// Where a step that can fail lies, as the report writes it: SSSS:OOOO.
// Fixed per call site, so a report tells which step failed.
struct ErrorPlace {
    uint16_t segment;
    uint16_t offset;
};

static const ErrorPlace kPlaceDeleteStaleBackup = {0x0002, 0x0001};  // QBASIC.BAK of an earlier run
static const ErrorPlace kPlaceRenameToBackup = {0x0007, 0x0001};     // QBASIC.EXE -> QBASIC.BAK
static const ErrorPlace kPlaceSwapIn = {0x0007, 0x0002};             // QBASIC.$$$ -> QBASIC.EXE
static const ErrorPlace kPlaceDeleteWorkingCopy = {0x000B, 0x0001};  // QBASIC.$$$ after a failure
static const ErrorPlace kPlaceRenameBack = {0x000B, 0x0002};         // QBASIC.BAK -> QBASIC.EXE after that

// Every place, in the order of their numbers: a test holds them against the
// tables of places in the user's guides (README.md, doc/brennick.1,
// doc/BRENNICK.TXT), so a new one must be documented in all three.
static const ErrorPlace kPlaces[] = {kPlaceDeleteStaleBackup, kPlaceRenameToBackup, kPlaceSwapIn,
                                     kPlaceDeleteWorkingCopy, kPlaceRenameBack};

// The run-time error numbers that a delete or a rename meets.
ErrorNumber delete_error(const OpOutcome& outcome);
ErrorNumber rename_error(const OpOutcome& outcome);
const char* error_message(ErrorNumber number);

// Delete or rename, ending the program with the report when it fails. A
// working copy named in discard is deleted first, quietly: the report is
// about the step, and the copy must not outlive the run.
void delete_or_stop(const String& name, ErrorPlace place, const String* discard = nullptr);
void rename_or_stop(const String& from, const String& to, ErrorPlace place, const String* discard = nullptr);

// Renames the patched working copy to the program's name. When that fails,
// the backup gets the program's name back before the report, so the original
// is where the user left it; when that fails too, the report is about it.
void swap_in_or_restore(const String& working, const String& program, const String& backup);

[[noreturn]] void stop_with_untrapped_error(ErrorNumber number, ErrorPlace place);
