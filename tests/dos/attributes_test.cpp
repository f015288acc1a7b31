// BRENNICK.COM on the FreeDOS kernel with what a hostile or unlucky folder
// holds: a QBASIC.EXE with attributes (patched, then run again once a fresh
// QBASIC.EXE is put back), a protected or odd leftover QBASIC.$$$, and Ctrl+C
// typed during the copy. Each row boots its own machine with its folder on a
// fresh floppy as B:. Every wait polls the guest with bounded retries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"

namespace {

// 40 KB: a copy of twenty chunks, long enough for keys typed at its start to
// arrive while it runs.
const std::string kProgram = sample_program(40960, {{30001, "*.TXT"}});
const std::string kPatched = patched_at(kProgram, 30001);
const std::string kLeftover = "a leftover working copy\r\n";

std::vector<std::string> ended(const std::string& outcome) {
    return then_lines(banner_then({lines::kCopying, outcome}), kFinalWaitLines);
}

// The folder after a run: each name's bytes (kDirectoryEntry for a folder)
// and, for the names that have any, their archive, read-only, hidden and
// system letters ("ARHS" order). mcopy sets the archive bit of what it
// copies; the program rows clear it on the original, so that only a file
// DOS wrote has it.
using Folder = FolderState;

// The same attribute letters for every name of a folder ("" for none).
Folder with_attributes(const std::map<std::string, std::string>& files, const std::string& letters) {
    Folder folder{files, {}};
    if (!letters.empty()) {
        for (const auto& file : files) folder.attributes[file.first] = letters;
    }
    return folder;
}

enum class Kind {
    kProgramAttributes,  // QBASIC.EXE has the flags; a second run follows with a fresh one
    kLeftoverFile,       // a leftover QBASIC.$$$ with the flags
    kLeftoverFolder,     // a directory named QBASIC.$$$
    kCtrlCDuringCopy,    // Ctrl+C typed while the copy is under way, on the screen
};

struct Run {
    std::vector<std::string> output;  // what BRENNICK.COM printed (not compared on the screen row)
    Folder after;
};

struct AttributesCase {
    std::string name;
    Kind kind;
    std::vector<std::string> flags;  // mattrib flags
    Run first;
    Run second;  // kProgramAttributes only: after a fresh QBASIC.EXE with the same flags
};

const std::vector<std::string> kPatchComplete = ended(lines::kComplete);

// A run that patched: the original as QBASIC.BAK with these attributes, the
// new QBASIC.EXE with them and the archive bit, as a file just written.
Run patched(const std::string& attributes) {
    return {kPatchComplete,
            {{{"QBASIC.EXE", kPatched}, {"QBASIC.BAK", kProgram}},
             {{"QBASIC.EXE", "A" + attributes}, {"QBASIC.BAK", attributes}}}};
}

// The second run meets its own protected QBASIC.BAK and stops before anything
// is renamed: the fresh QBASIC.EXE and the original stay as they were.
Run stopped_at_backup(const std::string& report, const std::string& attributes) {
    return {untrapped_lines(report, kPlaceDeleteStaleBackup),
            with_attributes({{"QBASIC.EXE", kProgram}, {"QBASIC.BAK", kProgram}}, attributes)};
}

const std::string kAccessError = "Path/File access error";
const std::string kNotFound = "File not found";  // a hidden or system backup is not a normal file

const Run kLeftoverReplaced = {kPatchComplete,
                               with_attributes({{"QBASIC.EXE", kPatched}, {"QBASIC.BAK", kProgram}}, "A")};

const AttributesCase kCases[] = {
    {"ReadOnlyProgram", Kind::kProgramAttributes, {"+r"}, patched("R"), stopped_at_backup(kAccessError, "R")},
    {"HiddenProgram", Kind::kProgramAttributes, {"+h"}, patched("H"), stopped_at_backup(kNotFound, "H")},
    {"SystemProgram", Kind::kProgramAttributes, {"+s"}, patched("S"), stopped_at_backup(kNotFound, "S")},
    {"ProtectedHiddenSystemProgram",
     Kind::kProgramAttributes,
     {"+r", "+h", "+s"},
     patched("RHS"),
     stopped_at_backup(kNotFound, "RHS")},
    {"ReadOnlyLeftover", Kind::kLeftoverFile, {"+r"}, kLeftoverReplaced, {}},
    {"HiddenLeftover", Kind::kLeftoverFile, {"+h"}, kLeftoverReplaced, {}},
    {"SystemLeftover", Kind::kLeftoverFile, {"+s"}, kLeftoverReplaced, {}},
    {"LeftoverFolder",
     Kind::kLeftoverFolder,
     {},
     {ended(lines::kInTheWay), {{{"QBASIC.EXE", kProgram}, {"QBASIC.$$$", kDirectoryEntry}}, {{"QBASIC.EXE", "A"}}}},
     {}},
    {"CtrlCDuringTheCopy",
     Kind::kCtrlCDuringCopy,
     {},
     {{}, with_attributes({{"QBASIC.EXE", kPatched}, {"QBASIC.BAK", kProgram}}, "A")},
     {}},
};

void PrintTo(const AttributesCase& c, std::ostream* out) {
    *out << c.name;
}

void expect_folder(const Folder& seen, const Folder& expected) {
    expect_folder_files(seen.files, expected.files);
    EXPECT_EQ(seen.attributes, expected.attributes);
}

// BRENNICK.COM in B:\ with redirected keys; read back are its output and its
// errorlevel check.
DosRow redirected_run(const std::string& name) {
    DosRow row;
    row.name = name;
    row.programs = {{"BRENNICK.COM", BRENNICK_COM}};
    row.inputs = {{"KEYS", "\r\r"}};
    row.batch = [](const DosNames& at) {
        return at.run(at.command("BRENNICK.COM"), at.row_file("KEYS"), at.row_file("OUT"));
    };
    row.outputs = {"OUT", "RC"};
    return row;
}

// BRENNICK.COM in B:\ on the console, for keys typed through the monitor.
DosRow console_run(const std::string& name) {
    DosRow row;
    row.name = name;
    row.programs = {{"BRENNICK.COM", BRENNICK_COM}};
    row.batch = [](const DosNames& at) { return dos_lines({at.command("BRENNICK.COM")}); };
    return row;
}

// The first run of a case, in a folder with QBASIC.EXE and what the case
// adds, the case's flags set (on QBASIC.EXE after clearing its archive bit).
DosRow first_run(const AttributesCase& c) {
    DosRow row = c.kind == Kind::kCtrlCDuringCopy ? console_run(c.name) : redirected_run(c.name);
    row.folder = {{"QBASIC.EXE", kProgram}};
    if (c.kind == Kind::kLeftoverFile) row.folder["QBASIC.$$$"] = kLeftover;
    if (c.kind == Kind::kLeftoverFolder) row.folder["QBASIC.$$$"] = kDirectoryEntry;
    std::vector<std::string> flags = c.flags;
    if (c.kind == Kind::kProgramAttributes) flags.insert(flags.begin(), "-a");
    if (!flags.empty()) row.attributes[c.kind == Kind::kLeftoverFile ? "QBASIC.$$$" : "QBASIC.EXE"] = flags;
    return row;
}

// The BIOS keyboard buffer's tail (0040:001Ch) after one more key.
uint16_t next_tail(uint16_t tail) {
    return tail + 2 == 0x3E ? 0x1E : static_cast<uint16_t>(tail + 2);
}

// Enter and Ctrl+C pressed as one chord at the prompt: both keys are in the
// BIOS buffer, Enter first, within a few keyboard interrupts, long before a
// 40 KB copy is done; the run takes Enter, and Ctrl+C waits in the buffer
// for DOS to find it at the next line printed. The screen is read once the
// run waits for its last key, which then ends it.
std::string ctrl_c_during_copy(FreedosMachine& machine) {
    machine.wait_for_screen(kBannerPrompt);
    const uint32_t kTail = 0x41C;
    const uint16_t tail = machine.memory_word(kTail);
    machine.send_key("ret-ctrl-c");
    machine.wait_for_memory_word(kTail, next_tail(next_tail(tail)));
    std::string screen = screen_text(machine.wait_for_screen(lines::kFinalPrompt));
    machine.send_key("x");
    return screen;
}

class FreeDosFolder : public ::testing::TestWithParam<AttributesCase> {};

TEST_P(FreeDosFolder, ProtectionsAndLeftovers) {
    SKIP_WITHOUT_FREEDOS();
    const AttributesCase& c = GetParam();
    FreedosRow first(first_run(c));
    if (c.kind == Kind::kCtrlCDuringCopy) {
        const std::string screen = ctrl_c_during_copy(first.machine());
        EXPECT_NE(screen.find(lines::kComplete), std::string::npos) << screen;
        EXPECT_EQ(screen.find("^C"), std::string::npos) << screen;
        expect_folder(first.finish().folder, c.first.after);
    } else {
        const DosOutcome o = first.finish();
        EXPECT_EQ(o.file("RC"), "0\r\n");
        EXPECT_EQ(o.file("OUT"), dos_lines(c.first.output));
        expect_folder(o.folder, c.first.after);
    }
    if (c.kind != Kind::kProgramAttributes) return;

    SCOPED_TRACE("run again with a fresh QBASIC.EXE");
    const std::string& data = first.image();
    for (const char* flag : {"-r", "-h", "-s"}) floppy_attrib(data, "/QBASIC.EXE", flag);
    floppy_put(data, "/QBASIC.EXE", kProgram);
    floppy_attrib(data, "/QBASIC.EXE", "-a");
    for (const std::string& flag : c.flags) floppy_attrib(data, "/QBASIC.EXE", flag);
    const DosOutcome again = FreedosRow(redirected_run(c.name + "RunAgain"), data).finish();
    EXPECT_EQ(again.file("RC"), "0\r\n");
    EXPECT_EQ(again.file("OUT"), dos_lines(c.second.output));
    expect_folder(again.folder, c.second.after);
}

std::string case_name(const ::testing::TestParamInfo<AttributesCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(FreeDos, FreeDosFolder, ::testing::ValuesIn(kCases), case_name);

}  // namespace
