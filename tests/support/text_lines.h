// A text in its lines, for the tests that read a tool's answer, a guide or
// a log line by line.
#pragma once

#include <string>
#include <vector>

// Each line without its line feed; a last line without one counts, and an
// empty text has none.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
