// Stand-in program files for the tests: an MZ header, then letters and
// digits (so no "*.TXT" and no "?" occurs by chance), and texts placed at
// 1-based positions, the way the program reports them.
#pragma once

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

inline const std::string kPatchBytes("*.* \0", 5);

inline std::string with_text_at(std::string bytes, size_t position, const std::string& text) {
    bytes.replace(position - 1, text.size(), text);
    return bytes;
}

inline std::string sample_program(size_t size, const std::vector<std::pair<size_t, std::string>>& texts = {}) {
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string bytes(size, ' ');
    for (size_t i = 0; i < size; ++i) bytes[i] = kChars[(i * 7 + i / 61) % (sizeof kChars - 1)];
    if (size >= 2) bytes.replace(0, 2, "MZ");
    for (const auto& [position, text] : texts) bytes = with_text_at(std::move(bytes), position, text);
    return bytes;
}

// Data files for the file services: every byte value, with no period of 256
// either, so that a chunk copied to the wrong place does not match by chance.
inline std::string sample_bytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 13 + i / 251) & 0xFF);
    return bytes;
}

// The file as the patch leaves it: five bytes replaced from position on.
inline std::string patched_at(std::string bytes, size_t position) {
    return with_text_at(std::move(bytes), position, kPatchBytes);
}
