// BRENNICK.COM switches Ctrl+Break checking off and takes over INT 23h and
// 24h for its run; whatever way it ends, the next program must find them,
// and INT 1Bh, as they were. PROBE.COM (probe.s) sets the break state and
// prints it with the three vectors before each run and prints them again
// after it. DOSBox runs every row in one session, FreeDOS boots one per row.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"

namespace {

struct Ending {
    std::string name{};
    bool break_on = true;        // the break state before the run
    bool program_file = true;    // QBASIC.EXE is there
    std::string contents{};      // of QBASIC.EXE
    bool directory_bak = false;  // a directory named QBASIC.BAK
    std::string keys{};
    bool keys_from_program = false;  // standard input is QBASIC.EXE itself
    std::string dos_version{};       // "" for the engine's own
    std::string output_tail{};       // how BRENNICK.COM's output ends on this path
};

const std::string kWithPattern = sample_program(2005, {{1003, "*.TXT"}});
const std::string kWithoutPattern = sample_program(2002);

// The last line of a path that ends in the final wait, then that wait, each
// line ended with CR LF as the DOS program ends them.
std::string then_final_wait(const std::string& line) {
    return dos_lines(then_lines({line}, kFinalWaitLines));
}
const std::string kAbortPrompt = dos_lines({kBannerPrompt, "", ""});

const std::vector<Ending> kEndings = {
    {.name = "NoProgram", .program_file = false, .keys = "x", .output_tail = then_final_wait(lines::kNoProgram)},
    {.name = "NoProgramAndNoInput",
     .program_file = false,
     .keys = "",
     .output_tail = then_final_wait(lines::kNoProgram)},
    {.name = "AKeyButEnterAborts",
     .contents = kWithPattern,
     .keys = "x",
     .output_tail = kAbortPrompt + dos_lines({lines::kAborted})},
    {.name = "EnterPatches", .contents = kWithPattern, .keys = "\rx", .output_tail = then_final_wait(lines::kComplete)},
    {.name = "ProgramWithoutTheText",
     .contents = kWithoutPattern,
     .keys = "\rx",
     .output_tail = then_final_wait(lines::kNotFound)},
    {.name = "EnterPatchesAndTheInputEndsBeforeTheFinalWait",
     .contents = kWithPattern,
     .keys = "\r",
     .output_tail = then_final_wait(lines::kComplete)},
    {.name = "FolderNamedLikeTheBackupStopsTheRename",
     .contents = kWithPattern,
     .directory_bak = true,
     .keys = "\r",
     .output_tail = dos_lines({"", report_line("File already exists", kPlaceRenameToBackup)})},
    {.name = "EndOfInputAtThePrompt", .contents = kWithPattern, .keys = "", .output_tail = kAbortPrompt},
    {.name = "Dos200IsTooOld",
     .contents = kWithPattern,
     .keys = "\rx",
     .dos_version = "2.00",
     .output_tail = dos_lines({lines::kOldDos})},
    // Refused at start-up: its input is one of its own files.
    {.name = "InputFromTheProgramIsRefused",
     .contents = kWithPattern,
     .keys_from_program = true,
     .output_tail = dos_lines({lines::kOwnRedirection})},
    {.name = "EnterPatchesWithBreakCheckingOff",
     .break_on = false,
     .contents = kWithPattern,
     .keys = "\rx",
     .output_tail = then_final_wait(lines::kComplete)},
};

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A row as the engines run it: PROBE.COM sets the break state and reports
// it with the vectors (BEFORE), BRENNICK.COM runs with its keys and output
// redirected, and PROBE.COM reports again (AFTER). Read back are those, the
// output and its errorlevel check.
DosRow row_of(const Ending& e) {
    DosRow row;
    row.name = e.name;
    if (e.program_file) row.folder["QBASIC.EXE"] = e.contents;
    if (e.directory_bak) row.folder["QBASIC.BAK"] = kDirectoryEntry;
    row.programs = {{"BRENNICK.COM", BRENNICK_COM}, {"PROBE.COM", PROBE_COM}};
    row.inputs = {{"KEYS", e.keys}};
    row.batch = [&e](const DosNames& at) {
        const std::string probe = at.command("PROBE.COM");
        return dos_lines({probe + " " + (e.break_on ? "ON" : "OFF") + " > " + at.row_file("BEFORE")}) +
               at.run(at.command("BRENNICK.COM"), e.keys_from_program ? "QBASIC.EXE" : at.row_file("KEYS"),
                      at.row_file("OUT")) +
               dos_lines({probe + " > " + at.row_file("AFTER")});
    };
    row.outputs = {"OUT", "RC", "BEFORE", "AFTER"};
    row.dos_version = e.dos_version;
    return row;
}

class BrennickComEndings : public DosTableTest<Ending, kEndings, row_of> {};

// The run took its path, and the probe after it saw what the probe before saw.
TEST_P(BrennickComEndings, PutBackTheBreakStateAndTheVectors) {
    const Ending& e = test_case();
    const DosOutcome& o = outcome();
    const std::string& output = o.file("OUT");
    const std::string& before = o.file("BEFORE");
    EXPECT_TRUE(ends_with(output, e.output_tail)) << output;
    EXPECT_EQ(o.file("RC"), "0\r\n");
    // The probe reports the state it set and three vectors.
    EXPECT_EQ(before.substr(0, 9), std::string("break ") + (e.break_on ? '1' : '0') + "\r\n");
    for (const char* vector : {"\r\nint 1B ", "\r\nint 23 ", "\r\nint 24 "}) {
        EXPECT_NE(before.find(vector), std::string::npos) << before;
    }
    EXPECT_EQ(before.size(), 9u + 3 * 18);
    EXPECT_EQ(o.file("AFTER"), before);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, BrennickComEndings, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kEndings)),
                         row_name<Ending>);
INSTANTIATE_TEST_SUITE_P(FreeDos, BrennickComEndings, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kEndings)),
                         row_name<Ending>);

}  // namespace
