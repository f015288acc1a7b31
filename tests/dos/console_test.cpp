// BRENNICK.COM on a real BIOS keyboard and text screen: FreeDOS under QEMU,
// keys typed through QEMU's monitor (sendkey) and the screen read back from
// video memory. Nothing is redirected, so the program takes its console
// paths: the screen cleared through the BIOS, keys polled with AH=06h,
// extended keys, Ctrl+Break dropped, the untrapped-error prompt. It runs
// under COUNT2F.COM, which counts the INT 2Fh calls it makes (it makes none
// below DOS 3, where the vector may be empty) and marks how far it got (its
// first poll for a key, the working copy's create, its first wait for a
// key). After it, PROBE.COM shows that the next program runs, and
// SCREEN.COM, last, writes the screen to a file, which the test reads once
// the machine is off: no row waits for the words of the shell's own PAUSE,
// which differ from DOS to DOS.
//
// Every wait polls the guest (its screen or its clock) with bounded retries;
// no test waits a fixed time.
#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});
// Large enough that its copy on the floppy takes a good part of a second.
const std::string kLarge = sample_program(700000, {{650001, "*.TXT"}});
const std::string kNextProgram = "int 24 ";  // PROBE.COM's last line
const std::string kNoMultiplex = "int 2F calls 0000";

// COUNT2F.COM's stage word (0040:00F0): how far the program got.
const uint32_t kStageCell = 0x4F0;
enum Stage : uint16_t { kPolling = 1, kCopying = 2, kWaiting = 3 };

struct Step {
    enum Kind { kWaitFor, kKey, kLetPauseEnd, kNotYet, kWaitStage, kStillAt } kind;
    std::string text{};  // the text waited for, the key, or the text not there yet
    Stage stage = kPolling;
};

struct ConsoleCase {
    std::string name{};
    bool directory_bak = false;            // a folder named QBASIC.BAK stops the rename
    std::vector<Step> steps{};             // after the prompt is on the screen
    std::vector<std::string> on_screen{};  // rows seen once the next program ran
    std::vector<std::string> not_on_screen{};
    bool patched = false;
    std::string dos_version{};    // "" for the kernel's own, else "x.yy"
    bool large_program = false;   // kLarge as QBASIC.EXE, not kSmall
    bool output_to_file = false;  // BRENNICK's output redirected to A:\LOG.TXT, the keys still typed
    bool multiplex = false;       // INT 2Fh calls expected: DOS 3.00 or later
    // A break typed while the program works: the row runs again with the
    // console holding it as MS-DOS's does (CONHOLD.COM resident first).
    bool breaks_during_work = false;
    bool console_holds_breaks = false;
    std::string count2f_option{};  // keys COUNT2F.COM types (count2f.s)
    bool break_off = false;        // break checking off before the run (PROBE.COM OFF)
    int banner_row = 0;            // the banner's first row on the screen
};

const Step kWaitDone = {Step::kWaitFor, lines::kFinalPrompt};
const Step kBreak = {Step::kKey, "ctrl-pause"};
// A wait that goes on: the guest's clock runs on and the next program has not run.
const Step kLetTimePass = {Step::kLetPauseEnd, ""};
const Step kStillWaiting = {Step::kNotYet, kNextProgram};
const std::string kDirBakReport = report_line("File already exists", kPlaceRenameToBackup);

