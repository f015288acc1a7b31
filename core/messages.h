// Every line the program prints, written once: the main flow, the report of
// an untrapped error, the host's folder lock and the DOS start-up print them
// from here, and the tests expect them from here. The report's messages
// stay in the report's own table (patch/untrapped.cpp).
//
// The lines that end a run are in kEndLines: a test holds them against the
// user's guides (README.md, doc/brennick.1, doc/BRENNICK.TXT), so a new one
// must be documented in all three.
#pragma once

namespace lines {

// After the screen is cleared, before the key is read.
constexpr const char* const kBanner[] = {
    "                      Brennick",
    "                         The *.* patch for the MS-DOS 5.0 editor",
    "",
    "This is a patch utility that will change the DOS 5.0 EDIT default",
    "filespec from '*.TXT' to '*.*'.  This utility will make a copy of",
    "your original QBASIC.EXE (which DOS 5.0 also uses as an editor),",
    "and rename the original 'QBASIC.BAK'.  The utility will patch the",
    "copy of QBASIC.EXE so you will not have to backspace over 'TXT'",
    "for a file listing of all files in the current directory.",
    "This program must be run in the same directory that QBASIC.EXE",
    "resides in.",
    "",
    "Hit the ENTER key to patch QBASIC.EXE, or any other key to abort...",
    "",
    "",
};

// On the way.
constexpr char kCopying[] = "Making a working copy of QBASIC.EXE...";
constexpr char kWaiting[] = "Waiting for another run in this folder...";  // the host's folder lock

// How a run ends.
constexpr char kNoProgram[] = "File not found!  Make sure I'm in the same directory as Qbasic.exe!";
constexpr char kAborted[] = "Patch ABORTED...";
constexpr char kComplete[] = "Patch complete...";
constexpr char kNotFound[] = "Could not locate '*.TXT' so no changes were made to QBASIC.EXE...";
constexpr char kCopyFailed[] = "Could not make a working copy of QBASIC.EXE so no changes were made to QBASIC.EXE...";
constexpr char kPatchFailed[] = "Could not write the patch so no changes were made to QBASIC.EXE...";
constexpr char kReadFailed[] = "Could not read the working copy so no changes were made to QBASIC.EXE...";
constexpr char kInTheWay[] = "QBASIC.$$$ is in the way so no changes were made to QBASIC.EXE...";
constexpr char kTooLarge[] = "QBASIC.EXE is too large to patch so no changes were made to QBASIC.EXE...";
// The host's only: someone else changed QBASIC.EXE between the copy and the swap.
constexpr char kChanged[] = "QBASIC.EXE changed while it was copied so no changes were made to QBASIC.EXE...";
// Either program's, before anything else: its standard input or output is one
// of its own files, which the run would go on reading or writing while it
// replaces them.
constexpr char kOwnRedirection[] = "Input or output is QBASIC.EXE, QBASIC.BAK or QBASIC.$$$ so nothing was done...";
// The host's only, before anything else: fewer descriptors may be open than
// a run may need (`ulimit -n`), even once its soft limit is raised to the
// hard one; the run would fail on the way with a line that is not true.
constexpr char kFewDescriptors[] = "Too few file descriptors (ulimit -n) so no changes were made to QBASIC.EXE...";
// The host's only: the patched copy could not be given what QBASIC.EXE
// carries (owner, group, permissions, ACL, attributes), or not committed.
constexpr char kNotFinished[] = "Could not finish the working copy so no changes were made to QBASIC.EXE...";
// The DOS program's refusals, before anything else runs.
constexpr char kNot386[] = "Requires an 80386 or later";
constexpr char kOldDos[] = "Requires DOS 2.10 or later";
constexpr char kNoMemory[] = "Not enough memory";  // too small a memory block for code, data and stack

// The last prompt of a run that got that far, after two empty lines.
constexpr char kFinalPrompt[] = "Hit any key...";

// The report of an untrapped error: "<message> in module BRENNICK at address
// SSSS:OOOO", after an empty line; on the console then an empty line and the
// prompt.
constexpr char kReportModule[] = " in module BRENNICK at address ";
constexpr char kReportPrompt[] = "Hit any key to return to system";

constexpr const char* const kEndLines[] = {
    kNoProgram, kAborted, kComplete,    kNotFound,       kCopyFailed,     kPatchFailed, kReadFailed, kInTheWay,
    kTooLarge,  kChanged, kNotFinished, kOwnRedirection, kFewDescriptors, kNot386,      kOldDos,     kNoMemory,
};

}  // namespace lines
