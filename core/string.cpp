/*
 * Fills and extends counted byte strings inside storage that str_bind has attached, which has to
 * come first because the other routines rely on capacity and bytes as they stand. The text
 * versions count up to the NUL, then copy by count. A size is checked before the first byte is
 * stored, so a refusal changes at most the length.
 */
#include "core/string.h"

void str_bind(String& s, unsigned char* storage, uint16_t capacity) {
    s.bytes = storage;
    // Storage beyond 32767 bytes goes unused, so that no length can pass kStringMax.
    s.capacity = capacity > kStringMax ? kStringMax : capacity;
    s.length = 0;
}

bool str_assign_bytes(String& s, const void* bytes, uint16_t count) {
    if (count > s.capacity) {
        s.length = 0;
        return false;
    }
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    for (uint16_t i = 0; i < count; ++i) s.bytes[i] = from[i];
    s.length = count;
    return true;
}

bool str_assign(String& s, const char* text) {
    uint16_t count = 0;
    while (count < kStringMax && text[count] != '\0') ++count;
    return str_assign_bytes(s, text, count);
}

bool str_blanks(String& s, uint16_t count) {
    if (count > s.capacity) {
        s.length = 0;
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) s.bytes[i] = 0x20;
    s.length = count;
    return true;
}

bool str_from_code(String& s, uint8_t code) {
    return str_assign_bytes(s, &code, 1);
}

bool str_append(String& s, const char* text) {
    uint16_t count = 0;
    while (count < kStringMax && text[count] != '\0') ++count;
    // All or nothing: with length 90, capacity 96 and 7 bytes to add, 97 > 96 drops the first 90
    // as well.
    if (static_cast<uint32_t>(s.length) + count > s.capacity) {
        s.length = 0;
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) s.bytes[s.length + i] = static_cast<unsigned char>(text[i]);
    s.length = static_cast<uint16_t>(s.length + count);
    return true;
}

bool str_append_hex4(String& s, uint16_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    char digits[5];
    // The shift runs 12, 8, 4, 0, so the highest digit comes first and leading zeros stay: 0x0A2F
    // gives "0A2F".
    for (int i = 0; i < 4; ++i) digits[i] = kDigits[(value >> (12 - 4 * i)) & 0xF];
    digits[4] = '\0';
    return str_append(s, digits);
}

bool str_to_dos_name(const String& s, char* target) {
    if (s.length == 0 || s.length > kDosNameMax) return false;
    for (uint16_t i = 0; i < s.length; ++i) target[i] = static_cast<char>(s.bytes[i]);
    target[s.length] = '\0';
    return true;
}

uint8_t str_first_code(const String& s) {
    return s.length == 0 ? 0 : s.bytes[0];
}

void str_clear(String& s) {
    s.length = 0;
}
