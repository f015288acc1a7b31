// A number as the harness programs print it: its decimal digits, a minus
// before a negative one. The text ends digits and starts where the result
// points.
#pragma once

#include <stdint.h>

inline const char* decimal(int32_t value, char (&digits)[12]) {
    int at = 11;
    digits[at] = '\0';
    const bool negative = value < 0;
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits[--at] = '-';
    return digits + at;
}
