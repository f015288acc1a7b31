// FINDTEXT on Strings in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "patch/scan.h"
#include "tests/support/reference_search.h"
#include "tests/support/test_string.h"

namespace {

// One row of the table. Positions count from 1 and from the beginning of the text, whatever the
// start is, so 0 is free to mean no hit. With "*.TXT*.TXT" and start 2 the expected answer is 6,
// not 5.
struct Case {
    const char* what;
    int16_t start;
    // A std::string rather than a C string, so that a row can hold a NUL byte with its length
    // given.
    std::string text;
    std::string pattern;
    int16_t expected;
};

TEST(FindText, Cases) {
    const Case cases[] = {
        {"plain hit", 1, "abc*.TXTdef", "*.TXT", 4},
        {"leftmost of two", 1, "*.TXT*.TXT", "*.TXT", 1},
        {"start skips the first", 2, "*.TXT*.TXT", "*.TXT", 6},
        {"start exactly at a hit", 6, "*.TXT*.TXT", "*.TXT", 6},
        {"small letters in the text", 1, "xx*.txt", "*.TXT", 3},
        {"small letters in the pattern", 1, "xx*.TXT", "*.txt", 3},
        {"mixed case", 1, "*.tXt", "*.TxT", 1},
        {"? in the pattern matches any byte", 1, "*.TXT", "*.?XT", 1},
        {"? matches a NUL byte", 1, std::string("a\0c", 3), "a?c", 1},
        {"? in the text is an ordinary byte", 1, "*?TXT", "*.TXT", 0},
        {"E1 is not folded onto C1", 1, "\xE1", "\xC1", 0},
        // The first byte, tested on its own, at the edges of the letters:
        // A and Z match both cases, in the text as in the pattern, and the
        // bytes beside them ('@' 40h and '`' 60h, '[' 5Bh and '{' 7Bh) only
        // themselves.
        {"A first finds a", 1, "xa", "A", 2},
        {"a first finds A", 1, "xA", "a", 2},
        {"Z first finds z", 1, "xz", "Z", 2},
        {"z first finds Z", 1, "xZ", "z", 2},
        {"z first finds z", 1, "xz", "z", 2},
        {"Z first finds z before the rest", 1, "x.zip", "ZIP", 3},
        {"7B is not folded onto 5B", 1, "\x7B", "\x5B", 0},
        {"5B is not folded onto 7B", 1, "\x5B", "\x7B", 0},
        {"[ first finds [", 1, "x[", "[", 2},
        {"40 and 60 are not folded", 1, "`", "@", 0},
        {"60 and 40 are not folded", 1, "@", "`", 0},
        {"@ first finds @", 1, "x@", "@", 2},
        // Past the first byte, which is tested on its own, every byte goes
        // through the fold: there only a to z may lose bit 5.
        {"7B is not folded past the first byte", 1, "x{", "x[", 0},
        {"7C is not folded past the first byte", 1, "x|", "x\\", 0},
        {"7D is not folded past the first byte", 1, "x}", "x]", 0},
        {"7E is not folded past the first byte", 1, "x~", "x^", 0},
        {"7F is not folded past the first byte", 1, "x\x7F", "x_", 0},
        {"E1 is not folded past the first byte", 1, "x\xE1", "x\xC1", 0},
        {"FA is not folded past the first byte", 1, "x\xFA", "x\xDA", 0},
        {"start 0 finds nothing", 0, "*.TXT", "*.TXT", 0},
        {"negative start finds nothing", -5, "*.TXT", "*.TXT", 0},
        {"empty text", 1, "", "*.TXT", 0},
        {"empty text, empty pattern", 1, "", "", 0},
        {"start one past the end", 4, "abc", "", 0},
        {"empty pattern gives the start", 3, "abc", "", 3},
        {"pattern longer than what is left", 2, "*.TXT", "*.TXT", 0},
        {"pattern longer than the text", 1, "*.T", "*.TXT", 0},
        {"hit at the very end", 1, "abcd*.TXT", "*.TXT", 5},
        {"one byte at the last position", 3, "abc", "C", 3},
        {"partial match then a real one", 1, "*.TX*.TXT", "*.TXT", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text, pattern = c.pattern;
        String t = view(text), p = view(pattern);
        int16_t start = c.start;
        EXPECT_EQ(FINDTEXT(start, t, p), c.expected);
        EXPECT_EQ(start, c.start) << "the caller's start must not change";
        EXPECT_EQ(text, c.text) << "the text must not change";
    }
}

// 32767 is the largest int16_t. The five bytes put at offset 32762 fill the text to its last byte,
// and offset 32762 is position 32763.
TEST(FindText, LongestTextsStaySigned) {
    std::string text(32767, 'x');
    text.replace(32762, 5, "*.TXT");
    std::string pattern = "*.TXT";
    String t = view(text), p = view(pattern);
    int16_t start = 1;
    EXPECT_EQ(FINDTEXT(start, t, p), 32763);
    // Only one byte is left from here, so a five-byte pattern cannot fit. Its end would be
    // position 32771, which no int16_t holds.
    start = 32767;
    EXPECT_EQ(FINDTEXT(start, t, p), 0);
}

}  // namespace

namespace {

// Gives the plain search the same arguments and result type as FINDTEXT. The narrowing loses
// nothing here, as the texts are at most 40 bytes long.
int16_t reference_search(int16_t start, const std::string& text, const std::string& pattern) {
    return static_cast<int16_t>(
        reference::find(start, reinterpret_cast<const uint8_t*>(text.data()), static_cast<long>(text.size()),
                        reinterpret_cast<const uint8_t*>(pattern.data()), static_cast<long>(pattern.size())));
}

// Every place of the hit against the machine-word steps of the search, with
// near misses around it: bytes that differ from the wanted one in bit 5 only.
TEST(FindText, EveryAlignmentAgreesWithAPlainSearch) {
    // D4 is the filler's F4 without bit 5, and neither is a letter, so the last pattern must not
    // match the filler.
    const char* patterns[] = {"*.TXT", "txt", "T", "?.TXT", "\xD4X"};
    for (const char* pattern_text : patterns) {
        for (size_t length = 1; length <= 40; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string text(length, '\x0A');  // '*' with bit 5 flipped
                for (size_t i = 0; i < length; ++i) {
                    if (i % 3 == 1) text[i] = '\xF4';  // 't' with bit 7 set
                }
                std::string pattern = pattern_text;
                // The text keeps its length: near the end only the part of the pattern that fits
                // is written. With length 8 and at 6, "*.TXT" leaves just "*.", which must not
                // count as a hit.
                text.replace(at, std::min(pattern.size(), length - at), pattern, 0, length - at);
                // The third start is the planted place itself, counted from 1. For a text of one
                // byte, start 2 is already past the end.
                for (int16_t start : {int16_t{1}, int16_t{2}, static_cast<int16_t>(at + 1)}) {
                    String t = view(text), p = view(pattern);
                    ASSERT_EQ(FINDTEXT(start, t, p), reference_search(start, text, pattern))
                        << "pattern " << pattern_text << ", length " << length << ", at " << at << ", start " << start;
                }
            }
        }
    }
}

}  // namespace
