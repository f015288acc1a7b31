// The whole program, run as a process in real folders with redirected input:
// what it prints, what it leaves in the folder, and its exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs.h"

namespace {

// Runs the built program once per case in a fresh temporary folder, feeds it the case's keys as
// its input, and compares the printed text, the exit code and the files left behind with what that
// outcome must give. The exit code is 0 in every outcome tested here, so only the text and the
// folder tell a patch from a refusal. Unless the run completes, QBASIC.EXE must keep its bytes;
// when it completes, the earlier bytes must be in QBASIC.BAK.
const std::string kProgram = BRENNICK_BINARY;

using Names = std::vector<std::string>;

// One key is enough here: without QBASIC.EXE the program asks nothing and goes straight to its
// final wait.
TEST(MainFlow, NoProgramFile) {
    TempDir dir;
    dir.write("QBASIC.BAK", "stale backup");
    RunResult r = run_program(kProgram, dir.path(), "x");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, as_text({lines::kNoProgram}) + kFinalWaitText) << "no banner, no clear, one wait";
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK"}));
    EXPECT_EQ(dir.read("QBASIC.BAK"), "stale backup") << "the only copy of the original may be this one";
}

// The first key alone decides: in "y\r" the Enter that follows the letter must not start the
// patch.
TEST(MainFlow, AnyKeyButEnterAborts) {
    const struct {
        const char* what;
        // A std::string, because the NUL case needs an explicit length: built from a plain C
        // string it would be empty, and would test the end of input instead.
        std::string keys;
    } cases[] = {
        {"a letter", "y\r"}, {"Esc", "\x1b"}, {"Ctrl+C", "\x03"}, {"a NUL byte", std::string("\0", 1)},
        {"a blank", " "},
    };
    // The file holds a text that could be patched, so an abort that was ignored would show in its
    // bytes.
    const std::string original = sample_program(6000, {{3000, "*.TXT"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", original);
        dir.write("QBASIC.BAK", "stale backup");
        RunResult r = run_program(kProgram, dir.path(), c.keys);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, kBannerText + as_text({lines::kAborted})) << "ends at once, without the final wait";
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
        EXPECT_EQ(dir.read("QBASIC.EXE"), original);
        EXPECT_EQ(dir.read("QBASIC.BAK"), "stale backup");
    }
}

// Unlike a wrong key, an input that has ended gets no line about aborting: the output stops after
// the banner.
TEST(MainFlow, EndOfInputAtThePromptChangesNothing) {
    TempDir dir;
    const std::string original = sample_program(5000, {{10, "*.TXT"}});
    dir.write("QBASIC.EXE", original);
    RunResult r = run_program(kProgram, dir.path(), "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kBannerText);
    EXPECT_EQ(dir.names(), (Names{"QBASIC.EXE"}));
    EXPECT_EQ(dir.read("QBASIC.EXE"), original);
}

TEST(MainFlow, EnterPatchesTheFirstOccurrence) {
    const struct {
        const char* what;
        std::string keys;
        std::string original;
        // Counted from 1: in the file of 4321 bytes, position 4317 covers bytes 4317 to 4321, the
        // last five. Case does not matter to the search, so "*.txt" at 5000 wins over "*.TXT" at
        // 9000.
        size_t patched_position;
        bool stale_backup;
    } cases[] = {
        {"CR, a file of several blocks", "\rx", sample_program(20000, {{12000, "*.TXT"}}), 12000, false},
        {"LF is Enter too", "\nx", sample_program(9000, {{4500, "*.TXT"}}), 4500, false},
        {"at the very first byte", "\r\n", sample_program(100, {{1, "*.TXT"}}), 1, false},
        {"only the first of several", "\r\n",
         sample_program(20000, {{5000, "*.txt"}, {9000, "*.TXT"}, {15000, "*.TXT"}}), 5000, false},
        {"across the first block's end, small letters", "\r\n", sample_program(8000, {{4094, "*.tXt"}}), 4094, false},
        {"the last five bytes", "\r\n", sample_program(4321, {{4317, "*.TXT"}}), 4317, false},
        {"a backup of an earlier run is replaced", "\r\r", sample_program(3000, {{2000, "*.TXT"}}), 2000, true},
        {"the end of the input at the final wait", "\r", sample_program(3000, {{2000, "*.TXT"}}), 2000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", c.original);
        if (c.stale_backup) dir.write("QBASIC.BAK", "stale backup");
        RunResult r = run_program(kProgram, dir.path(), c.keys);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, run_ending_with(lines::kComplete));
        // The list is compared whole, so a working copy or lock file left behind fails the case
        // too.
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
        EXPECT_EQ(dir.read("QBASIC.BAK"), c.original) << "the backup is the file as it was";
        EXPECT_EQ(dir.read("QBASIC.EXE"), patched_at(c.original, c.patched_position))
            << "five bytes replaced, the length kept, nothing else changed";
    }
}

// A run that does not patch changes nothing at all: QBASIC.EXE keeps its
// bytes, its file (inode) and its date, and a backup of an earlier run stays.
TEST(MainFlow, PatternAbsentChangesNothing) {
    TempDir dir;
    // Two near misses: "*.TX" stops one letter short of the five, and "*?TXT" differs in its
    // second byte alone.
    const std::string original = sample_program(10000, {{400, "*.TX"}, {800, "*?TXT"}});
    dir.write("QBASIC.EXE", original);
    dir.write("QBASIC.BAK", "stale backup");
    struct stat before;
    // Taken before the run, since equal bytes alone would not reveal a rewrite: a copy renamed
    // into place changes the inode, and a write in place changes the date. Nanoseconds are
    // compared as well, because the run can end within the same second.
    ASSERT_EQ(0, stat(dir.file("QBASIC.EXE").c_str(), &before));
    RunResult r = run_program(kProgram, dir.path(), "\r\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, run_ending_with(lines::kNotFound));
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"})) << "no working copy is left";
    EXPECT_EQ(dir.read("QBASIC.EXE"), original);
    EXPECT_EQ(dir.read("QBASIC.BAK"), "stale backup");
    struct stat after;
    ASSERT_EQ(0, stat(dir.file("QBASIC.EXE").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// The deletes and renames that fail end the program with the report of an
// untrapped error; exit code 0 all the same.
TEST(MainFlow, UntrappedErrors) {
    const std::string original = sample_program(3000, {{2000, "*.TXT"}});
    const struct {
        const char* what;
        bool directory;  // a directory named QBASIC.BAK, else a read-only file of that name
        const char* message;
        ErrorPlace place;
    } cases[] = {
        {"a directory named QBASIC.BAK", true, "File already exists", kPlaceRenameToBackup},
        {"a read-only QBASIC.BAK", false, "Path/File access error", kPlaceDeleteStaleBackup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", original);
        if (c.directory) {
            ASSERT_EQ(mkdir(dir.file("QBASIC.BAK").c_str(), 0755), 0);
        } else {
            dir.write("QBASIC.BAK", "read-only backup");
            // On POSIX systems a file's own mode does not stop its deletion, the folder's does; so
            // the refusal expected here has to come from the program's own check.
            ASSERT_EQ(chmod(dir.file("QBASIC.BAK").c_str(), 0444), 0);
        }
        RunResult r = run_program(kProgram, dir.path(), "\r\r");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, as_text(untrapped_lines(c.message, c.place)));
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"})) << "no working copy is left";
        EXPECT_EQ(dir.read("QBASIC.EXE"), original) << "QBASIC.EXE keeps its name and its bytes";
        // A directory has no bytes to compare; for that case the list of names above shows that it
        // is still there.
        if (!c.directory) {
            EXPECT_EQ(dir.read("QBASIC.BAK"), "read-only backup");
        }
    }
}

// A copy that cannot be made must never be reported as a patch: here the
// disk fills up during the copy.
TEST(MainFlow, FullDiskChangesNothing) {
    TempDir dir;
    // The original takes 60 KB of the 96 KB, which leaves at most 36 KB for a working copy of 60
    // KB, so the copy starts and then runs out of room. Declared after dir, disk is destroyed
    // first, before the folder that holds its mount point.
    Tmpfs disk(dir.file("disk"), "size=96k");
    // The skip returns from the test, so nothing below runs against a disk that is not there.
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const std::string original = sample_program(60 * 1024, {{50000, "*.TXT"}});
    write_file(disk.path() + "/QBASIC.EXE", original);
    RunResult r = run_program(kProgram, disk.path(), "\r\r");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, run_ending_with(lines::kCopyFailed));
    EXPECT_FALSE(path_exists(disk.path() + "/QBASIC.$$$"));
    EXPECT_FALSE(path_exists(disk.path() + "/QBASIC.BAK"));
    EXPECT_TRUE(read_file(disk.path() + "/QBASIC.EXE") == original);
}

}  // namespace
