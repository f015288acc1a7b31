// What the program prints, exactly.
#pragma once

#include <string>

inline const std::string kBanner =
    "                      Brennick\n"
    "                         The *.* patch for the MS-DOS 5.0 editor\n"
    "\n"
    "This is a patch utility that will change the DOS 5.0 EDIT default\n"
    "filespec from '*.TXT' to '*.*'.  This utility will make a copy of\n"
    "your original QBASIC.EXE (which DOS 5.0 also uses as an editor),\n"
    "and rename the original 'QBASIC.BAK'.  The utility will patch the\n"
    "copy of QBASIC.EXE so you will not have to backspace over 'TXT'\n"
    "for a file listing of all files in the current directory.\n"
    "This program must be run in the same directory that QBASIC.EXE\n"
    "resides in.\n"
    "\n"
    "Hit the ENTER key to patch QBASIC.EXE, or any other key to abort...\n"
    "\n"
    "\n";
inline const std::string kFinalWait = "\n\nHit any key...\n";
inline const std::string kCopying = "Making a working copy of QBASIC.EXE...\n";
inline const std::string kNotThere = "File not found!  Make sure I'm in the same directory as Qbasic.exe!\n";
inline const std::string kAborted = "Patch ABORTED...\n";
inline const std::string kComplete = "Patch complete...\n";
inline const std::string kNotFound = "Could not locate '*.TXT' so no changes were made to QBASIC.EXE...\n";
inline const std::string kCopyFailed =
    "Could not make a working copy of QBASIC.EXE so no changes were made to QBASIC.EXE...\n";

inline const std::string kPatchFailed = "Could not write the patch so no changes were made to QBASIC.EXE...\n";
