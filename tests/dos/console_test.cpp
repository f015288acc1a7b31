// BRENNICK.COM on a real BIOS keyboard and text screen: FreeDOS under QEMU,
// keys typed through QEMU's monitor (sendkey) and the screen read back from
// video memory. Nothing is redirected, so the program takes its console
// paths: the screen cleared through the BIOS, keys polled with AH=06h,
// extended keys, Ctrl+Break dropped, the untrapped-error prompt. It runs
// under COUNT2F.COM, which counts the INT 2Fh calls it makes (it makes none
// below DOS 3, where the vector may be empty). After it, PROBE.COM shows
// that the next program runs, and PAUSE holds the machine until the test has
// read the screen.
//
// Every wait polls the guest (its screen or its clock) with bounded retries;
// no test waits a fixed time.
#include <gtest/gtest.h>

#include "tests/dos/dosbox.h"
#include "tests/dos/freedos.h"
#include "tests/dos/host_tools.h"
#include "tests/support/banner.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});
const std::string kPrompt = "Hit the ENTER key to patch QBASIC.EXE, or any other key to abort...";
const std::string kNextProgram = "int 24 ";  // PROBE.COM's last line
const std::string kNoMultiplex = "int 2F calls 0000";

struct Step {
    enum Kind { kWaitFor, kKey, kLetPauseEnd, kNotYet } kind;
    std::string text;  // the text waited for, the key, or the text not there yet
};

struct ConsoleCase {
    std::string name{};
    bool directory_bak = false;            // a folder named QBASIC.BAK stops the rename
    std::vector<Step> steps{};             // after the prompt is on the screen
    std::vector<std::string> on_screen{};  // rows seen once the next program ran
    std::vector<std::string> not_on_screen{};
    bool patched = false;
    std::string dos_version{};  // "" for the kernel's own, else "x.yy"
};

const Step kWaitDone = {Step::kWaitFor, "Hit any key..."};
const std::string kDirBakReport = report_line("File already exists", "0007:0001");

const ConsoleCase kCases[] = {
    {.name = "EnterPatchesAndOneKeyEndsTheWait",
     .steps = {{Step::kKey, "ret"}, kWaitDone, {Step::kKey, "x"}},
     .on_screen = {"Making a working copy of QBASIC.EXE...", "Patch complete...", "Hit any key..."},
     .patched = true},
    {.name = "FunctionKeyAborts",
     .steps = {{Step::kKey, "f1"}},
     .on_screen = {"Patch ABORTED..."},
     .not_on_screen = {"Making a working copy"}},
    {.name = "CtrlCAborts",
     .steps = {{Step::kKey, "ctrl-c"}},
     .on_screen = {"Patch ABORTED..."},
     .not_on_screen = {"Making a working copy"}},
    // Were Ctrl+Break taken as a key (0 0, or 3), it would abort; dropped, the
    // Enter after it patches.
    {.name = "CtrlBreakIsDroppedAndTheNextKeyCounts",
     .steps = {{Step::kKey, "ctrl-pause"}, {Step::kKey, "ret"}, kWaitDone, {Step::kKey, "x"}},
     .on_screen = {"Patch complete..."},
     .not_on_screen = {"Patch ABORTED...", "^C"},
     .patched = true},
    // FreeDOS's console output looks at the BIOS break flag too: left set, it
    // would print "^C" with the next line.
    {.name = "CtrlBreakThenEscAborts",
     .steps = {{Step::kKey, "ctrl-pause"}, {Step::kKey, "esc"}},
     .on_screen = {"Patch ABORTED..."},
     .not_on_screen = {"Making a working copy", "^C"}},
    // Both ends on the console: the report asks for a key, after a pause that
    // drops keys typed ahead. The pause gives its time away through INT 2Fh.
    {.name = "UntrappedErrorWaitsForAKey",
     .directory_bak = true,
     .steps = {{Step::kKey, "ret"},
               {Step::kWaitFor, "Hit any key to return to system"},
               {Step::kLetPauseEnd, ""},
               {Step::kNotYet, kNextProgram},
               {Step::kKey, "x"}},
     .on_screen = {kDirBakReport, "Hit any key to return to system", "int 2F calls "},
     .not_on_screen = {kNoMultiplex}},
    // DOS 2 has no multiplex interrupt: neither the prompt's polling nor the
    // report's pause may ask for it.
    {.name = "Dos210NeverCallsTheMultiplex",
     .steps = {{Step::kKey, "ret"}, kWaitDone, {Step::kKey, "x"}},
     .on_screen = {"Patch complete...", kNoMultiplex},
     .patched = true,
     .dos_version = "2.10"},
    {.name = "Dos210UntrappedErrorNeverCallsTheMultiplex",
     .directory_bak = true,
     .steps = {{Step::kKey, "ret"},
               {Step::kWaitFor, "Hit any key to return to system"},
               {Step::kLetPauseEnd, ""},
               {Step::kKey, "x"}},
     .on_screen = {kDirBakReport, kNoMultiplex},
     .dos_version = "2.10"},
};

void PrintTo(const ConsoleCase& c, std::ostream* out) {
    *out << c.name;
}

class Console : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(Console, OnTheFreeDosScreen) {
    SKIP_WITHOUT_FREEDOS();
    const ConsoleCase& c = GetParam();
    TempDir root;
    const std::string data = root.file("data.img");
    make_floppy(data);
    floppy_put(data, "/QBASIC.EXE", kSmall);
    if (c.directory_bak) floppy_mkdir(data, "/QBASIC.BAK");
    FreedosBoot boot;
    boot.folder = root.path();
    boot.files = {{"BRENNICK.COM", read_file(BRENNICK_COM)},
                  {"PROBE.COM", read_file(PROBE_COM)},
                  {"COUNT2F.COM", read_file(COUNT2F_COM)}};
    boot.batch = dos_lines({"B:", "A:\\COUNT2F.COM A:\\BRENNICK.COM", "A:\\PROBE.COM", "PAUSE"});
    boot.dos_version = c.dos_version;
    boot.data_image = data;
    boot.monitor = true;
    FreedosMachine machine(boot);

    // The screen was cleared: the banner starts on the first row.
    std::vector<std::string> rows = machine.wait_for_screen(kPrompt);
    EXPECT_EQ(rows[0], "                      Brennick") << screen_text(rows);
    EXPECT_EQ(rows[12], kPrompt) << screen_text(rows);

    for (const Step& step : c.steps) {
        if (step.kind == Step::kWaitFor) machine.wait_for_screen(step.text);
        if (step.kind == Step::kKey) machine.send_key(step.text);
        // The pause lasts 5 ticks of the BIOS clock; keys typed during it are
        // dropped. Seven ticks after the prompt showed it is surely over.
        if (step.kind == Step::kLetPauseEnd) machine.wait_guest_ticks(7);
        if (step.kind == Step::kNotYet) {
            const std::string now = screen_text(machine.screen());
            EXPECT_EQ(now.find(step.text), std::string::npos) << "did not wait for a key:\n" << now;
        }
    }
    rows = machine.wait_for_screen(kNextProgram);
    const std::string screen = screen_text(rows);
    for (const std::string& text : c.on_screen)
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    for (const std::string& text : c.not_on_screen) {
        EXPECT_EQ(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
    machine.send_key("x");  // ends the PAUSE
    machine.finish();

    EXPECT_TRUE(floppy_get(data, "/QBASIC.EXE") == (c.patched ? patched_at(kSmall, 1001) : kSmall));
}

std::string case_name(const ::testing::TestParamInfo<ConsoleCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(FreeDos, Console, ::testing::ValuesIn(kCases), case_name);

}  // namespace
