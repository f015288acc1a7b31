// brennick.exe, run as a process under wine in real folders with
// redirected input: what it prints (its lines ended CR LF), what it leaves
// in the folder, and its exit code; its main flow's paths as on Linux.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/windows/support.h"

namespace {

const std::string kProgram = beside_tests(BRENNICK_EXE);

using Names = std::vector<std::string>;

// What the program prints, as Windows text.
std::string lines_text(const std::vector<std::string>& lines) {
    // The line end goes in while the lines are joined, so this text is compared as it stands;
    // whole texts such as kBannerText are passed through crlf instead.
    return as_text(lines, "\r\n");
}
// The start of the output for runs that stop at the first key. Runs that get past it are compared
// with the whole text that ending_with gives.
const std::string kBanner = crlf(kBannerText);
std::string ending_with(const std::string& ending) {
    return crlf(run_ending_with(ending));
}

TEST(MainFlow, NoProgramFile) {
    TempDir dir;
    dir.write("QBASIC.BAK", "stale backup");
    // The single key is there for the final wait. If it were taken as the answer to the banner,
    // the run would print the aborted line, which the expected text does not have.
    RunResult r = run_program(kProgram, dir.path(), "x");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.out, lines_text({lines::kNoProgram}) + crlf(kFinalWaitText)) << "no banner, no clear, one wait";
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK"}));
    EXPECT_EQ(dir.read("QBASIC.BAK"), "stale backup") << "the only copy of the original may be this one";
}