const ConsoleCase kCases[] = {
    {.name = "EnterPatchesAndOneKeyEndsTheWait",
     .steps = {{Step::kKey, "ret"}, kWaitDone, {Step::kKey, "x"}},
     .on_screen = {lines::kCopying, lines::kComplete, lines::kFinalPrompt},
     .patched = true},
    {.name = "FunctionKeyAborts",
     .steps = {{Step::kKey, "f1"}},
     .on_screen = {lines::kAborted},
     .not_on_screen = {lines::kCopying}},
    {.name = "CtrlCAborts",
     .steps = {{Step::kKey, "ctrl-c"}},
     .on_screen = {lines::kAborted},
     .not_on_screen = {lines::kCopying}},
    // Were Ctrl+Break taken as a key (0 0, or 3), it would abort; dropped, the
    // Enter after it patches.
    {.name = "CtrlBreakIsDroppedAndTheNextKeyCounts",
     .steps = {{Step::kKey, "ctrl-pause"}, {Step::kKey, "ret"}, kWaitDone, {Step::kKey, "x"}},
     .on_screen = {lines::kComplete},
     .not_on_screen = {lines::kAborted, "^C"},
     .patched = true},
    // FreeDOS's console output looks at the BIOS break flag too: left set, it
    // would print "^C" with the next line.
    {.name = "CtrlBreakThenEscAborts",
     .steps = {{Step::kKey, "ctrl-pause"}, {Step::kKey, "esc"}},
     .on_screen = {lines::kAborted},
     .not_on_screen = {lines::kCopying, "^C"}},
    // Both ends on the console: the report asks for a key, after a pause that
    // drops keys typed ahead. The pause gives its time away through INT 2Fh.
    {.name = "UntrappedErrorWaitsForAKey",
     .directory_bak = true,
     .steps = {{Step::kKey, "ret"},
               {Step::kWaitFor, lines::kReportPrompt},
               {Step::kLetPauseEnd, ""},
               {Step::kNotYet, kNextProgram},
               {Step::kKey, "x"}},
     .on_screen = {kDirBakReport, lines::kReportPrompt, "int 2F calls "},
     .not_on_screen = {kNoMultiplex},
     .multiplex = true},
    // DOS 2 has no multiplex interrupt: neither the prompt's polling nor the
    // report's pause may ask for it.
    {.name = "Dos210NeverCallsTheMultiplex",
     .steps = {{Step::kKey, "ret"}, kWaitDone, {Step::kKey, "x"}},
     .on_screen = {lines::kComplete, kNoMultiplex},
     .patched = true,
     .dos_version = "2.10"},
    {.name = "Dos210UntrappedErrorNeverCallsTheMultiplex",
     .directory_bak = true,
     .steps =
         {{Step::kKey, "ret"}, {Step::kWaitFor, lines::kReportPrompt}, {Step::kLetPauseEnd, ""}, {Step::kKey, "x"}},
     .on_screen = {kDirBakReport, kNoMultiplex},
     .dos_version = "2.10"},
    // The kernel's console output and its key reads look at the BIOS break
    // flag as well as at the keys: a Ctrl+Break typed while the program
    // works, held, must leave neither a "^C" nor a wait cut short.
    {.name = "CtrlBreakDuringTheCopyLeavesNoTrace",
     .steps = {{Step::kKey, "ret"},
               {Step::kWaitStage, "", kCopying},
               kBreak,
               {Step::kStillAt, "", kCopying},
               kWaitDone,
               kLetTimePass,
               kStillWaiting,
               {Step::kKey, "x"}},
     .on_screen = {lines::kComplete, lines::kFinalPrompt},
     .not_on_screen = {"^C"},
     .patched = true,
     .large_program = true,
     .breaks_during_work = true},
    {.name = "CtrlBreakDuringTheCopyWithTheOutputRedirected",
     .steps = {{Step::kWaitStage, "", kPolling},
               {Step::kKey, "ret"},
               {Step::kWaitStage, "", kCopying},
               kBreak,
               {Step::kStillAt, "", kCopying},
               {Step::kWaitStage, "", kWaiting},
               kLetTimePass,
               kStillWaiting,
               {Step::kKey, "x"}},
     .not_on_screen = {"^C"},
     .patched = true,
     .large_program = true,
     .output_to_file = true,
     .breaks_during_work = true},
    // The same on a run that ends in a report: its line whole, its wait a wait.
    {.name = "CtrlBreakDuringTheCopyOfARunThatEndsInAReport",
     .directory_bak = true,
     .steps = {{Step::kKey, "ret"},
               {Step::kWaitStage, "", kCopying},
               kBreak,
               {Step::kStillAt, "", kCopying},
               {Step::kWaitFor, lines::kReportPrompt},
               kLetTimePass,
               kStillWaiting,
               {Step::kKey, "x"}},
     .on_screen = {kDirBakReport, lines::kReportPrompt},
     .not_on_screen = {"^C"},
     .large_program = true,
     .breaks_during_work = true},
    // The pause before the report's wait drops keys typed ahead, a break too.
    {.name = "CtrlBreakDuringTheReportsPauseLeavesTheWait",
     .directory_bak = true,
     .steps = {{Step::kKey, "ret"},
               {Step::kWaitFor, lines::kReportPrompt},
               kBreak,
               kLetTimePass,
               kStillWaiting,
               {Step::kKey, "x"}},
     .on_screen = {kDirBakReport, lines::kReportPrompt},
     .not_on_screen = {"^C"}},
    // A Ctrl+C that DOS finds while the program prints to the console, no
    // break held (typed before the program started, break checking off):
    // DOS echoes it and calls INT 23h, whose handler of the program's lets
    // the run go on. Typed alone, so that the prompt waits for the test's
    // Enter whatever else the kernel does with the keyboard, and the screen
    // is read with the banner whole on it. COUNT2F.COM ends the final wait,
    // and the screen read back at the end shows it.
    {.name = "CtrlCThatDosFindsGoesToTheProgramsHandler",
     .steps = {{Step::kKey, "ret"}},
     .on_screen = {lines::kComplete, lines::kFinalPrompt, "keys left 0000"},
     .patched = true,
     .count2f_option = "/K",
     .break_off = true,
     .banner_row = 1},
    // Any key ends the last wait, a Ctrl+Break too, without an echo.
    {.name = "CtrlBreakEndsTheFinalWaitWithoutEcho",
     .steps = {{Step::kKey, "ret"}, kWaitDone, kBreak},
     .on_screen = {lines::kComplete, lines::kFinalPrompt},
     .not_on_screen = {"^C"},
     .patched = true},
};

