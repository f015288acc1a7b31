// Sample program files for the tests: MZ-headed bytes with "*.TXT" at a
// chosen place and nowhere else.
#pragma once

#include <stddef.h>

#include <string>

inline std::string sample_program(size_t size, size_t pattern_at) {
    std::string bytes(size, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    unsigned state = 12345;
    for (size_t i = 2; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>('0' + (state >> 16) % 10);  // digits: never part of "*.TXT"
    }
    bytes.replace(pattern_at, 5, "*.TXT");
    return bytes;
}

inline std::string patched(std::string bytes, size_t pattern_at) {
    bytes.replace(pattern_at, 5, std::string("*.* \0", 5));
    return bytes;
}
