// A String over the bytes of a std::string, for calling the core from tests.
#pragma once

#include <string>

#include "platform/string.h"

inline String view(std::string& bytes) {
    String s;
    s.bytes = reinterpret_cast<unsigned char*>(&bytes[0]);
    s.length = s.capacity = static_cast<uint16_t>(bytes.size());
    return s;
}
