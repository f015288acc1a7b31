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
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_engines.h"
#include "tests/dos/engines/host_tools.h"
#include "tests/support/files.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});

struct BreakKeyCase {
    std::string name{};    // also its folder and output file
    std::string option{};  // COUNT2F's: which keys are typed when
    bool patched = true;   // else Ctrl+C was the answer: "Patch ABORTED..."
    int keys_left = 0;     // what COUNT2F finds in the buffer afterwards
};

const BreakKeyCase kCases[] = {
    {.name = "ATPROMPT", .option = "/P"},
    {.name = "INCOPY", .option = "/C"},
    // Ctrl+C and Enter typed before the program starts: no break is held
    // then, so Ctrl+C is the answer and the Enter stays.
    {.name = "AHEAD", .option = "/A", .patched = false, .keys_left = 1},
    // The same after a Ctrl+Break before the run, whose BIOS flag is still
    // up: the Ctrl+C is not that break's own.
    {.name = "FLAGGED", .option = "/B", .patched = false, .keys_left = 1},
    // Ctrl+C typed as "Patch complete..." is written, breaks still held: it
    // goes with the hold, and the x typed at the final wait ends it.
    {.name = "ENDLINE", .option = "/E"},
};

// What a run left: BRENNICK's output and COUNT2F's lines after it, and the
// folder's QBASIC.EXE.
struct Outcome {
    std::string output;
    std::string program;
};

// Break checking off first (PROBE.COM stands for BREAK OFF): with it on, DOS
// itself takes a Ctrl+C typed ahead at the program's first DOS call, before
// the program can turn it off. Then COUNT2F.COM as the command (C:\COUNT2F.COM,
// A:COUNT2F), BRENNICK.COM by its path.
std::vector<std::string> run_lines(const BreakKeyCase& c, const std::string& probe, const std::string& count2f,
                                   const std::string& program, const std::string& out) {
    return {probe + " OFF > NUL", count2f + " " + c.option + " " + program + " > " + out};
}

std::map<std::string, Outcome> run_on_dosbox(const TempDir& root) {
    const std::string c = root.file("c");
    make_c_drive(c, {"OUT", "S"},
                 {{"BRENNICK.COM", BRENNICK_COM}, {"COUNT2F.COM", COUNT2F_COM}, {"PROBE.COM", PROBE_COM}});
    std::string batch;
    for (const BreakKeyCase& k : kCases) {
        const std::string dir = c + "/S/" + k.name;
        mkdir(dir.c_str(), 0755);
        write_file(dir + "/QBASIC.EXE", kSmall);
        batch += dos_lines({"CD \\S\\" + k.name}) +
                 dos_lines(run_lines(k, "C:\\PROBE.COM", "C:\\COUNT2F.COM", "C:\\BRENNICK.COM", "C:\\OUT\\" + k.name));
    }
    batch += dos_lines({"CD \\"});
    run_dosbox({c, {}, batch});
    std::map<std::string, Outcome> outcomes;
    for (const BreakKeyCase& k : kCases)
        outcomes[k.name] = {read_file(c + "/OUT/" + k.name), read_file(c + "/S/" + k.name + "/QBASIC.EXE")};
    return outcomes;
}

SharedDosboxSession<std::map<std::string, Outcome>> dosbox_session(run_on_dosbox);

Outcome freedos_outcome(const BreakKeyCase& k) {
    TempDir root;
    const std::string data = root.file("data.img");
    make_floppy(data);
    floppy_put(data, "/QBASIC.EXE", kSmall);
    FreedosBoot boot;
    boot.folder = root.path();
    boot.files = {{"BRENNICK.COM", read_file(BRENNICK_COM)},
                  {"COUNT2F.COM", read_file(COUNT2F_COM)},
                  {"PROBE.COM", read_file(PROBE_COM)}};
    boot.batch = dos_lines({"B:"}) + dos_lines(run_lines(k, "A:PROBE", "A:COUNT2F", "A:\\BRENNICK.COM", "A:\\OUT.TXT"));
    boot.data_image = data;
    FreedosMachine machine(boot);
    machine.finish();
    return {machine.boot_file("OUT.TXT"), floppy_get(data, "/QBASIC.EXE")};
}

using Row = EngineRow<BreakKeyCase>;

class BreakKeyLeftInTheBuffer : public ::testing::TestWithParam<Row> {};

TEST_P(BreakKeyLeftInTheBuffer, IsNoKeyOfTheRun) {
    if (GetParam().engine == Engine::kFreedos) SKIP_WITHOUT_FREEDOS();
    const BreakKeyCase& k = *GetParam().test_case;
    const Outcome o = GetParam().engine == Engine::kDosbox ? dosbox_session.outcomes().at(k.name) : freedos_outcome(k);
    EXPECT_NE(o.output.find(k.patched ? "Patch complete...\r\n" : "Patch ABORTED...\r\n"), std::string::npos)
        << o.output;
    // The x typed at the final wait ended it; nothing else is left but what the row says.
    const std::string tail = "\r\nkeys left 000" + std::to_string(k.keys_left) + "\r\n";
    EXPECT_TRUE(o.output.size() > tail.size() &&
                o.output.compare(o.output.size() - tail.size(), tail.size(), tail) == 0)
        << o.output;
    EXPECT_TRUE(o.program == (k.patched ? patched_at(kSmall, 1001) : kSmall));
}

INSTANTIATE_TEST_SUITE_P(Dosbox, BreakKeyLeftInTheBuffer, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kCases)),
                         row_name<BreakKeyCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, BreakKeyLeftInTheBuffer, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<BreakKeyCase>);

}  // namespace
