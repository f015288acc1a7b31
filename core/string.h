// The counted byte String that every routine passes around: a 16-bit length
// (at most 32767) and that many bytes, any value allowed, no terminator.
//
// Nothing here allocates. A String refers to storage that its owner provides
// (usually a StringBuffer on the owner's stack); "making" a String of n bytes
// fills that storage and fails when it cannot hold n bytes.
#pragma once

#include <stdint.h>

static const uint16_t kStringMax = 32767;

struct String {
    uint16_t length;
    uint16_t capacity;
    unsigned char* bytes;
};

// Storage and its String in one object. Keep it a plain aggregate so that it
// needs no constructor (there is no start-up code that would run one on DOS).
template <uint16_t N>
struct StringBuffer {
    unsigned char storage[N];
    String string;
};

// Binds s to storage of the given capacity and makes it empty.
void str_bind(String& s, unsigned char* storage, uint16_t capacity);

template <uint16_t N>
inline String& str_bind(StringBuffer<N>& b) {
    str_bind(b.string, b.storage, N);
    return b.string;
}

// Each of these returns false, leaving s empty, when the storage is too small.
bool str_assign(String& s, const char* text);  // the bytes of a NUL-terminated text
bool str_assign_bytes(String& s, const void* bytes, uint16_t count);
bool str_blanks(String& s, uint16_t count);   // count bytes of code 20h
bool str_from_code(String& s, uint8_t code);  // one byte of that code

// These add to the end of s; false, leaving s empty, when the storage is too small.
bool str_append(String& s, const char* text);     // the bytes of a NUL-terminated text
bool str_append_hex4(String& s, uint16_t value);  // four upper-case hexadecimal digits

// The longest line the program prints, its report included.
static const uint16_t kLineMax = 96;

// A DOS name: at most 64 bytes and a NUL, the limit of every DOS service
// that takes a name.
static const uint16_t kDosNameMax = 64;
static const uint16_t kDosNameSize = kDosNameMax + 1;  // a buffer for one: the bytes and the NUL

// The String's bytes as they are (no trimming, no change of case, no check of
// the characters) and a NUL, into target (at least kDosNameSize bytes);
// false, writing nothing, for an empty String or one longer than kDosNameMax.
bool str_to_dos_name(const String& s, char* target);

uint8_t str_first_code(const String& s);  // 0 for an empty String
void str_clear(String& s);                // empty again; nothing is freed, the storage stays the owner's

// The ASCII letters a to z as A to Z, every other byte as it is: how DOS
// compares names and how the scan matches the text, whatever code page the
// machine uses.
inline unsigned char ascii_upper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
inline char ascii_upper(char c) {
    return static_cast<char>(ascii_upper(static_cast<unsigned char>(c)));
}
// The ASCII letters A to Z as a to z: the other spelling of a name's letter.
inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