// Every case, and again each that breaks while the program works, with the
// console holding the break: MS-DOS's driver keeps it as a ^C of its own,
// where neither the BIOS break flag nor the BIOS buffer has it. (At the
// prompt the stand-in would make the break read as a key, which MS-DOS's
// own console does not.)
std::vector<ConsoleCase> all_cases() {
    std::vector<ConsoleCase> all(std::begin(kCases), std::end(kCases));
    for (const ConsoleCase& c : kCases) {
        if (!c.breaks_during_work) continue;
        ConsoleCase held = c;
        held.name += "WhereTheConsoleHoldsIt";
        held.console_holds_breaks = true;
        all.push_back(held);
    }
    return all;
}

void PrintTo(const ConsoleCase& c, std::ostream* out) {
    *out << c.name;
}

class Console : public ::testing::TestWithParam<ConsoleCase> {};

// BRENNICK.COM under COUNT2F.COM on the console, from B:\ where QBASIC.EXE
// is; PROBE.COM after it, then the screen read back. Before it, where the
// case says, CONHOLD.COM (its line read back) and break checking off; read
// back too is BRENNICK's output where it is redirected.
DosRow row_of(const ConsoleCase& c) {
    DosRow row;
    row.name = c.name;
    row.folder = {{"QBASIC.EXE", c.large_program ? kLarge : kSmall}};
    if (c.directory_bak) row.folder["QBASIC.BAK"] = kDirectoryEntry;
    row.programs = {{"BRENNICK.COM", BRENNICK_COM},
                    {"PROBE.COM", PROBE_COM},
                    {"COUNT2F.COM", COUNT2F_COM},
                    {"CONHOLD.COM", CONHOLD_COM}};
    row.batch = [&c](const DosNames& at) {
        std::vector<std::string> lines;
        if (c.console_holds_breaks) lines.push_back(at.command("CONHOLD.COM") + " > " + at.row_file("CONHOLD"));
        if (c.break_off) lines.push_back(at.command("PROBE.COM") + " OFF > NUL");
        const std::string option = c.count2f_option.empty() ? "" : c.count2f_option + " ";
        lines.push_back(at.command("COUNT2F.COM") + " " + option + at.path("BRENNICK.COM") +
                        (c.output_to_file ? " > " + at.row_file("LOG") : ""));
        lines.push_back(at.command("PROBE.COM"));
        return dos_lines(lines);
    };
    row.read_screen = true;
    if (c.console_holds_breaks) row.outputs.push_back("CONHOLD");
    if (c.output_to_file) row.outputs.push_back("LOG");
    row.dos_version = c.dos_version;
    return row;
}

