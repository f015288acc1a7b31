// The places in the untrapped-error report, met on DOS: PLACES.COM is
// BRENNICK.COM's core and platform with chosen deletes and renames failing
// (places.cpp, fail21.s), by a DOS code or by a device error raised through
// INT 24h. Each row checks the whole report line, message and place, and the
// folder afterwards; two device messages and two DOS codes among them, so
// that two places or two messages swapped are seen. On DOSBox (one session)
// and on FreeDOS (a boot per row).
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <map>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/support/text_lines.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});
const std::string kPatched = patched_at(kSmall, 1001);
const std::string kNoPattern = sample_program(3000);
const std::string kOldBackup = "an old backup\r\n";

struct PlaceCase {
    std::string name;
    std::string failing_calls;  // PLACES.COM's command tail: the calls that fail, on what, how
    std::map<std::string, std::string> files;
    std::vector<std::string> output_tail;  // the line before the report, "" and the report
    std::map<std::string, std::string> after;
};

const PlaceCase kCases[] = {
    // Nothing fails: the full run, for the stack it takes.
    {"NothingFails",
     "",
     {{"QBASIC.EXE", kSmall}},
     then_lines({lines::kComplete}, kFinalWaitLines),
     {{"QBASIC.EXE", kPatched}, {"QBASIC.BAK", kSmall}}},
    // The stale backup is deleted only after the copy is patched; the copy
    // goes quietly first.
    {"DeleteOfTheStaleBackupIsRefused",
     "41:QBASIC.BAK:C05",
     {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     {lines::kCopying, "", report_line("Path/File access error", kPlaceDeleteStaleBackup)},
     {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}},
    // DOS fails a write-protected delete with 02h, as if the file were
    // missing: only the handler's record tells.
    {"DeleteOfTheStaleBackupOnAWriteProtectedDisk",
     "41:QBASIC.BAK:D00",
     {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     {lines::kCopying, "", report_line("Permission denied", kPlaceDeleteStaleBackup)},
     {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}},
    {"RenameToTheBackupOnAWriteProtectedDisk",
     "56:QBASIC.EXE:D00",
     {{"QBASIC.EXE", kSmall}},
     {lines::kCopying, "", report_line("Permission denied", kPlaceRenameToBackup)},
     {{"QBASIC.EXE", kSmall}}},
    // The swap fails: the original gets its name back, the patched copy stays.
    {"SwapInOnADriveNotReady",
     "56:QBASIC.$$$:D02",
     {{"QBASIC.EXE", kSmall}},
     {lines::kCopying, "", report_line("Disk not ready", kPlaceSwapIn)},
     {{"QBASIC.EXE", kSmall}, {"QBASIC.$$$", kPatched}}},
    {"DeleteOfTheWorkingCopyOnADriveNotReady",
     "41:QBASIC.$$$:D02",
     {{"QBASIC.EXE", kNoPattern}},
     {lines::kNotFound, "", report_line("Disk not ready", kPlaceDeleteWorkingCopy)},
     {{"QBASIC.EXE", kNoPattern}, {"QBASIC.$$$", kNoPattern}}},
    // The swap and then the rename back fail: the second is reported.
    {"SwapInAndTheRenameBackFail",
     "56:QBASIC.$$$:C05 56:QBASIC.BAK:D00",
     {{"QBASIC.EXE", kSmall}},
     {lines::kCopying, "", report_line("Permission denied", kPlaceRenameBack)},
     {{"QBASIC.BAK", kSmall}, {"QBASIC.$$$", kPatched}}},
};

// PLACES.COM with the row's rules, Enter as its keys and its output
// redirected; read back are the output, its errorlevel check and the folder.
DosRow row_of(const PlaceCase& p) {
    return {.name = p.name,
            .folder = p.files,
            .programs = {{"PLACES.COM", PLACES_COM}},
            .inputs = {{"KEYS", "\r"}},
            .batch =
                [&p](const DosNames& at) {
                    return at.run(at.command("PLACES.COM") + " " + p.failing_calls, at.row_file("KEYS"),
                                  at.row_file("OUT"));
                },
            .outputs = {"OUT", "RC"}};
}

class ReportPlaces : public DosTableTest<PlaceCase, kCases, row_of> {};

TEST_P(ReportPlaces, MessagePlaceAndFolder) {
    const PlaceCase& p = test_case();
    const DosOutcome& o = outcome();
    // The harness's last line: the stack the run took, which must fit what
    // the linker script reserves for it.
    std::string output = o.file("OUT");
    const size_t stack_line = output.rfind("stack used ");
    ASSERT_NE(stack_line, std::string::npos) << output;
    char* end = nullptr;
    const unsigned long used = strtoul(output.c_str() + stack_line + 11, &end, 10);
    ASSERT_EQ(std::string(end, 4), " of ") << output;
    const unsigned long reserve = strtoul(end + 4, nullptr, 10);
    EXPECT_GT(used, 0ul);
    EXPECT_LE(used, reserve);
    // The figure is written here only, never copied into the sources.
    std::printf("%s: stack used %lu of %lu bytes\n", p.name.c_str(), used, reserve);
    output.erase(stack_line);

    const std::string tail = dos_lines(p.output_tail);
    ASSERT_GE(output.size(), tail.size()) << output;
    EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
    EXPECT_EQ(o.file("RC"), "0\r\n");
    // The names afterwards, then the bytes of each.
    expect_folder_files(o.folder.files, p.after);
}

// The days between the two dates of a line of PLACES MIDNIGHT's ("date
// 2026-12-22 2026-12-23"), after its word; -1 when the line is not one.
long days_across(const std::string& line, const std::string& word) {
    struct tm before = {}, after = {};
    const size_t at = word.size() + 1;
    if (line.compare(0, at, word + " ") != 0 || line.size() < at + 21) return -1;
    if (strptime(line.c_str() + at, "%Y-%m-%d", &before) == nullptr) return -1;
    if (strptime(line.c_str() + at + 11, "%Y-%m-%d", &after) == nullptr) return -1;
    return static_cast<long>((timegm(&after) - timegm(&before)) / (24 * 60 * 60));
}

// The pause before the untrapped-error prompt, run across midnight of the
// BIOS clock: DOS's date moves on by a day. FreeDOS only: DOSBox 0.74 keeps
// its DOS date apart from the BIOS midnight flag (measured: the date stays).
// Whether a kernel moves its date on at midnight at all is its own affair
// (a run on a genuine DOS 2 kernel saw the date stay): a control, midnight
// passed in a wait of the harness's own, tells first, and where the date
// stays there the row is skipped.
TEST(FreeDosPauseAcrossMidnight, LeavesDosItsDateChange) {
    SKIP_WITHOUT_FREEDOS();
    DosRow row;
    row.name = "PauseAcrossMidnight";
    row.programs = {{"PLACES.COM", PLACES_COM}};
    row.batch = [](const DosNames& at) {
        return dos_lines({at.command("PLACES.COM") + " MIDNIGHT > " + at.row_file("OUT")});
    };
    row.outputs = {"OUT"};
    const std::string output = run_on_freedos(row).file("OUT");
    // The control's line, the pause's and the stack's.
    const std::vector<std::string> lines = lines_of(output);
    ASSERT_GE(lines.size(), 2u) << output;
    const long control = days_across(lines[0], "control");
    ASSERT_GE(control, 0) << output;
    if (control == 0)
        GTEST_SKIP() << "the kernel does not move its date on at midnight of the BIOS clock, even in a wait that "
                        "leaves the midnight flag alone: "
                     << lines[0];
    EXPECT_EQ(control, 1) << output;
    EXPECT_EQ(days_across(lines[1], "date"), 1) << output;
}

INSTANTIATE_TEST_SUITE_P(Dosbox, ReportPlaces, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kCases)),
                         row_name<PlaceCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, ReportPlaces, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<PlaceCase>);

}  // namespace
