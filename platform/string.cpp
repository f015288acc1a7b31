/*
 * Text is kept as counted bytes in storage the caller lends, so a NUL can be a byte like any other
 * and nothing is allocated. str_bind must come first, since the makers write through its pointer
 * and check its capacity. They test the whole length before writing, so a result that does not fit
 * gives false and an empty String.
 */
#include "platform/string.h"

void str_bind(String& s, unsigned char* storage, uint16_t capacity) {
    s.bytes = storage;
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

bool str_join(String& out, const String& first, const String& second) {
    uint32_t total = static_cast<uint32_t>(first.length) + second.length;
    if (total > out.capacity) {
        out.length = 0;
        return false;
    }
    // Copy the second operand first and backwards, so that out may be either operand.
    unsigned char* to = out.bytes;
    // With "A" as first and "BCD" in out, D goes to 3, C to 2, B to 1; forwards, B would overwrite
    // C before it was read.
    for (uint16_t i = second.length; i > 0; --i) to[first.length + i - 1] = second.bytes[i - 1];
    if (to != first.bytes) {
        for (uint16_t i = 0; i < first.length; ++i) to[i] = first.bytes[i];
    }
    out.length = static_cast<uint16_t>(total);
    return true;
}

// target needs kDosNameMax + 1 bytes, for the NUL; a refusal leaves it untouched.
bool str_to_dos_name(const String& s, char* target) {
    if (s.length == 0 || s.length > kDosNameMax) return false;
    for (uint16_t i = 0; i < s.length; ++i) target[i] = static_cast<char>(s.bytes[i]);
    target[s.length] = '\0';
    return true;
}

bool str_equal(const String& a, const String& b) {
    if (a.length != b.length) return false;
    for (uint16_t i = 0; i < a.length; ++i) {
        if (a.bytes[i] != b.bytes[i]) return false;
    }
    return true;
}

// 0 means empty or a first byte of 0; only the length tells which.
uint8_t str_first_code(const String& s) {
    return s.length == 0 ? 0 : s.bytes[0];
}

// The storage stays bound, so s can be filled again without str_bind.
void str_release(String& s) {
    s.length = 0;
}
