// Each delete and rename of the main flow has its own place in the report,
// on Windows too: brennick.exe's own build with the chosen one failing
// (faulty_main.cpp) in a real folder under wine, and the folder keeping the
// original under one of its two names. The places a real folder reaches
// under wine (a protected or hidden backup, a folder named QBASIC.BAK) are
// the folders rows'; these are the rest, and each message of a cause.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/windows/support.h"

namespace {

const std::string kFaulty = beside_tests(BRENNICK_FAULTY);
const std::string kOriginal = sample_program(9000, {{4500, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 4500);
const std::string kStale = "stale backup";

using Files = std::map<std::string, std::string>;

TEST(Places, EachStepThatFailsReportsItsOwnPlace) {
    const struct {
        const char* what;
        const char* faults;
        std::string original;  // QBASIC.EXE before the run
        bool stale_backup;
        std::string message;
        ErrorPlace place;
        Files after;  // every file left, with its bytes
    } cases[] = {
        {"the stale backup is write-protected", "op-delete:1:device=0", kOriginal, true, "Permission denied",
         kPlaceDeleteStaleBackup, Files{{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {"the stale backup is shared", "op-delete:1:dos=32", kOriginal, true, "Permission denied",
         kPlaceDeleteStaleBackup, Files{{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {"QBASIC.EXE cannot become the backup", "op-rename:1:device=2", kOriginal, false, "Disk not ready",
         kPlaceRenameToBackup, Files{{"QBASIC.EXE", kOriginal}}},
        {"the patched copy cannot be renamed in", "op-rename:2:dos=5", kOriginal, false, "File already exists",
         kPlaceSwapIn, Files{{"QBASIC.$$$", kPatched}, {"QBASIC.EXE", kOriginal}}},
        {"... nor the backup back", "op-rename:2:dos=5,op-rename:3:device=12", kOriginal, false, "Device I/O error",
         kPlaceRenameBack, Files{{"QBASIC.$$$", kPatched}, {"QBASIC.BAK", kOriginal}}},
        {"the working copy of an unpatchable file cannot be deleted", "op-delete:1:device=10", sample_program(3000),
         true, "Device fault", kPlaceDeleteWorkingCopy,
         Files{{"QBASIC.$$$", sample_program(3000)}, {"QBASIC.BAK", kStale}, {"QBASIC.EXE", sample_program(3000)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", c.original);
        if (c.stale_backup) dir.write("QBASIC.BAK", kStale);
        const RunResult r = run_program(kFaulty, dir.path(), "\r\r", Input::kFile, {{"BRENNICK_FAULT", c.faults}});
        EXPECT_EQ(r.exit_code, 0u);
        const bool no_text = c.original.find("*.TXT") == std::string::npos;
        const std::string outcome = no_text ? as_text({lines::kNotFound}) : "";
        EXPECT_EQ(r.out, crlf(kBannerText + as_text({lines::kCopying}) + outcome + report_text(c.message, c.place)));
        std::vector<std::string> names;
        for (const auto& file : c.after) names.push_back(file.first);
        EXPECT_EQ(dir.names(), names);
        for (const auto& [name, bytes] : c.after) {
            if (dir.exists(name)) {
                EXPECT_TRUE(dir.read(name) == bytes) << name << " does not hold what it should";
            }
        }
    }
}

// What a failing delete or rename reports, by the cause: the message of the
// report for each device error code and each DOS refusal, at the stale
// backup's delete and at QBASIC.EXE's rename to the backup.
TEST(Places, EachCauseHasItsMessage) {
    const struct {
        const char* fault;
        const char* delete_message;
        const char* rename_message;
    } causes[] = {
        {"device=0", "Permission denied", "Permission denied"},  // write-protected
        {"device=1", "Device unavailable", "Device unavailable"},
        {"device=2", "Disk not ready", "Disk not ready"},
        {"device=7", "Disk-media error", "Disk-media error"},
        {"device=10", "Device fault", "Device fault"},
        {"device=12", "Device I/O error", "Device I/O error"},
        {"dos=2", "File not found", "File not found"},
        {"dos=3", "File not found", "Path not found"},
        {"dos=5", "Path/File access error", "File already exists"},
        {"dos=32", "Permission denied", "Permission denied"},  // a sharing violation
        {"dos=1", "File not found", "Illegal function call"},
    };
    for (const auto& cause : causes) {
        for (const bool rename : {false, true}) {
            SCOPED_TRACE(std::string(cause.fault) + (rename ? " at the rename" : " at the delete"));
            TempDir dir;
            dir.write("QBASIC.EXE", kOriginal);
            if (!rename) dir.write("QBASIC.BAK", kStale);
            const std::string fault = std::string(rename ? "op-rename:1:" : "op-delete:1:") + cause.fault;
            const RunResult r = run_program(kFaulty, dir.path(), "\r\r", Input::kFile, {{"BRENNICK_FAULT", fault}});
            const ErrorPlace place = rename ? kPlaceRenameToBackup : kPlaceDeleteStaleBackup;
            EXPECT_EQ(r.out,
                      crlf(as_text(untrapped_lines(rename ? cause.rename_message : cause.delete_message, place))));
            EXPECT_EQ(dir.read("QBASIC.EXE"), kOriginal);
            EXPECT_FALSE(dir.exists("QBASIC.$$$"));
        }
    }
}

}  // namespace
