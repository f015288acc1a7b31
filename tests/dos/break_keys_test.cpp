// The key a Ctrl+Break leaves in the BIOS keyboard buffer (0, 0), typed by
// COUNT2F.COM with INT 16h AH=05h at the moment a row names, with no break
// flag beside it: some consoles hand it to a program as the key 0 and then
// 0. At the prompt it is dropped (the Enter typed after it patches), and one
// typed while the program works is taken before the final wait, which then
// ends by the x typed when it starts: no key is left over either way. The
// program's keyboard is the console, its output goes to a file. DOSBox's
// console hands the key on; FreeDOS's drops it itself.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/dos_engines.h"
#include "tests/dos/host_tools.h"
#include "tests/support/files.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});

struct BreakKeyCase {
    std::string name{};    // also its folder and output file
    std::string option{};  // COUNT2F's: when the key is typed
};

const BreakKeyCase kCases[] = {
    {.name = "ATPROMPT", .option = "/P"},
    {.name = "INCOPY", .option = "/C"},
};

// What a run left: BRENNICK's output and COUNT2F's lines after it, and the
// folder's QBASIC.EXE.
struct Outcome {
    std::string output;
    std::string program;
};

// COUNT2F.COM as the command (C:\COUNT2F.COM, A:COUNT2F), BRENNICK.COM by its path.
std::string run_line(const BreakKeyCase& c, const std::string& count2f, const std::string& program,
                     const std::string& out) {
    return count2f + " " + c.option + " " + program + " > " + out;
}

std::map<std::string, Outcome> run_on_dosbox(const TempDir& root) {
    const std::string c = root.file("c");
    make_c_drive(c, {"OUT", "S"}, {{"BRENNICK.COM", BRENNICK_COM}, {"COUNT2F.COM", COUNT2F_COM}});
    std::string batch;
    for (const BreakKeyCase& k : kCases) {
        const std::string dir = c + "/S/" + k.name;
        mkdir(dir.c_str(), 0755);
        write_file(dir + "/QBASIC.EXE", kSmall);
        batch += dos_lines(
            {"CD \\S\\" + k.name, run_line(k, "C:\\COUNT2F.COM", "C:\\BRENNICK.COM", "C:\\OUT\\" + k.name)});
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
    boot.files = {{"BRENNICK.COM", read_file(BRENNICK_COM)}, {"COUNT2F.COM", read_file(COUNT2F_COM)}};
    boot.batch = dos_lines({"B:", run_line(k, "A:COUNT2F", "A:\\BRENNICK.COM", "A:\\OUT.TXT")});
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
    EXPECT_NE(o.output.find("Patch complete...\r\n"), std::string::npos) << o.output;
    // The x typed at the final wait ended it.
    const std::string tail = "\r\nkeys left 0000\r\n";
    EXPECT_TRUE(o.output.size() > tail.size() &&
                o.output.compare(o.output.size() - tail.size(), tail.size(), tail) == 0)
        << o.output;
    EXPECT_TRUE(o.program == patched_at(kSmall, 1001));
}

INSTANTIATE_TEST_SUITE_P(Dosbox, BreakKeyLeftInTheBuffer, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kCases)),
                         row_name<BreakKeyCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, BreakKeyLeftInTheBuffer, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<BreakKeyCase>);

}  // namespace
