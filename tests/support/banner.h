// The lines the program prints (core/messages.h), as the tests compare
// them, without their line ends (the host program ends them with LF, the DOS
// program with CR LF).
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "core/messages.h"

// After the screen is cleared, before the key is read.
inline const std::vector<std::string> kBannerLines(std::begin(lines::kBanner), std::end(lines::kBanner));

inline const std::string kNotThereLine = lines::kNoProgram;
inline const std::string kAbortedLine = lines::kAborted;
inline const std::string kCopyingLine = lines::kCopying;
inline const std::string kCompleteLine = lines::kComplete;
inline const std::string kNotFoundLine = lines::kNotFound;
inline const std::string kCopyFailedLine = lines::kCopyFailed;
inline const std::string kPatchFailedLine = lines::kPatchFailed;
inline const std::string kReadFailedLine = lines::kReadFailed;
inline const std::string kInTheWayLine = lines::kInTheWay;
inline const std::string kTooLargeLine = lines::kTooLarge;
inline const std::string kWaitingLine = lines::kWaiting;
inline const std::string kChangedLine = lines::kChanged;
inline const std::string kNotFinishedLine = lines::kNotFinished;
// The final wait: two empty lines, then the prompt.
inline const std::vector<std::string> kFinalWaitLines = {"", "", lines::kFinalPrompt};

// The untrapped-error report's line: "<message> in module BRENNICK at
// address <place>".
inline std::string report_line(const std::string& message, const std::string& place) {
    return message + lines::kReportModule + place;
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

// The untrapped-error report as text: the empty line it starts with, then
// its line.
inline std::string report_text(const std::string& message, const std::string& place,
                               const std::string& line_end = "\n") {
    return as_text({"", report_line(message, place)}, line_end);
}
