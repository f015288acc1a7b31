// Break keys in the BIOS keyboard buffer, typed by COUNT2F.COM with INT 16h
// AH=05h at the moment a row names. The key a Ctrl+Break leaves (0, 0), with
// no break flag beside it: some consoles hand it to a program as the key 0
// and then 0. At the prompt it is dropped (the Enter typed after it
// patches), and one typed while the program works is taken before the final
// wait, which then ends by the x typed when it starts: no key is left over
// either way. DOSBox's console hands the key on; FreeDOS's drops it itself.
// Ctrl+C typed while breaks are not held is a key like any other, even
// after a Ctrl+Break that was typed before the run (its BIOS flag still up);
// one typed while they are held goes with the hold. The program's keyboard
// is the console, its output goes to a file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});

struct BreakKeyCase {
    std::string name{};
    std::string count2f_option{};  // which keys COUNT2F.COM types when (count2f.s)
    bool patched = true;           // else Ctrl+C was the answer: "Patch ABORTED..."
    int keys_left = 0;             // what COUNT2F finds in the buffer afterwards
};

const BreakKeyCase kCases[] = {
    {.name = "CtrlBreakKeyAtThePrompt", .count2f_option = "/P"},
    {.name = "CtrlBreakKeyAtTheWorkingCopysCreate", .count2f_option = "/C"},
    // Ctrl+C and Enter typed before the program starts: no break is held
    // then, so Ctrl+C is the answer and the Enter stays.
    {.name = "CtrlCAndEnterTypedAhead", .count2f_option = "/A", .patched = false, .keys_left = 1},
    // The same after a Ctrl+Break before the run, whose BIOS flag is still
    // up: the Ctrl+C is not that break's own.
    {.name = "CtrlCAndEnterTypedAheadAfterACtrlBreak", .count2f_option = "/B", .patched = false, .keys_left = 1},
    // Ctrl+C typed as "Patch complete..." is written, breaks still held: it
    // goes with the hold, and the x typed at the final wait ends it.
    {.name = "CtrlCAsPatchCompleteIsWritten", .count2f_option = "/E"},
    // A Ctrl+Break as the hold ends, while the program's INT 1Bh is still
    // in force (so MS-DOS's console never learns of it): the keys held are
    // dropped only after INT 1Bh is back, so its flag and its 0, 0 go too,
    // and the x typed at the final wait ends it. (On DOSBox the 0, 0 typed
    // is gone before the wait reads, measured: FreeDOS tells.)
    {.name = "CtrlBreakAsTheHoldEnds", .count2f_option = "/R"},
};

// Break checking off first (PROBE.COM stands for BREAK OFF): with it on, DOS
// itself takes a Ctrl+C typed ahead at the program's first DOS call, before
// the program can turn it off. Then COUNT2F.COM as the command, BRENNICK.COM
// by its path, the output (BRENNICK's and COUNT2F's lines after it) read
// back with the folder's QBASIC.EXE.
DosRow row_of(const BreakKeyCase& c) {
    return {.name = c.name,
            .folder = {{"QBASIC.EXE", kSmall}},
            .programs = {{"BRENNICK.COM", BRENNICK_COM}, {"COUNT2F.COM", COUNT2F_COM}, {"PROBE.COM", PROBE_COM}},
            .batch =
                [&c](const DosNames& at) {
                    return dos_lines({at.command("PROBE.COM") + " OFF > NUL",
                                      at.command("COUNT2F.COM") + " " + c.count2f_option + " " +
                                          at.path("BRENNICK.COM") + " > " + at.row_file("OUT")});
                },
            .outputs = {"OUT"}};
}

class BreakKeyLeftInTheBuffer : public DosTableTest<BreakKeyCase, kCases, row_of> {};

TEST_P(BreakKeyLeftInTheBuffer, IsNoKeyOfTheRun) {
    const BreakKeyCase& k = test_case();
    const DosOutcome& o = outcome();
    const std::string& output = o.file("OUT");
    EXPECT_NE(output.find(dos_lines({k.patched ? lines::kComplete : lines::kAborted})), std::string::npos) << output;
    // The x typed at the final wait ended it; nothing else is left but what the row says.
    const std::string tail = "\r\nkeys left 000" + std::to_string(k.keys_left) + "\r\n";
    EXPECT_TRUE(output.size() > tail.size() && output.compare(output.size() - tail.size(), tail.size(), tail) == 0)
        << output;
    EXPECT_TRUE(o.folder.files.at("QBASIC.EXE") == (k.patched ? patched_at(kSmall, 1001) : kSmall));
}

INSTANTIATE_TEST_SUITE_P(Dosbox, BreakKeyLeftInTheBuffer, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kCases)),
                         row_name<BreakKeyCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, BreakKeyLeftInTheBuffer, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<BreakKeyCase>);

}  // namespace
