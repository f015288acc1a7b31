// Strings for calling the core from tests: storage owned by the test, any
// bytes, any length, and room to grow up to a capacity.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "core/string.h"

class TestString {
public:
    explicit TestString(const std::string& bytes, size_t capacity = 0) : storage_(bytes.begin(), bytes.end()) {
        storage_.resize(capacity > bytes.size() ? capacity : bytes.size() + 1);
        str_bind(s_, storage_.data(), static_cast<uint16_t>(storage_.size()));
        s_.length = static_cast<uint16_t>(bytes.size());
    }
    TestString(const TestString&) = delete;
    TestString& operator=(const TestString&) = delete;

    String& get() { return s_; }
    operator String&() { return s_; }
    std::string bytes() const { return std::string(storage_.begin(), storage_.begin() + s_.length); }

private:
    std::vector<unsigned char> storage_;
    String s_;
};

inline std::string blanks(size_t n) {
    return std::string(n, ' ');
}

// A String over bytes the caller keeps, as long as the caller keeps them: for
// code that cannot hold a TestString (a fuzz target's static buffers).
inline String string_over(const void* bytes, size_t length) {
    String s;
    s.bytes = static_cast<unsigned char*>(const_cast<void*>(bytes));
    s.length = s.capacity = static_cast<uint16_t>(length);
    return s;
}

// A String over the bytes of a std::string that the caller keeps.
inline String view(std::string& bytes) {
    return string_over(bytes.data(), bytes.size());
}
