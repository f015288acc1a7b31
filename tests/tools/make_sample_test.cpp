// make_sample, the stand-in QBASIC.EXE generator, run as a process: what it
// does not understand it refuses with its usage line and exit code 2, and
// writes nothing (no file named after a mistyped option).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Compared with the whole of standard error, line end included, so a change to the usage text must
// be made here too.
const std::string kUsage = "usage: make_sample OUT [--size BYTES] [--at POSITION[:TEXT]]... [--none]\n";

TEST(MakeSample, RefusesWhatItDoesNotUnderstandAndWritesNothing) {
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"no arguments", {}},
        {"--help", {"--help"}},
        {"-h", {"-h"}},
        {"an option where OUT belongs", {"--size", "600", "OUT"}},
        {"an unknown option", {"OUT", "--bogus"}},
        {"a second OUT", {"OUT", "MORE"}},
        {"--size without its number", {"OUT", "--size"}},
        {"--size with a word", {"OUT", "--size", "ten"}},
        {"--size with a suffix", {"OUT", "--size", "10k"}},
        {"--size below zero", {"OUT", "--size", "-5"}},
        {"--size beyond a long", {"OUT", "--size", "99999999999999999999"}},
        {"--at with a word", {"OUT", "--at", "middle"}},
        {"--at without its position", {"OUT", "--at"}},
    };
    for (const auto& c : cases) {
        // All cases share the same expectations; the trace names the one that failed.
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a file left by one cannot be blamed on the next.
        TempDir dir;
        const RunResult run = run_program(MAKE_SAMPLE, dir.path(), "", c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, kUsage);
        EXPECT_EQ(run.out, "");
        // run_program keeps its redirections in another folder, so any name here would come from
        // make_sample.
        EXPECT_EQ(dir.names(), std::vector<std::string>{});
    }
}

TEST(MakeSample, WritesWhatItIsAskedFor) {
    TempDir dir;
    const RunResult run = run_program(MAKE_SAMPLE, dir.path(), "", {"OUT", "--size", "600", "--at", "10:*.txt"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string bytes = dir.read("OUT");
    // Stops the test on a wrong size, because substr would throw if the file were shorter than 9
    // bytes.
    ASSERT_EQ(bytes.size(), 600u);
    EXPECT_EQ(bytes.substr(0, 2), "MZ");
    // Position 10 counts from 1, while find counts from 0, hence 9.
    EXPECT_EQ(bytes.find('*'), 9u);
    EXPECT_EQ(bytes.substr(9, 5), "*.txt");
    // Searching on from 10, just past that star, shows that it is the only one.
    EXPECT_EQ(bytes.find('*', 10), std::string::npos);
}

TEST(MakeSample, TextThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    // Without a text of its own, --at places the five bytes of *.TXT: from 8 they would reach
    // position 12 of 10, and 6 would be the last place that fits.
    const RunResult run = run_program(MAKE_SAMPLE, dir.path(), "", {"OUT", "--size", "10", "--at", "8"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "make_sample: *.TXT at 8 does not fit in 10 bytes\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
