// Each seed decodes to the case it is written for: the seed generator and the
// fuzz targets' layout of their input agree.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/findtext_input.h"
#include "fuzz/scanfile_input.h"
#include "fuzz/seeds.h"
#include "tests/support/reference_search.h"

namespace {

// The explicit length keeps NUL and high bytes in the comparison; it must not be negative, since
// the cast would make it huge.
std::string bytes_of(const uint8_t* bytes, long length) {
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

TEST(FuzzSeeds, FindTextSeedsDecodeToTheirCases) {
    for (const FindTextSeed& seed : findtext_seeds()) {
        // Names the seed in each failure; EXPECT checks don't stop the loop, so one run reports
        // every seed that disagrees.
        SCOPED_TRACE(seed.name);
        const FindTextCase c = decode_findtext(seed.input.data(), seed.input.size());
        EXPECT_EQ(c.text_length, seed.text_length);
        EXPECT_EQ(bytes_of(c.pattern, c.pattern_length), seed.pattern);
        EXPECT_EQ(c.start, seed.start);
        // The expected answer is checked against the reference search, not FINDTEXT, so a mistake
        // in FINDTEXT cannot hide a wrong seed.
        EXPECT_EQ(reference::find(c.start, c.text, c.text_length, c.pattern, c.pattern_length), seed.found);
    }
}

TEST(FuzzSeeds, ScanFileSeedsDecodeToTheirCases) {
    for (const ScanFileSeed& seed : scanfile_seeds()) {
        SCOPED_TRACE(seed.name);
        // The pointers in c last only until the next decode, so each case is checked within its
        // own pass.
        const ScanFileCase c = decode_scanfile(seed.input.data(), seed.input.size());
        EXPECT_EQ(c.missing_file, seed.missing_file);
        EXPECT_EQ(c.size, seed.size);
        EXPECT_EQ(bytes_of(c.pattern, c.pattern_length), seed.pattern);
        EXPECT_EQ(c.start, seed.start);
        // The reference searches bytes in memory and opens no file, so the -1 expected for a
        // missing file is not compared here.
        if (c.missing_file) continue;
        long start = c.start;
        EXPECT_EQ(reference::scan(c.content, c.size, c.pattern, c.pattern_length, start), seed.found);
    }
}

}  // namespace
