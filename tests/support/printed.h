// What the program prints, as the tests expect it: composed from its own
// lines (core/messages.h) and the places of its report (patch/untrapped.h),
// none of them written again here. Lines come without their line ends (the
// host program ends them with LF, the DOS program with CR LF); as_text adds
// them.
#pragma once

#include <stdio.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/messages.h"
#include "patch/untrapped.h"

// After the screen is cleared, before the key is read.
inline const std::vector<std::string> kBannerLines(std::begin(lines::kBanner), std::end(lines::kBanner));
// The banner's prompt, its last line before the two empty ones.
inline const std::string kBannerPrompt = kBannerLines[kBannerLines.size() - 3];
// The final wait: two empty lines, then the prompt.
inline const std::vector<std::string> kFinalWaitLines = {"", "", lines::kFinalPrompt};

// A place as the report writes it: SSSS:OOOO.
inline std::string place_text(ErrorPlace place) {
    char text[10];
    snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(place.segment), static_cast<unsigned>(place.offset));
    return text;
}

// The untrapped-error report's line: "<message> in module BRENNICK at
// address <place>".
inline std::string report_line(const std::string& message, ErrorPlace place) {
    return message + lines::kReportModule + place_text(place);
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
inline std::vector<std::string> untrapped_lines(const std::string& message, ErrorPlace place) {
    return banner_then({lines::kCopying, "", report_line(message, place)});
}

// Lines as the program writes them, each followed by line_end.
inline std::string as_text(const std::vector<std::string>& lines, const std::string& line_end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + line_end;
    return text;
}

// The untrapped-error report as text: the empty line it starts with, then
// its line.
inline std::string report_text(const std::string& message, ErrorPlace place, const std::string& line_end = "\n") {
    return as_text({"", report_line(message, place)}, line_end);
}

// What the host program prints, its lines ended with LF: the banner, the
// final wait, and a whole run answered with Enter that ended with the line
// ending (the banner, the copy's line, ending, the final wait).
inline const std::string kBannerText = as_text(kBannerLines);
inline const std::string kFinalWaitText = as_text(kFinalWaitLines);
inline std::string run_ending_with(const std::string& ending) {
    return kBannerText + as_text({lines::kCopying, ending}) + kFinalWaitText;
}
