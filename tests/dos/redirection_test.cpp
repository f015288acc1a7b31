// BRENNICK.COM with its standard input or output redirected onto one of its
// own files, QBASIC.EXE, QBASIC.BAK or QBASIC.$$$ (`> QBASIC.$$$`,
// `>> QBASIC.EXE`, `< QBASIC.BAK` ...): DOS would go on writing through the
// redirected handle while the run replaces the file, and write the handle's
// directory entry back at the end. Such a run changes nothing and says so,
// on the screen when the output is the file, else in the output. The folder
// afterwards holds what the shell's redirection alone made of it (`>`
// empties the file before the program starts), and a FAT floppy is checked
// with fsck.fat: no lost clusters, no entry twice. DOSBox runs the cases on
// a mounted folder and on a FAT image. A redirection
// onto a file of that name in another folder is none of the program's: that
// run patches. FreeDOS under its own version reads the name from DOS's
// system file table; under 2.10, and on DOSBox, size, date and time decide.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});
const std::string kOldBackup = "an old backup\r\n";
const std::string kLeftover = "\ra leftover working copy\r\n";
const std::string kRefused = lines::kOwnRedirection;

struct RedirectCase {
    std::string name{};  // also its folder
    std::map<std::string, std::string> before{};
    std::string in{};     // a file of the folder as standard input; "" for the keys ("\rx")
    std::string out{};    // a file of the folder as standard output; "" for the output file
    bool append = false;  // >> rather than >
    std::map<std::string, std::string> after{};
    std::string dos_version{};  // FreeDOS: "" for the kernel's own
    bool patches = false;       // a name of another folder: the run goes on
    bool fat = false;           // DOSBox: on a FAT floppy image as A:, not a mounted folder
};

const std::map<std::string, std::string> kBoth = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}};

std::map<std::string, std::string> with(std::map<std::string, std::string> files, const std::string& name,
                                        const std::string& bytes) {
    files[name] = bytes;
    return files;
}

const std::vector<RedirectCase> kCases = {
    {.name = "OUTWORK", .before = kBoth, .out = "QBASIC.$$$", .after = with(kBoth, "QBASIC.$$$", "")},
    {.name = "OUTBAK", .before = kBoth, .out = "QBASIC.BAK", .after = with(kBoth, "QBASIC.BAK", "")},
    {.name = "OUTEXE", .before = kBoth, .out = "QBASIC.EXE", .after = with(kBoth, "QBASIC.EXE", "")},
    {.name = "APPBAK", .before = kBoth, .out = "QBASIC.BAK", .append = true, .after = kBoth},
    {.name = "APPEXE", .before = kBoth, .out = "QBASIC.EXE", .append = true, .after = kBoth},
    {.name = "INEXE", .before = kBoth, .in = "QBASIC.EXE", .after = kBoth},
    // A leftover working copy that starts with Enter: read as the answer, it
    // would patch, replacing the file it reads from.
    {.name = "INWORK",
     .before = with(kBoth, "QBASIC.$$$", kLeftover),
     .in = "QBASIC.$$$",
     .after = with(kBoth, "QBASIC.$$$", kLeftover)},
    {.name = "OUTBAK21",
     .before = kBoth,
     .out = "QBASIC.BAK",
     .after = with(kBoth, "QBASIC.BAK", ""),
     .dos_version = "2.10"},
    {.name = "APPEXE21", .before = kBoth, .out = "QBASIC.EXE", .append = true, .after = kBoth, .dos_version = "2.10"},
    {.name = "INEXE21", .before = kBoth, .in = "QBASIC.EXE", .after = kBoth, .dos_version = "2.10"},
    // QBASIC.BAK of the folder above: another file.
    {.name = "ELSEBAK",
     .before = kBoth,
     .out = "..\\QBASIC.BAK",
     .after = {{"QBASIC.EXE", patched_at(kSmall, 1001)}, {"QBASIC.BAK", kSmall}},
     .patches = true},
};

// DOSBox runs each case of the kernel's own version on a mounted folder and
// again on a FAT image, where its own disk code is another.
std::vector<RedirectCase> dosbox_cases() {
    std::vector<RedirectCase> all;
    for (const RedirectCase& r : kCases) {
        if (!r.dos_version.empty()) continue;
        all.push_back(r);
        RedirectCase on_fat = r;
        on_fat.name += "F";
        on_fat.fat = true;
        all.push_back(on_fat);
    }
    return all;
}

const std::vector<RedirectCase> kDosboxCases = dosbox_cases();

bool output_is_own(const RedirectCase& r) {
    return !r.out.empty() && !r.patches;
}

// The command line with its redirections; keys, output and the program as
// the engine names them.
std::string command_line(const RedirectCase& r, const std::string& program, const std::string& keys,
                         const std::string& out) {
    return program + " < " + (r.in.empty() ? keys : r.in) + (r.append ? " >> " : " > ") + (r.out.empty() ? out : r.out);
}

