// SCANFILE on real files through the real file services.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fileservices/fileservices.h"
#include "patch/scan.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

namespace {

// Filler that holds none of the patterns used here.
std::string filler(size_t size) {
    // Letters match in either case, so this filler does equal the X of "*.TXT". It gives no hit
    // only because the pattern's other bytes are missing, and a new pattern made of nothing but x
    // and ? would match it.
    return std::string(size, 'x');
}

// One scan. Positions count from 1, so in "ab*.TXT" the pattern is at 3.
struct Case {
    const char* what;
    std::string file;
    std::string pattern;
    Position start;
    // The position of the leftmost hit at or after the start, or 0 when there is none.
    Position expected;
    // SCANFILE takes the start by reference and may change it: -7 comes back as 1, while 0 stays 0
    // for an empty file.
    Position start_after;
};

TEST(ScanFile, Cases) {
    const std::string p = "*.TXT";
    // The block rows turn on the overlap. With a five-byte pattern the second block starts at
    // 4092, so a hit at 4093 or 4094, cut by the first block's end at 4096, lies whole in the
    // second. A full second block ends at 4092 + 4095 = 8187, which is the size 4096 + 4091, and a
    // hit on its last five bytes is at 8183.
    const Case cases[] = {
        {"empty file, start below 1 left as it was", "", p, 0, 0, 0},
        {"pattern longer than the file", "*.TX", p, 1, 0, 1},
        {"file of exactly the pattern's length without it", "*.TXX", p, 1, 0, 1},
        {"file of exactly the pattern's length with it", "*.txt", p, 1, 1, 1},
        {"start 0 searches from the first byte and is written back", "*.TXT", p, 0, 1, 1},
        {"negative start is written back as 1", "ab*.TXT", p, -7, 3, 1},
        {"start at the file size, one-byte pattern at the end", "abcdZ", "z", 5, 5, 5},
        {"start at the file size, longer pattern", "abcdZ", "dZ", 5, 0, 5},
        {"start beyond the file size", "abcde", "a", 6, 0, 6},
        {"empty pattern gives the start", "abcde", "", 3, 3, 3},
        {"empty pattern, start below 1", "abcde", "", -1, 1, 1},
        {"two hits: the first from 1", with_text_at(with_text_at(filler(20), 1, p), 8, p), p, 1, 1, 1},
        {"two hits: the second from 2", with_text_at(with_text_at(filler(20), 1, p), 8, p), p, 2, 8, 2},
        {"first byte of the file", with_text_at(filler(9000), 1, p), p, 1, 1, 1},
        {"last five bytes of the first block", with_text_at(filler(9000), 4092, p), p, 1, 4092, 1},
        {"across the first block's end, found in the second", with_text_at(filler(4098), 4094, p), p, 1, 4094, 1},
        {"across the first block's end, small letters", with_text_at(filler(9000), 4093, "*.txt"), p, 1, 4093, 1},
        {"the only block reaches the end, no hit", filler(4096), p, 1, 0, 1},
        {"short file, no hit", filler(100), p, 1, 0, 1},
        {"last block a full 4096 bytes ending at the end", with_text_at(filler(4096 + 4091), 8183, p), p, 1, 8183, 1},
        {"last block a full 4096 bytes, no hit", filler(4096 + 4091), p, 1, 0, 1},
        // The last block is short: what the block before left in the buffer
        // past its end ("XT", from offset 105) must not complete the "*.T"
        // at the end of the file.
        {"a short last block sees only the file's bytes",
         with_text_at(with_text_at(filler(4196), 106, "XT"), 4194, "*.T"), p, 1, 0, 1},
        {"start inside a later block", with_text_at(with_text_at(filler(20000), 100, p), 15000, p), p, 101, 15000, 101},
        {"? in the pattern", with_text_at(filler(5000), 4500, "*.TXT"), "*.?XT", 1, 4500, 1},
        {"? in the file where the dot is", with_text_at(filler(5000), 4500, "*?TXT"), p, 1, 0, 1},
        {"many blocks in", with_text_at(filler(30000), 25400, p), p, 1, 25400, 1},
        {"at the very end, many blocks in", with_text_at(filler(30000), 29996, p), p, 1, 29996, 1},
    };
    TempDir dir;
    // The scan gets a bare file name, so the working directory must be the folder that dir writes
    // to.
    ScopedChdir in_dir(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("SCAN.BIN", c.file);
        std::string name = "SCAN.BIN", pattern = c.pattern;
        // A fresh variable for the row, because the call writes to it.
        Position start = c.start;
        EXPECT_EQ(SCANFILE(view(name), view(pattern), start), c.expected);
        EXPECT_EQ(start, c.start_after);
        // Holds for rows without a hit too: finding nothing is a result of 0, not an error.
        EXPECT_EQ(ERRORNUMBER(), 0) << "the close succeeded";
        EXPECT_EQ(dir.read("SCAN.BIN"), c.file) << "the scan must not change the file";
    }
}

TEST(ScanFile, FileThatCannotBeOpened) {
    TempDir dir;
    ScopedChdir in_dir(dir.path());
    std::string pattern = "*.TXT";

    std::string missing = "MISSING.BIN";
    // A successful open would turn 0 into 1 in a file with bytes, so 0 shows whether the start was
    // touched.
    Position start = 0;
    EXPECT_EQ(SCANFILE(view(missing), view(pattern), start), -1);
    EXPECT_EQ(start, 0) << "the start keeps its value when the open fails";
    EXPECT_EQ(ERRORNUMBER(), 53) << "the open's error is left for the caller";

    // The pattern is at position 1, so -1 below can only come from the refused open, not from a
    // search without a hit.
    dir.write("RO.BIN", "*.TXT");
    ASSERT_EQ(chmod(dir.file("RO.BIN").c_str(), 0444), 0);
    std::string read_only = "RO.BIN";
    EXPECT_EQ(SCANFILE(view(read_only), view(pattern), start), -1);
    EXPECT_EQ(ERRORNUMBER(), 75);
}

// Patterns of a block's length or longer cannot move block by block; the scan
// must still end and give the leftmost occurrence.
TEST(ScanFile, PatternAsLongAsABlockOrLonger) {
    TempDir dir;
    ScopedChdir in_dir(dir.path());
    // Blocks that overlap by the pattern's length advance 4096 - 5 = 4091 bytes for "*.TXT", but 0
    // for a pattern of 4096 and less than 0 above that.
    for (size_t length : {4096u, 4097u, 9000u}) {
        SCOPED_TRACE(length);
        std::string pattern(length, 'p');
        // Different first and last bytes keep a shifted copy from matching.
        pattern[0] = '<';
        pattern[length - 1] = '>';
        pattern[length / 2] = '?';  // the wildcard still works across pieces
        std::string text = pattern;
        // The file holds ! where the pattern holds ?, so only the wildcard can make the hit.
        text[length / 2] = '!';
        std::string file = filler(4 * length);
        file = with_text_at(file, length + 3, text);
        // For length 4096 the copies fill 4099 to 8194 and 8197 to 12292, so they don't overlap.
        file = with_text_at(file, 2 * length + 5, text);
        dir.write("LONG.BIN", file);
        std::string name = "LONG.BIN";
        Position start = 1;
        EXPECT_EQ(SCANFILE(view(name), view(pattern), start), static_cast<Position>(length + 3));
        // One past the first hit, so the scan must go on to the second.
        start = static_cast<Position>(length + 4);
        EXPECT_EQ(SCANFILE(view(name), view(pattern), start), static_cast<Position>(2 * length + 5));
        start = static_cast<Position>(2 * length + 6);
        EXPECT_EQ(SCANFILE(view(name), view(pattern), start), 0);
    }
    // The occurrence fills the file's last bytes: the last candidate counts.
    const struct {
        size_t file_size, pattern_length;
    } at_the_end[] = {{4096, 4096}, {4097, 4096}, {4097, 4097}, {9000, 4096}, {9000, 4097}, {9000, 9000}};
    for (const auto& c : at_the_end) {
        SCOPED_TRACE(std::to_string(c.pattern_length) + " of " + std::to_string(c.file_size));
        std::string pattern(c.pattern_length, 'p');
        pattern[0] = '<';
        pattern[c.pattern_length - 1] = '>';
        // The last position where the pattern still fits: 9000 - 4097 + 1 = 4904, and 1 when both
        // sizes are equal. A loop that stops one candidate early would return 0.
        const Position expected = static_cast<Position>(c.file_size - c.pattern_length + 1);
        dir.write("LONG.BIN", with_text_at(filler(c.file_size), static_cast<size_t>(expected), pattern));
        std::string name = "LONG.BIN";
        Position start = 1;
        EXPECT_EQ(SCANFILE(view(name), view(pattern), start), expected);
    }
}

}  // namespace
