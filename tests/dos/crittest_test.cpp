// The critical-error handlers, exercised by CRITTEST.COM (crittest.cpp,
// hook21.s) under several DOS versions, on DOSBox (one session) and on the
// FreeDOS kernel (a boot per version): 2.10 has no extended error to ask,
// 3.00 has it but neither the allowed-answer bits nor Fail, 3.10 and later
// have all of them. Then the Abort ending: DOS ends the program itself, and
// PROBE.COM checks what the next program finds.
#include <sys/stat.h>

#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_engines.h"
#include "tests/support/dos_version.h"
#include "tests/support/temp_dir.h"

namespace {

// "" is the engine's own version: DOSBox reports 5.00; a boot floppy's
// kernel reports its own (FreeDOS 7.10), read by DOSVER.COM.
const char* const kVersions[] = {"", "3.30", "3.10", "3.00", "2.10"};

std::string version_file(const std::string& version) {
    return version.empty() ? "OWN" : "V" + version.substr(0, 1) + version.substr(2);
}

// The major version CRITTEST is to report: the one asked for, else DOSBox's
// own, or the one the FreeDOS machine's kernel reported ("7.10").
std::string expected_major(Engine engine, const std::string& version, const std::string& reported) {
    if (!version.empty()) return version.substr(0, version.find('.'));
    return engine == Engine::kDosbox ? "5" : reported.substr(0, reported.find('.'));
}

// CRITTEST's list of its cases, written once per session or boot.
std::string names_batch() {
    return dos_lines({"CRITTEST N > NAMES.OUT"});
}

// The names in CRITTEST's list ("case <name>" lines), checked against the
// count it reports after them, so that a list cut short is seen.
std::vector<std::string> case_names(const std::string& list) {
    std::vector<std::string> names;
    size_t at = 0;
    std::string count;
    while (at < list.size()) {
        const size_t end = list.find("\r\n", at);
        if (end == std::string::npos) throw std::runtime_error("CRITTEST's list has a line without CR LF: " + list);
        const std::string line = list.substr(at, end - at);
        at = end + 2;
        if (line.compare(0, 5, "case ") == 0 && count.empty()) {
            names.push_back(line.substr(5));
        } else if (line.compare(0, 6, "cases ") == 0 && count.empty()) {
            count = line.substr(6);
        } else {
            throw std::runtime_error("CRITTEST's list has an odd line \"" + line + "\": " + list);
        }
    }
    if (count != std::to_string(names.size()))
        throw std::runtime_error("CRITTEST's list names " + std::to_string(names.size()) + " cases but says \"" +
                                 count + "\": " + list);
    return names;
}

// The abort runs, with a probe before and after each: with break checking
// on before them, then off.
std::string abort_batch() {
    return dos_lines({"PROBE ON > P0", "CRITTEST L > ABORTL.OUT", "PROBE > P1", "CRITTEST P > ABORTP.OUT", "PROBE > P2",
                      "PROBE OFF > Q0", "CRITTEST L > ABORTLQ.OUT", "PROBE > Q1", "CRITTEST P > ABORTPQ.OUT",
                      "PROBE > Q2"});
}

const char* const kAbortFiles[] = {"ABORTL.OUT",  "ABORTP.OUT",  "P0", "P1", "P2",
                                   "ABORTLQ.OUT", "ABORTPQ.OUT", "Q0", "Q1", "Q2"};

// What the runs wrote, by file name; on FreeDOS also the version the kernel
// reported, under kReported.
using Files = std::map<std::string, std::string>;
const std::string kReported = "reported version";

Files run_on_dosbox(const TempDir& root) {
    const std::string c = root.file("c");
    make_c_drive(c, {}, {{"CRITTEST.COM", CRITTEST_COM}, {"PROBE.COM", PROBE_COM}});
    write_file(c + "/NOKEYS", "");
    std::string batch = names_batch();
    int label = 0;
    for (const std::string version : kVersions) {
        if (!version.empty()) batch += dos_lines({ver_set(version)});
        const std::string f = version_file(version);
        batch += batch_run("CRITTEST.COM", "NOKEYS", f + ".OUT", f + ".RC", ++label);
        if (!version.empty()) batch += dos_lines({"VER SET 5 0"});
    }
    batch += abort_batch();
    run_dosbox({c, {}, batch});
    Files files;
    files["NAMES.OUT"] = read_file(c + "/NAMES.OUT");
    for (const std::string name : kAbortFiles) files[name] = read_file(c + "/" + name);
    for (const std::string version : kVersions) {
        const std::string f = version_file(version);
        files[f + ".OUT"] = read_file(c + "/" + f + ".OUT");
        files[f + ".RC"] = read_file(c + "/" + f + ".RC");
    }
    return files;
}

SharedDosboxSession<Files> dosbox_session(run_on_dosbox);

// One FreeDOS boot: CRITTEST under the version, and the abort runs under the
// kernel's own version.
Files freedos_files(const std::string& version) {
    TempDir root;
    FreedosBoot boot;
    boot.folder = root.path();
    boot.files = {{"CRITTEST.COM", read_file(CRITTEST_COM)}, {"PROBE.COM", read_file(PROBE_COM)}, {"NOKEYS", ""}};
    boot.dos_version = version;
    const std::string f = version_file(version);
    boot.batch =
        dos_lines({"A:", "CD \\"}) + names_batch() + batch_run("CRITTEST.COM", "NOKEYS", f + ".OUT", f + ".RC", 1);
    if (version.empty()) boot.batch += abort_batch();
    FreedosMachine machine(boot);
    machine.finish();
    Files files;
    files["NAMES.OUT"] = machine.boot_file("NAMES.OUT");
    files[f + ".OUT"] = machine.boot_file(f + ".OUT");
    files[f + ".RC"] = machine.boot_file(f + ".RC");
    if (version.empty()) {
        for (const std::string name : kAbortFiles) files[name] = machine.boot_file(name);
    }
    files[kReported] = machine.dos_version();
    return files;
}

struct Row {
    Engine engine;
    std::string version;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << engine_name(row.engine) << " " << version_file(row.version);
}

std::vector<Row> rows(Engine engine) {
    std::vector<Row> all;
    all.reserve(std::size(kVersions));
    for (const char* v : kVersions) all.push_back({engine, v});
    return all;
}

class CriticalErrorHarness : public ::testing::TestWithParam<Row> {
protected:
    Files files() const {
        return GetParam().engine == Engine::kDosbox ? dosbox_session.outcomes() : freedos_files(GetParam().version);
    }
};

TEST_P(CriticalErrorHarness, EveryCaseHolds) {
    if (GetParam().engine == Engine::kFreedos) SKIP_WITHOUT_FREEDOS();
    const Files f = files();
    const std::string reported = GetParam().engine == Engine::kFreedos ? f.at(kReported) : "";
    if (GetParam().engine == Engine::kFreedos) SKIP_UNLESS_DOS_VERSION(GetParam().version, reported);
    const std::string name = version_file(GetParam().version);
    // Every case CRITTEST lists, each passed, in its order.
    const std::vector<std::string> cases = case_names(f.at("NAMES.OUT"));
    ASSERT_FALSE(cases.empty()) << f.at("NAMES.OUT");
    std::vector<std::string> expected = {"dos " + expected_major(GetParam().engine, GetParam().version, reported)};
    for (const std::string& c : cases) expected.push_back("ok " + c);
    expected.push_back("all passed");
    EXPECT_EQ(f.at(name + ".OUT"), dos_lines(expected));
    EXPECT_EQ(f.at(name + ".RC"), "0\r\n");

    // An INT 24h that allows only Retry, while breaks are held: Abort, and
    // DOS ends the program. DOS puts back only INT 22h-24h; break checking
    // (on before one pair of runs, off before the other) and INT 1Bh are the
    // program's to have put back already.
    if (!GetParam().version.empty()) return;
    // Before 3.10 the handlers answer Ignore, which DOS always allows: no
    // Abort to end by (a DOS 2 boot floppy's own version, say).
    if (!reported.empty() && reported < "3.10")
        GTEST_SKIP() << "the kernel reported DOS " << reported << ", where no Abort answer ends a program";
    const std::string dos = "dos " + expected_major(GetParam().engine, "", reported) + "\r\n";
    for (const std::string& run : {std::string("P"), std::string("Q")}) {
        const std::string tail = run == "P" ? ".OUT" : "Q.OUT";
        EXPECT_EQ(f.at("ABORTL" + tail), dos + "abort under the library's handler\r\n");
        EXPECT_EQ(f.at("ABORTP" + tail), dos + "abort under the platform's handler\r\n");
        EXPECT_EQ(f.at(run + "0").substr(0, 9), run == "P" ? "break 1\r\n" : "break 0\r\n");
        EXPECT_EQ(f.at(run + "1"), f.at(run + "0"));
        EXPECT_EQ(f.at(run + "2"), f.at(run + "0"));
    }
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return version_file(info.param.version);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, CriticalErrorHarness, ::testing::ValuesIn(rows(Engine::kDosbox)), row_name);
INSTANTIATE_TEST_SUITE_P(FreeDos, CriticalErrorHarness, ::testing::ValuesIn(rows(Engine::kFreedos)), row_name);

}  // namespace