// A case as the engines run it: BRENNICK.COM with the case's redirections,
// in its folder; its output file read back when it is not one of the
// folder's. On FreeDOS the machine then waits (PAUSE) while the test reads
// the screen.
DosRow row_of(const RedirectCase& r) {
    DosRow row;
    row.name = r.name;
    row.folder = r.before;
    row.fat = r.fat;
    row.in_subfolder = true;
    row.programs = {{"BRENNICK.COM", BRENNICK_COM}};
    row.inputs = {{"KEYS", "\rx"}};
    row.batch = [&r](const DosNames& at) {
        std::vector<std::string> lines = {command_line(r, at.command("BRENNICK.COM"), at.file("KEYS"), at.file("OUT"))};
        if (at.engine() == Engine::kFreedos) lines.push_back("PAUSE");
        return dos_lines(lines);
    };
    if (r.out.empty()) row.outputs = {"OUT"};
    row.dos_version = r.dos_version;
    return row;
}

// What fsck.fat finds wrong in a case's folder on an image, or on the disk as
// a whole (lost clusters), "" when nothing: its report has a block per file,
// the file's path on a line of its own and what is wrong below, indented,
// between its own first and last lines (the version; the image's path and
// counts).
//
// Measured: DOSBox's own `>` onto a file that is there, on a FAT image,
// empties its entry and leaves its clusters allocated, whatever the program
// (a program that only ends leaves the same). That block, for the file the
// case's `>` names, is DOSBox's shell's doing and is left out.
std::string fsck_findings(const std::string& report, const RedirectCase& r, Engine engine) {
    const std::string folder = "/" + r.name + "/";
    const std::string shells_own = folder + r.out +
                                   "\n  File size is 0 bytes, cluster chain length is > 0 bytes."
                                   "\n  Truncating file to 0 bytes.\n";
    const bool shell_emptied = engine == Engine::kDosbox && !r.append && r.before.count(r.out) != 0;
    std::string found;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        while (end != std::string::npos && end + 1 < report.size() && report[end + 1] == ' ')
            end = report.find('\n', end + 1);
        end = end == std::string::npos ? report.size() : end + 1;
        const std::string block = report.substr(at, end - at);
        at = end;
        const bool own_folder = block.compare(0, folder.size(), folder) == 0;
        const bool boilerplate = block == "\n" || block.compare(0, 9, "fsck.fat ") == 0 ||
                                 block.compare(0, 29, "Leaving filesystem unchanged.") == 0;
        if (own_folder ? shell_emptied && block == shells_own : block[0] == '/' || boilerplate) continue;
        found += block;
    }
    return found;
}

std::string fsck_report(const std::string& image) {
    const RunResult fsck = run_tool("fsck.fat", {"-n", image});
    return fsck.out + fsck.err;
}

class OwnFileRedirected : public DosTableTest<RedirectCase, kDosboxCases, row_of> {
protected:
    // On FreeDOS the screen is read before the PAUSE is let go; a FAT image
    // is checked with fsck.fat.
    DosOutcome run_row() override {
        const RedirectCase& r = test_case();
        if (GetParam().engine == Engine::kDosbox) {
            DosOutcome o = DosTableTest::run_row();
            if (!o.image.empty()) fsck_ = fsck_findings(fsck_report(o.image), r, Engine::kDosbox);
            return o;
        }
        FreedosRow run(row_of(r));
        screen_ = screen_text(run.machine().wait_for_screen("Press any key"));
        run.machine().send_key("x");
        DosOutcome o = run.finish();
        fsck_ = fsck_findings(fsck_report(run.image()), r, Engine::kFreedos);
        return o;
    }

    std::string screen_;  // FreeDOS: the screen once the run ended
    std::string fsck_;    // on a FAT image: what fsck.fat found wrong, "" when nothing
};

TEST_P(OwnFileRedirected, ChangesNothingAndSaysSo) {
    const RedirectCase& r = test_case();
    const DosOutcome& o = outcome();
    expect_folder_files(o.folder.files, r.after);
    EXPECT_EQ(fsck_, "");
    if (r.patches) {
        EXPECT_EQ(screen_.find(kRefused), std::string::npos) << screen_;
    } else if (output_is_own(r)) {
        // DOSBox's screen is not read: there the files tell.
        if (GetParam().engine == Engine::kFreedos) {
            EXPECT_NE(screen_.find("|" + kRefused + "\n"), std::string::npos) << screen_;
        }
    } else {
        EXPECT_EQ(o.file("OUT"), dos_lines({kRefused}));
    }
}

INSTANTIATE_TEST_SUITE_P(Dosbox, OwnFileRedirected, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kDosboxCases)),
                         row_name<RedirectCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, OwnFileRedirected, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<RedirectCase>);

}  // namespace
