// BRENNICK.COM switches Ctrl+Break checking off and takes over INT 23h and
// 24h for its run; whatever way it ends, the next program must find them,
// and INT 1Bh, as they were. PROBE.COM (probe.s) sets the break state and
// prints it with the three vectors before each run and prints them again
// after it. DOSBox runs every row in one session, FreeDOS boots one per row.
#include <sys/stat.h>

#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_engines.h"
#include "tests/dos/engines/host_tools.h"
#include "tests/support/banner.h"
#include "tests/support/dos_version.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

struct Ending {
    std::string name{};          // folder, keys, output and probe files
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

const std::string kAbortPrompt = "or any other key to abort...\r\n\r\n\r\n";
const std::string kHitAnyKey = "\r\n\r\n\r\nHit any key...\r\n";

const std::vector<Ending> kEndings = {
    {.name = "NOFILE", .program_file = false, .keys = "x", .output_tail = "Qbasic.exe!" + kHitAnyKey},
    {.name = "NOFILEIN", .program_file = false, .keys = "", .output_tail = "Qbasic.exe!" + kHitAnyKey},
    {.name = "ABORT", .contents = kWithPattern, .keys = "x", .output_tail = kAbortPrompt + "Patch ABORTED...\r\n"},
    {.name = "FOUND", .contents = kWithPattern, .keys = "\rx", .output_tail = "Patch complete..." + kHitAnyKey},
    {.name = "NOTFOUND",
     .contents = kWithoutPattern,
     .keys = "\rx",
     .output_tail = "no changes were made to QBASIC.EXE..." + kHitAnyKey},
    {.name = "FOUNDIN", .contents = kWithPattern, .keys = "\r", .output_tail = "Patch complete..." + kHitAnyKey},
    {.name = "DIRBAK",
     .contents = kWithPattern,
     .directory_bak = true,
     .keys = "\r",
     .output_tail = "\r\n" + report_line("File already exists", "0007:0001") + "\r\n"},
    {.name = "EMPTYIN", .contents = kWithPattern, .keys = "", .output_tail = kAbortPrompt},
    {.name = "DOS200",
     .contents = kWithPattern,
     .keys = "\rx",
     .dos_version = "2.00",
     .output_tail = "Requires DOS 2.10 or later\r\n"},
    // Refused at start-up: its input is one of its own files.
    {.name = "OWNIN",
     .contents = kWithPattern,
     .keys_from_program = true,
     .output_tail = std::string(lines::kOwnRedirection) + "\r\n"},
    {.name = "FOUNDOFF",
     .break_on = false,
     .contents = kWithPattern,
     .keys = "\rx",
     .output_tail = "Patch complete..." + kHitAnyKey},
};

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What a run left: BRENNICK.COM's output and errorlevel check, the probe
// before and the probe after.
struct Outcome {
    std::string output, errorlevel, before, after;
    std::string dos_version{};  // FreeDOS: what the kernel reported
};

// The programs as the batch runs them, and the folder of the files written.
struct Tools {
    std::string probe, brennick, files;
};
const Tools kDosboxTools = {"C:\\PROBE.COM", "C:\\BRENNICK.COM", "C:\\"};
const Tools kFreedosTools = {"A:PROBE", "A:BRENNICK", "A:\\"};

// The batch lines of one row.
std::string row_batch(const Ending& e, const Tools& t, int label) {
    const std::string& probe = t.probe;
    const std::string& brennick = t.brennick;
    const std::string& tools = t.files;
    return dos_lines({probe + " " + (e.break_on ? "ON" : "OFF") + " > " + tools + "B\\" + e.name}) +
           batch_run(brennick, e.keys_from_program ? "QBASIC.EXE" : tools + "KEYS\\" + e.name, tools + "OUT\\" + e.name,
                     tools + "RC\\" + e.name, label) +
           dos_lines({probe + " > " + tools + "A\\" + e.name});
}

std::map<std::string, Outcome> run_on_dosbox(const TempDir& root) {
    const std::string c = root.file("c");
    make_c_drive(c, {"KEYS", "OUT", "RC", "B", "A", "S"}, {{"BRENNICK.COM", BRENNICK_COM}, {"PROBE.COM", PROBE_COM}});
    std::string batch;
    int label = 0;
    for (const Ending& e : kEndings) {
        const std::string dir = c + "/S/" + e.name;
        mkdir(dir.c_str(), 0755);
        if (e.program_file) write_file(dir + "/QBASIC.EXE", e.contents);
        if (e.directory_bak) mkdir((dir + "/QBASIC.BAK").c_str(), 0755);
        write_file(c + "/KEYS/" + e.name, e.keys);
        batch += dos_lines({"CD \\S\\" + e.name});
        if (!e.dos_version.empty()) batch += dos_lines({ver_set(e.dos_version)});
        batch += row_batch(e, kDosboxTools, ++label);
        if (!e.dos_version.empty()) batch += dos_lines({"VER SET 5 0"});
    }
    batch += dos_lines({"CD \\"});
    run_dosbox({c, {}, batch});
    std::map<std::string, Outcome> outcomes;
    for (const Ending& e : kEndings) {
        outcomes[e.name] = {read_file(c + "/OUT/" + e.name), read_file(c + "/RC/" + e.name),
                            read_file(c + "/B/" + e.name), read_file(c + "/A/" + e.name)};
    }
    return outcomes;
}

SharedDosboxSession<std::map<std::string, Outcome>> dosbox_session(run_on_dosbox);

Outcome freedos_outcome(const Ending& e) {
    TempDir root;
    const std::string data = root.file("data.img");
    make_floppy(data);
    if (e.program_file) floppy_put(data, "/QBASIC.EXE", e.contents);
    if (e.directory_bak) floppy_mkdir(data, "/QBASIC.BAK");
    FreedosBoot boot;
    boot.folder = root.path();
    boot.folders = {"KEYS", "OUT", "RC", "B", "A"};
    boot.files = {
        {"BRENNICK.COM", read_file(BRENNICK_COM)}, {"PROBE.COM", read_file(PROBE_COM)}, {"KEYS/" + e.name, e.keys}};
    boot.dos_version = e.dos_version;
    boot.data_image = data;
    boot.batch = dos_lines({"B:"}) + row_batch(e, kFreedosTools, 1);
    FreedosMachine machine(boot);
    machine.finish();
    return {machine.boot_file("OUT/" + e.name), machine.boot_file("RC/" + e.name), machine.boot_file("B/" + e.name),
            machine.boot_file("A/" + e.name), machine.dos_version()};
}

using Row = EngineRow<Ending>;

class BrennickComEndings : public ::testing::TestWithParam<Row> {};

// The run took its path, and the probe after it saw what the probe before saw.
TEST_P(BrennickComEndings, PutBackTheBreakStateAndTheVectors) {
    if (GetParam().engine == Engine::kFreedos) SKIP_WITHOUT_FREEDOS();
    const Ending& e = *GetParam().test_case;
    const Outcome o = GetParam().engine == Engine::kDosbox ? dosbox_session.outcomes().at(e.name) : freedos_outcome(e);
    if (GetParam().engine == Engine::kFreedos) SKIP_UNLESS_DOS_VERSION(e.dos_version, o.dos_version);
    EXPECT_TRUE(ends_with(o.output, e.output_tail)) << o.output;
    EXPECT_EQ(o.errorlevel, "0\r\n");
    // The probe reports the state it set and three vectors.
    EXPECT_EQ(o.before.substr(0, 9), std::string("break ") + (e.break_on ? '1' : '0') + "\r\n");
    for (const char* vector : {"\r\nint 1B ", "\r\nint 23 ", "\r\nint 24 "}) {
        EXPECT_NE(o.before.find(vector), std::string::npos) << o.before;
    }
    EXPECT_EQ(o.before.size(), 9u + 3 * 18);
    EXPECT_EQ(o.after, o.before);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, BrennickComEndings, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kEndings)),
                         row_name<Ending>);
INSTANTIATE_TEST_SUITE_P(FreeDos, BrennickComEndings, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kEndings)),
                         row_name<Ending>);

}  // namespace
