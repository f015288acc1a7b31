// The counted String's makers, as the report builds its line with them.
#include <gtest/gtest.h>

#include <string>

#include "core/string.h"
#include "tests/support/test_string.h"

namespace {

// Appending fills the storage to the last byte, and a text that does not fit
// leaves the String empty rather than cut, as every String maker does.
TEST(StringAppend, FillsToCapacityAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* start;
        uint16_t capacity;
        const char* text;
        bool fits;
        const char* after;
    } cases[] = {
        {"", 4, "", true, ""},       {"", 4, "ABCD", true, "ABCD"},           {"AB", 4, "CD", true, "ABCD"},
        {"AB", 4, "CDE", false, ""}, {"ABC", 4, "D", true, "ABCD"},           {"ABC", 4, "DE", false, ""},
        {"", 1, "AB", false, ""},    {"x", 8, "\xFF\x80", true, "x\xFF\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.text);
        TestString s(c.start, c.capacity);
        EXPECT_EQ(c.fits, str_append(s, c.text));
        EXPECT_EQ(c.after, s.bytes());
    }
}

// The report's place: four capital hexadecimal digits, leading zeros kept.
TEST(StringAppend, HexIsFourCapitalDigits) {
    struct Case {
        uint16_t value;
        const char* digits;
    } cases[] = {{0x0000, "0000"}, {0x0007, "0007"}, {0x000B, "000B"}, {0xA5F0, "A5F0"}, {0xFFFF, "FFFF"}};
    for (const Case& c : cases) {
        TestString s(":", 5);
        EXPECT_TRUE(str_append_hex4(s, c.value));
        EXPECT_EQ(std::string(":") + c.digits, s.bytes());
    }
    TestString full("AB", 5);
    EXPECT_FALSE(str_append_hex4(full, 0x1234));  // three bytes of room are not four
    EXPECT_EQ("", full.bytes());
}

}  // namespace
