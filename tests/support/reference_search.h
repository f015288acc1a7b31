// The pattern search written the plainest way, straight from its rules, to
// hold the real routines against. Plain ints, no early outs but the rules'.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace reference {

// Letters a to z become capitals by clearing bit 5; no other byte changes.
inline uint8_t fold(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c & 0xDF) : c;
}

// A "?" in the pattern takes any byte; other bytes must agree once folded.
inline bool same(uint8_t pattern_byte, uint8_t text_byte) {
    return pattern_byte == '?' || fold(pattern_byte) == fold(text_byte);
}

inline bool matches_at(const uint8_t* text, long p, const uint8_t* pattern, long pattern_length) {
    for (long i = 0; i < pattern_length; ++i) {
        if (!same(pattern[i], text[p - 1 + i])) return false;
    }
    return true;
}

// 1-based position of the leftmost occurrence at or after start, or 0.
inline long find(long start, const uint8_t* text, long text_length, const uint8_t* pattern, long pattern_length) {
    if (start < 1) return 0;
    if (text_length == 0) return 0;
    if (start > text_length) return 0;
    if (pattern_length == 0) return start;
    for (long p = start; p + pattern_length - 1 <= text_length; ++p) {
        if (matches_at(text, p, pattern, pattern_length)) return p;
    }
    return 0;
}

// The file scan over the whole content at once. start is the caller's
// variable: a value below 1 becomes 1, but only once there is something to
// search (a non-empty file at least as long as the pattern).
inline long scan(const uint8_t* content, long size, const uint8_t* pattern, long pattern_length, long& start) {
    if (size < 1) return 0;
    if (pattern_length > size) return 0;
    if (start < 1) start = 1;
    if (start > size) return 0;
    if (pattern_length == 0) return start;
    for (long p = start; p + pattern_length - 1 <= size; ++p) {
        if (matches_at(content, p, pattern, pattern_length)) return p;
    }
    return 0;
}

}  // namespace reference