TEST(MainFlow, AnyKeyButEnterAborts) {
    const struct {
        const char* what;
        // The first case puts an Enter after the letter: the first key alone must decide, or the
        // "\r" would start the patch. The NUL case gives its length of 1, because a std::string
        // made from the plain literal would be empty, and empty input is a different path that
        // prints the banner without the aborted line.
        std::string keys;
    } cases[] = {
        {"a letter", "y\r"}, {"Esc", "\x1b"}, {"Ctrl+C", "\x03"}, {"a NUL byte", std::string("\0", 1)},
        {"a blank", " "},
    };
    // The text is there to be found, so an unchanged file shows that the run stopped at the key
    // and not that it had nothing to patch.
    const std::string original = sample_program(6000, {{3000, "*.TXT"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", original);
        dir.write("QBASIC.BAK", "stale backup");
        RunResult r = run_program(kProgram, dir.path(), c.keys);
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_EQ(r.out, kBanner + lines_text({lines::kAborted})) << "ends at once, without the final wait";
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
        EXPECT_EQ(dir.read("QBASIC.EXE"), original);
        EXPECT_EQ(dir.read("QBASIC.BAK"), "stale backup");
    }
}

// The keys as cmd.exe and PowerShell hand them on: from a file (`<
// keys.txt`), or from a pipe (`echo.| brennick`, which sends CR LF); the
// end of either is the end of the input.
TEST(MainFlow, RedirectedKeys) {
    const std::string original = sample_program(5000, {{10, "*.TXT"}});
    const struct {
        const char* what;
        std::string keys;
        Input kind;
        // The whole of standard output. Input that ends before any key leaves the banner alone,
        // without the aborted line, while input that ends at the final wait prints the same as a
        // run that got its second key.
        std::string out;
        bool patched;
    } cases[] = {
        {"CR LF from a pipe", "\r\n", Input::kPipe, ending_with(lines::kComplete), true},
        {"LF alone from a file is Enter", "\n\n", Input::kFile, ending_with(lines::kComplete), true},
        {"a letter from a pipe", "n\r\n", Input::kPipe, kBanner + lines_text({lines::kAborted}), false},
        {"an empty file", "", Input::kFile, kBanner, false},
        {"an empty pipe", "", Input::kPipe, kBanner, false},
        {"the end of the input at the final wait", "\r", Input::kPipe, ending_with(lines::kComplete), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the QBASIC.BAK of a case that patches is not there
        // for the next one to find.
        TempDir dir;
        dir.write("QBASIC.EXE", original);
        RunResult r = run_program(kProgram, dir.path(), c.keys, c.kind);
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_EQ(r.out, c.out);
        // The backup exists exactly when the file was patched; a run that ends at the first key
        // leaves QBASIC.EXE alone in the folder.
        EXPECT_EQ(dir.names(), c.patched ? (Names{"QBASIC.BAK", "QBASIC.EXE"}) : (Names{"QBASIC.EXE"}));
        EXPECT_EQ(dir.read("QBASIC.EXE"), c.patched ? patched_at(original, 10) : original);
    }
}

TEST(MainFlow, EnterPatchesTheFirstOccurrence) {
    const struct {
        const char* what;
        // In the case of several, the first occurrence is in small letters, so a search that
        // minded case would patch 9000 instead of 5000 and fail.
        std::string original;
        // Counted from 1: text at 4317 fills bytes 4317 to 4321, the end of a file of 4321 bytes,
        // and text at 4094 fills bytes 4094 to 4098, on both sides of byte 4096.
        size_t patched_position;
        bool stale_backup;
    } cases[] = {
        {"a file of several blocks", sample_program(20000, {{12000, "*.TXT"}}), 12000, false},
        {"at the very first byte", sample_program(100, {{1, "*.TXT"}}), 1, false},
        {"only the first of several", sample_program(20000, {{5000, "*.txt"}, {9000, "*.TXT"}, {15000, "*.TXT"}}), 5000,
         false},
        {"across the first block's end, small letters", sample_program(8000, {{4094, "*.tXt"}}), 4094, false},
        {"the last five bytes", sample_program(4321, {{4317, "*.TXT"}}), 4317, false},
        {"a backup of an earlier run is replaced", sample_program(3000, {{2000, "*.TXT"}}), 2000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", c.original);
        if (c.stale_backup) dir.write("QBASIC.BAK", "stale backup");
        // Taken before the run, since afterwards the name QBASIC.EXE belongs to the new file. A
        // backup made by copying would have the right bytes but another id.
        const std::string original_id = file_id(dir.file("QBASIC.EXE"));
        RunResult r = run_program(kProgram, dir.path(), "\r\r");
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_EQ(r.out, ending_with(lines::kComplete));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
        EXPECT_EQ(dir.read("QBASIC.BAK"), c.original) << "the backup is the file as it was";
        EXPECT_EQ(file_id(dir.file("QBASIC.BAK")), original_id) << "the backup is the very file, renamed";
        EXPECT_EQ(dir.read("QBASIC.EXE"), patched_at(c.original, c.patched_position))
            << "five bytes replaced, the length kept, nothing else changed";
    }
}

// A run that does not patch changes nothing at all: QBASIC.EXE keeps its
// bytes, its file and its date, and a backup of an earlier run stays.
TEST(MainFlow, PatternAbsentChangesNothing) {
    TempDir dir;
    // Two near misses: the first lacks the last T, the second has a question mark where the dot
    // belongs. Neither may count as the text.
    const std::string original = sample_program(10000, {{400, "*.TX"}, {800, "*?TXT"}});
    dir.write("QBASIC.EXE", original);
    dir.write("QBASIC.BAK", "stale backup");
    const std::string id = file_id(dir.file("QBASIC.EXE"));
    WIN32_FILE_ATTRIBUTE_DATA before, after;
    // An ASSERT, because a failed call would leave nothing valid in before to compare the later
    // date with.
    ASSERT_TRUE(GetFileAttributesExW(wide(dir.file("QBASIC.EXE")).c_str(), GetFileExInfoStandard, &before));
    RunResult r = run_program(kProgram, dir.path(), "\r\n");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.out, ending_with(lines::kNotFound));
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"})) << "no working copy is left";
    EXPECT_EQ(dir.read("QBASIC.EXE"), original);
    EXPECT_EQ(dir.read("QBASIC.BAK"), "stale backup");
    // The same bytes under a new id would mean that the file had been replaced by a copy of
    // itself, which the comparison of contents cannot show.
    EXPECT_EQ(file_id(dir.file("QBASIC.EXE")), id);
    ASSERT_TRUE(GetFileAttributesExW(wide(dir.file("QBASIC.EXE")).c_str(), GetFileExInfoStandard, &after));
    // CompareFileTime gives 0 for equal times, so even a rewrite with the same bytes is noticed if
    // it moves the date.
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
}

// QBASIC.EXE patched already: the text is not there, the patch's bytes are,
// and standard error says so.
TEST(MainFlow, PatchedAlreadyIsSaid) {
    TempDir dir;
    // The patched file is built here and not by a first run, so the folder starts without a
    // backup, and the check of the names below also shows that none is made.
    const std::string patched = patched_at(sample_program(3000, {{2000, "*.TXT"}}), 2000);
    dir.write("QBASIC.EXE", patched);
    RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, ending_with(lines::kNotFound));
    EXPECT_EQ(r.err, "brennick: QBASIC.EXE: patched already\r\n");
    EXPECT_EQ(dir.names(), (Names{"QBASIC.EXE"}));
    EXPECT_EQ(dir.read("QBASIC.EXE"), patched);
}

}  // namespace
