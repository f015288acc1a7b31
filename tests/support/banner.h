// The lines the program prints, exactly, without their line ends (the host
// program ends them with LF, the DOS program with CR LF).
#pragma once

#include <string>
#include <vector>

// After the screen is cleared, before the key is read.
inline const std::vector<std::string> kBannerLines = {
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

inline const std::string kNotThereLine = "File not found!  Make sure I'm in the same directory as Qbasic.exe!";
inline const std::string kAbortedLine = "Patch ABORTED...";
inline const std::string kCopyingLine = "Making a working copy of QBASIC.EXE...";
inline const std::string kCompleteLine = "Patch complete...";
inline const std::string kNotFoundLine = "Could not locate '*.TXT' so no changes were made to QBASIC.EXE...";
inline const std::string kCopyFailedLine =
    "Could not make a working copy of QBASIC.EXE so no changes were made to QBASIC.EXE...";
inline const std::string kPatchFailedLine = "Could not write the patch so no changes were made to QBASIC.EXE...";
inline const std::string kScanFailedLine = "Could not read the working copy so no changes were made to QBASIC.EXE...";
inline const std::string kInTheWayLine = "QBASIC.$$$ is in the way so no changes were made to QBASIC.EXE...";
inline const std::string kChangedLine =
    "QBASIC.EXE changed while it was copied so no changes were made to QBASIC.EXE...";
// The final wait: two empty lines, then the prompt.
inline const std::vector<std::string> kFinalWaitLines = {"", "", "Hit any key..."};

// The untrapped-error report's line: "<message> in module BRENNICK at
// address <place>".
inline std::string report_line(const std::string& message, const std::string& place) {
    return message + " in module BRENNICK at address " + place;
}

// Lines, then more lines.
inline std::vector<std::string> then_lines(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The banner, then what the run printed after it.
inline std::vector<std::string> banner_then(const std::vector<std::string>& more) {
    return then_lines(kBannerLines, more);
}

// A run that met an untrapped error once the working copy was under way: the
// banner, the copy's line, an empty line and the report.
inline std::vector<std::string> untrapped_lines(const std::string& message, const std::string& place) {
    return banner_then({kCopyingLine, "", report_line(message, place)});
}

// Lines as the program writes them, each followed by line_end.
inline std::string as_text(const std::vector<std::string>& lines, const std::string& line_end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + line_end;
    return text;
}