TEST_P(Console, OnTheFreeDosScreen) {
    SKIP_WITHOUT_FREEDOS();
    const ConsoleCase& c = GetParam();
    FreedosRow run(row_of(c));
    FreedosMachine& machine = run.machine();

    // What goes wrong on the way is told once the version is known: a row
    // for another DOS version is skipped, not failed.
    std::vector<std::string> problems;
    if (!c.output_to_file) {
        // The screen was cleared: the banner starts on the first row.
        std::vector<std::string> rows = machine.wait_for_screen(kBannerPrompt);
        const size_t top = static_cast<size_t>(c.banner_row);
        if (rows[top] != kBannerLines.front() || rows[top + kBannerLines.size() - 3] != kBannerPrompt)
            problems.push_back("the banner is not where it belongs:\n" + screen_text(rows));
    }

    for (const Step& step : c.steps) {
        if (step.kind == Step::kWaitFor) machine.wait_for_screen(step.text);
        if (step.kind == Step::kKey) machine.send_key(step.text);
        // The pause lasts 5 ticks of the BIOS clock; keys typed during it are
        // dropped. Seven ticks after the prompt showed it is surely over.
        if (step.kind == Step::kLetPauseEnd) machine.wait_guest_ticks(7);
        if (step.kind == Step::kNotYet) {
            const std::string now = screen_text(machine.screen());
            if (now.find(step.text) != std::string::npos) problems.push_back("did not wait for a key:\n" + now);
        }
        if (step.kind == Step::kWaitStage) machine.wait_for_memory_word(kStageCell, step.stage);
        if (step.kind == Step::kStillAt && machine.memory_word(kStageCell) != step.stage)
            problems.push_back("the key came too late: the program had gone on from stage " +
                               std::to_string(step.stage));
    }
    const DosOutcome o = run.finish();
    const std::string& screen = o.screen;
    SKIP_UNLESS_DOS_VERSION(c.dos_version, o.dos_version);
    if (c.console_holds_breaks) {
        const std::string& held = o.file("CONHOLD");
        if (held.compare(0, 17, "holds ^C at 0070:") != 0)
            GTEST_SKIP() << "the boot floppy's console keeps its breaks its own way, CONHOLD.COM found no "
                            "holding byte to stand in with: "
                         << held;
    }
    if (c.multiplex && std::stoi(o.dos_version) < 3)
        GTEST_SKIP() << "the kernel reported DOS " << o.dos_version << ", which has no INT 2Fh to call";

    for (const std::string& problem : problems) ADD_FAILURE() << problem;
    for (const std::string& text : c.on_screen)
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    for (const std::string& text : c.not_on_screen) {
        EXPECT_EQ(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
    if (c.output_to_file) {
        const std::string& log = o.file("LOG");
        EXPECT_NE(log.find(dos_lines({lines::kComplete})), std::string::npos) << log;
        EXPECT_EQ(log.find("^C"), std::string::npos) << log;
    }
    const std::string& program = c.large_program ? kLarge : kSmall;
    EXPECT_TRUE(o.folder.files.at("QBASIC.EXE") ==
                (c.patched ? patched_at(program, c.large_program ? 650001 : 1001) : program));
}

std::string case_name(const ::testing::TestParamInfo<ConsoleCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(FreeDos, Console, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
