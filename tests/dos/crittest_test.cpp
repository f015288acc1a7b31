// The critical-error handlers, exercised by CRITTEST.COM (crittest.cpp,
// hook21.s) under several DOS versions, on DOSBox (one session) and on the
// FreeDOS kernel (a boot per version): 2.10 has no extended error to ask,
// 3.00 has it but neither the allowed-answer bits nor Fail, 3.10 and later
// have all of them. Then the Abort ending: DOS ends the program itself, and
// PROBE.COM checks what the next program finds.
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"

namespace {

// A DOS version CRITTEST runs under: "" is the engine's own (DOSBox reports
// 5.00; a boot floppy's kernel its own, FreeDOS 7.10, read by DOSVER.COM).
struct Version {
    std::string name;  // the row's, its test's
    std::string version;
};
const Version kVersions[] = {
    {"UnderTheEnginesOwnVersion", ""}, {"UnderDos330", "3.30"}, {"UnderDos310", "3.10"},
    {"UnderDos300", "3.00"},           {"UnderDos210", "2.10"},
};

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
// on before them (P0 to P2), then off (Q0 to Q2).
const char* const kAbortFiles[] = {"ABORTL", "ABORTP", "P0", "P1", "P2", "ABORTLQ", "ABORTPQ", "Q0", "Q1", "Q2"};

std::string abort_batch(const DosNames& at) {
    const std::string crittest = at.command("CRITTEST.COM"), probe = at.command("PROBE.COM");
    return dos_lines({probe + " ON > " + at.row_file("P0"), crittest + " L > " + at.row_file("ABORTL"),
                      probe + " > " + at.row_file("P1"), crittest + " P > " + at.row_file("ABORTP"),
                      probe + " > " + at.row_file("P2"), probe + " OFF > " + at.row_file("Q0"),
                      crittest + " L > " + at.row_file("ABORTLQ"), probe + " > " + at.row_file("Q1"),
                      crittest + " P > " + at.row_file("ABORTPQ"), probe + " > " + at.row_file("Q2")});
}

// CRITTEST's list of its cases (NAMES), then CRITTEST under the version (its
// output and errorlevel check), and under the engine's own version the abort
// runs too.
DosRow row_of(const Version& v) {
    DosRow row;
    row.name = v.name;
    row.programs = {{"CRITTEST.COM", CRITTEST_COM}, {"PROBE.COM", PROBE_COM}};
    row.inputs = {{"NOKEYS", ""}};
    row.batch = [&v](const DosNames& at) {
        const std::string crittest = at.command("CRITTEST.COM");
        return dos_lines({crittest + " N > " + at.row_file("NAMES")}) +
               at.run(crittest, at.row_file("NOKEYS"), at.row_file("OUT")) + (v.version.empty() ? abort_batch(at) : "");
    };
    row.dos_version = v.version;
    row.outputs = {"NAMES", "OUT", "RC"};
    if (v.version.empty()) row.outputs.insert(row.outputs.end(), std::begin(kAbortFiles), std::end(kAbortFiles));
    return row;
}

class CriticalErrorHarness : public DosTableTest<Version, kVersions, row_of> {};

TEST_P(CriticalErrorHarness, EveryCaseHolds) {
    const Version& v = test_case();
    const DosOutcome& o = outcome();
    // The major version CRITTEST is to report: the one its programs met.
    const std::string major = o.dos_version.substr(0, o.dos_version.find('.'));
    // Every case CRITTEST lists, each passed, in its order.
    const std::vector<std::string> cases = case_names(o.file("NAMES"));
    ASSERT_FALSE(cases.empty()) << o.file("NAMES");
    std::vector<std::string> expected = {"dos " + major};
    for (const std::string& c : cases) expected.push_back("ok " + c);
    expected.push_back("all passed");
    EXPECT_EQ(o.file("OUT"), dos_lines(expected));
    EXPECT_EQ(o.file("RC"), "0\r\n");

    // An INT 24h that allows only Retry, while breaks are held: Abort, and
    // DOS ends the program. DOS puts back only INT 22h-24h; break checking
    // (on before one pair of runs, off before the other) and INT 1Bh are the
    // program's to have put back already.
    if (!v.version.empty()) return;
    // Before 3.10 the handlers answer Ignore, which DOS always allows: no
    // Abort to end by (a DOS 2 boot floppy's own version, say).
    if (o.dos_version < "3.10")
        GTEST_SKIP() << "the kernel reported DOS " << o.dos_version << ", where no Abort answer ends a program";
    const std::string dos = "dos " + major + "\r\n";
    for (const std::string& run : {std::string("P"), std::string("Q")}) {
        const std::string tail = run == "P" ? "" : "Q";
        EXPECT_EQ(o.file("ABORTL" + tail), dos + "abort under the library's handler\r\n");
        EXPECT_EQ(o.file("ABORTP" + tail), dos + "abort under the platform's handler\r\n");
        EXPECT_EQ(o.file(run + "0").substr(0, 9), run == "P" ? "break 1\r\n" : "break 0\r\n");
        EXPECT_EQ(o.file(run + "1"), o.file(run + "0"));
        EXPECT_EQ(o.file(run + "2"), o.file(run + "0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Dosbox, CriticalErrorHarness, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kVersions)),
                         row_name<Version>);
INSTANTIATE_TEST_SUITE_P(FreeDos, CriticalErrorHarness, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kVersions)),
                         row_name<Version>);

}  // namespace
