// BRENNICK.COM with its standard input or output redirected onto one of its
// own files, QBASIC.EXE, QBASIC.BAK or QBASIC.$$$ (`> QBASIC.$$$`,
// `>> QBASIC.EXE`, `< QBASIC.BAK` ...): DOS would go on writing through the
// redirected handle while the run replaces the file, and write the handle's
// directory entry back at the end. Such a run changes nothing and says so,
// on the screen when the output is the file, else in the output. The folder
// afterwards holds what the shell's redirection alone made of it (`>`
// empties the file before the program starts), and a FAT floppy is checked
// with fsck.fat: no lost clusters, no entry twice. DOSBox runs the cases on
// a mounted folder and on a FAT image. A second letter for the same folder,
// D: (DOSBox mounts the folder twice; on FreeDOS LETTER.COM makes D: stand
// for it, as SUBST does), changes nothing, whichever letter the run is in:
// the file decides, not the letter. A file of another folder or of another
// disk is none of the program's, whatever its name, size, date and time:
// that run goes on.
//
// FreeDOS's kernel shows the file in its system file table, under whatever
// version it reports; DOSBox has none to read (nor has a DOS 2 or 3
// kernel), and there size, date and time decide, in the folder the name
// would be in on the handle's drive. So a file beside QBASIC.EXE with its
// size, date and time is taken for it there, and only the table tells an
// identical copy from it.
#include <algorithm>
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
const std::string kPatchedOutput =
    dos_lines(then_lines(banner_then({lines::kCopying, lines::kComplete}), kFinalWaitLines));

// QBASIC.EXE's time in the rows that compare times (January, far from any
// change to summer time, on an even second as DOS stamps it).
const time_t kProgramTime = 789733230;  // 1995-01-10 10:20:30 UTC
const time_t kWeek = 7 * 24 * 60 * 60;

// The keys, Enter and x, in a file of QBASIC.EXE's size but for extra.
std::string keys_sized_as_program(size_t extra = 0) {
    return "\r" + std::string(kSmall.size() - 1 + extra, 'x');
}

// The engines a case runs on: both; or where only the system file table
// tells an identical copy from the file, FreeDOS alone, under DOS 4 or
// later.
enum class Where { kBoth, kFreedos };
enum class Ending { kRefused, kPatched, kAborted };

// A file of the other disk, as the cases name it: E:, as DOSBox mounts it;
// on FreeDOS the boot floppy, A:.
const std::string kOtherDisk = "E:";
// The folder again, through a second letter for it: D:, which DOSBox mounts
// and FreeDOS has made to stand for it as SUBST does.
const std::string kSecondLetter = "D:";

struct RedirectCase {
    std::string name{};
    std::map<std::string, std::string> before{};
    std::string in{};     // standard input: a file of the folder (or "D:", "E:" one); "" for the keys ("\rx")
    std::string out{};    // standard output: the same; "" for the output file
    bool append = false;  // >> rather than >
    std::map<std::string, std::string> after{};
    std::string dos_version{};  // FreeDOS: "" for the kernel's own
    Ending ends = Ending::kRefused;
    bool on_fat_image = false;  // DOSBox: on a FAT floppy image as A:, not a mounted folder
    Where where = Where::kBoth;
    std::map<std::string, time_t> times{};             // modification times, by name
    std::map<std::string, std::string> other_disk{};   // another disk's files, before
    std::map<std::string, std::string> other_after{};  // and after
    std::vector<std::string> lines_before{};           // batch lines before the run, in its folder
    bool disk_copy = false;  // FreeDOS: the folder B:\, a copy of the boot floppy A: with the same files
};

const std::map<std::string, std::string> kBoth = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}};
const std::map<std::string, std::string> kPatchedBoth = {{"QBASIC.EXE", patched_at(kSmall, 1001)},
                                                         {"QBASIC.BAK", kSmall}};

std::map<std::string, std::string> with(std::map<std::string, std::string> files, const std::string& name,
                                        const std::string& bytes) {
    files[name] = bytes;
    return files;
}

// A file of the folder beside QBASIC.EXE, the keys, that has its size but
// for extra and its time but for later: read, the run patches.
RedirectCase keys_like_program(const std::string& name, size_t extra, time_t later) {
    const std::string keys = keys_sized_as_program(extra);
    return {.name = name,
            .before = with(kBoth, "TWIN.TXT", keys),
            .in = "TWIN.TXT",
            .after = with(kPatchedBoth, "TWIN.TXT", keys),
            .ends = Ending::kPatched,
            .times = {{"QBASIC.EXE", kProgramTime}, {"TWIN.TXT", kProgramTime + later}}};
}

const std::vector<RedirectCase> kCases = {
    {.name = "OutputOntoTheWorkingCopy", .before = kBoth, .out = "QBASIC.$$$", .after = with(kBoth, "QBASIC.$$$", "")},
    {.name = "OutputOntoTheBackup", .before = kBoth, .out = "QBASIC.BAK", .after = with(kBoth, "QBASIC.BAK", "")},
    {.name = "OutputOntoTheProgram", .before = kBoth, .out = "QBASIC.EXE", .after = with(kBoth, "QBASIC.EXE", "")},
    {.name = "OutputAppendedToTheBackup", .before = kBoth, .out = "QBASIC.BAK", .append = true, .after = kBoth},
    {.name = "OutputAppendedToTheProgram", .before = kBoth, .out = "QBASIC.EXE", .append = true, .after = kBoth},
    {.name = "InputFromTheProgram", .before = kBoth, .in = "QBASIC.EXE", .after = kBoth},
    // A leftover working copy that starts with Enter: read as the answer, it
    // would patch, replacing the file it reads from.
    {.name = "InputFromALeftoverWorkingCopy",
     .before = with(kBoth, "QBASIC.$$$", kLeftover),
     .in = "QBASIC.$$$",
     .after = with(kBoth, "QBASIC.$$$", kLeftover)},
    {.name = "OutputOntoTheBackupUnderDos210",
     .before = kBoth,
     .out = "QBASIC.BAK",
     .after = with(kBoth, "QBASIC.BAK", ""),
     .dos_version = "2.10"},
    {.name = "OutputAppendedToTheProgramUnderDos210",
     .before = kBoth,
     .out = "QBASIC.EXE",
     .append = true,
     .after = kBoth,
     .dos_version = "2.10"},
    {.name = "InputFromTheProgramUnderDos210",
     .before = kBoth,
     .in = "QBASIC.EXE",
     .after = kBoth,
     .dos_version = "2.10"},
    // QBASIC.BAK of the folder above: another file.
    {.name = "OutputOntoTheBackupOfTheFolderAbove",
     .before = kBoth,
     .out = "..\\QBASIC.BAK",
     .after = kPatchedBoth,
     .ends = Ending::kPatched},

    // Each redirection onto each of the three through the folder's second
    // letter, D:, the run on the folder's own; then a few the other way
    // round, the run in D:.
    {.name = "OutputOntoTheWorkingCopyThroughTheSecondLetter",
     .before = kBoth,
     .out = kSecondLetter + "QBASIC.$$$",
     .after = with(kBoth, "QBASIC.$$$", "")},
    {.name = "OutputOntoTheBackupThroughTheSecondLetter",
     .before = kBoth,
     .out = kSecondLetter + "QBASIC.BAK",
     .after = with(kBoth, "QBASIC.BAK", "")},
    {.name = "OutputOntoTheProgramThroughTheSecondLetter",
     .before = kBoth,
     .out = kSecondLetter + "QBASIC.EXE",
     .after = with(kBoth, "QBASIC.EXE", "")},
    {.name = "OutputAppendedToTheWorkingCopyThroughTheSecondLetter",
     .before = kBoth,
     .out = kSecondLetter + "QBASIC.$$$",
     .append = true,
     .after = with(kBoth, "QBASIC.$$$", "")},
    {.name = "OutputAppendedToTheBackupThroughTheSecondLetter",
     .before = kBoth,
     .out = kSecondLetter + "QBASIC.BAK",
     .append = true,
     .after = kBoth},
    {.name = "OutputAppendedToTheProgramThroughTheSecondLetter",
     .before = kBoth,
     .out = kSecondLetter + "QBASIC.EXE",
     .append = true,
     .after = kBoth},
    {.name = "InputFromTheProgramThroughTheSecondLetter",
     .before = kBoth,
     .in = kSecondLetter + "QBASIC.EXE",
     .after = kBoth},
    {.name = "InputFromTheBackupThroughTheSecondLetter",
     .before = kBoth,
     .in = kSecondLetter + "QBASIC.BAK",
     .after = kBoth},
    {.name = "InputFromALeftoverWorkingCopyThroughTheSecondLetter",
     .before = with(kBoth, "QBASIC.$$$", kLeftover),
     .in = kSecondLetter + "QBASIC.$$$",
     .after = with(kBoth, "QBASIC.$$$", kLeftover)},

    {.name = "RunInTheSecondLetterWithOutputOntoTheWorkingCopy",
     .before = kBoth,
     .out = "QBASIC.$$$",
     .after = with(kBoth, "QBASIC.$$$", ""),
     .lines_before = {kSecondLetter}},
    {.name = "RunInTheSecondLetterWithOutputAppendedToTheBackup",
     .before = kBoth,
     .out = "QBASIC.BAK",
     .append = true,
     .after = kBoth,
     .lines_before = {kSecondLetter}},
    {.name = "RunInTheSecondLetterWithInputFromTheProgram",
     .before = kBoth,
     .in = "QBASIC.EXE",
     .after = kBoth,
     .lines_before = {kSecondLetter}},

    // Another disk: the keys in a file of QBASIC.EXE's size, date and time,
    // and an identical copy of QBASIC.EXE taking the output, are files of
    // their own there.
    {.name = "InputOfTheProgramsSizeDateAndTimeOnAnotherDisk",
     .before = kBoth,
     .in = kOtherDisk + "TWIN.TXT",
     .after = kPatchedBoth,
     .ends = Ending::kPatched,
     .times = {{"QBASIC.EXE", kProgramTime}, {"TWIN.TXT", kProgramTime}},
     .other_disk = {{"TWIN.TXT", keys_sized_as_program()}},
     .other_after = {{"TWIN.TXT", keys_sized_as_program()}}},
    {.name = "OutputAppendedToACopyOfTheProgramOnAnotherDisk",
     .before = kBoth,
     .out = kOtherDisk + "QB2.EXE",
     .append = true,
     .after = kPatchedBoth,
     .ends = Ending::kPatched,
     .times = {{"QBASIC.EXE", kProgramTime}, {"QB2.EXE", kProgramTime}},
     .other_disk = {{"QB2.EXE", kSmall}},
     .other_after = {{"QB2.EXE", kSmall + kPatchedOutput}}},

    // Beside QBASIC.EXE, the keys in a file that has all but one of its
    // size, date and time.
    keys_like_program("InputOfTheProgramsDateAndTimeButAnotherSize", 1, 0),
    keys_like_program("InputOfTheProgramsSizeAndTimeButAnotherDate", 0, kWeek),
    keys_like_program("InputOfTheProgramsSizeAndDateButAnotherTime", 0, 2),

    // A disk copied whole (DISKCOPY A: B:): A:'s QBASIC.EXE has the very
    // directory entry that B:'s has, on another drive.
    {.name = "InputFromTheProgramOnADiskCopiedWhole",
     .before = kBoth,
     .in = "A:QBASIC.EXE",
     .after = kBoth,
     .ends = Ending::kAborted,  // its first byte, 'M', is the answer
     .where = Where::kFreedos,
     .disk_copy = true},

    // An identical copy of QBASIC.EXE beside it, made by DOS's own COPY
    // (which keeps the date and time): its own entry in the system file
    // table, though size, date and time are QBASIC.EXE's.
    {.name = "InputFromAnIdenticalCopyOfTheProgramBesideIt",
     .before = kBoth,
     .in = "QB2.EXE",
     .after = with(kBoth, "QB2.EXE", kSmall),
     .ends = Ending::kAborted,  // its first byte, 'M', is the answer
     .where = Where::kFreedos,
     .lines_before = {"COPY QBASIC.EXE QB2.EXE > NUL"}},
    {.name = "OutputAppendedToAnIdenticalCopyOfTheProgramBesideIt",
     .before = kBoth,
     .out = "QB2.EXE",
     .append = true,
     .after = with(kPatchedBoth, "QB2.EXE", kSmall + kPatchedOutput),
     .ends = Ending::kPatched,
     .where = Where::kFreedos,
     .lines_before = {"COPY QBASIC.EXE QB2.EXE > NUL"}},
};

bool through_second_letter(const RedirectCase& r) {
    return r.in.compare(0, 2, kSecondLetter) == 0 || r.out.compare(0, 2, kSecondLetter) == 0 ||
           std::find(r.lines_before.begin(), r.lines_before.end(), kSecondLetter) != r.lines_before.end();
}

// DOSBox runs each case for both engines under its own version on a
// mounted folder and again on a FAT image, where its own disk code is
// another; through the second letter on the folder alone.
std::vector<RedirectCase> dosbox_cases() {
    std::vector<RedirectCase> all;
    for (const RedirectCase& r : kCases) {
        if (r.where != Where::kBoth || !r.dos_version.empty()) continue;
        all.push_back(r);
        if (through_second_letter(r)) continue;
        RedirectCase on_fat = r;
        on_fat.name += "OnAFatImage";
        on_fat.on_fat_image = true;
        all.push_back(on_fat);
    }
    return all;
}

const std::vector<RedirectCase> kDosboxCases = dosbox_cases();

bool output_is_own(const RedirectCase& r) {
    return !r.out.empty() && r.ends == Ending::kRefused;
}

// A case's file as the engine names it: one of the other disk on its drive.
std::string target(const std::string& name, const DosNames& at) {
    if (name.compare(0, 2, kOtherDisk) == 0) return at.other_disk(name.substr(2));
    return name;
}

// The command line with its redirections; keys, output and the program as
// the engine names them.
std::string command_line(const RedirectCase& r, const DosNames& at) {
    return at.command("BRENNICK.COM") + " < " + (r.in.empty() ? at.row_file("KEYS") : target(r.in, at)) +
           (r.append ? " >> " : " > ") + (r.out.empty() ? at.row_file("OUT") : target(r.out, at));
}

// A case as the engines run it: BRENNICK.COM with the case's redirections,
// in its folder, on a screen cleared first; its output file read back when
// it is not one of the folder's, and the screen afterwards.
DosRow row_of(const RedirectCase& r) {
    DosRow row;
    row.name = r.name;
    row.folder = r.before;
    row.on_fat_image = r.on_fat_image;
    row.in_subfolder = !r.disk_copy;
    row.disk_copy = r.disk_copy;
    row.programs = {{"BRENNICK.COM", BRENNICK_COM}};
    row.inputs = {{"KEYS", "\rx"}};
    row.batch = [&r](const DosNames& at) {
        std::vector<std::string> lines = r.lines_before;
        lines.push_back("CLS");
        lines.push_back(command_line(r, at));
        return dos_lines(lines);
    };
    if (r.out.empty()) row.outputs = {"OUT"};
    row.dos_version = r.dos_version;
    row.second_letter = through_second_letter(r);
    row.other_disk = r.other_disk;
    row.times = r.times;
    row.read_screen = true;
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
    const std::string folder = "/" + row_of(r).dos_name() + "/";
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
    // A FAT image is checked with fsck.fat.
    DosOutcome run_row() override {
        const RedirectCase& r = test_case();
        if (GetParam().engine == Engine::kDosbox) {
            DosOutcome o = DosTableTest::run_row();
            if (!o.image.empty()) fsck_ = fsck_findings(fsck_report(o.image), r, Engine::kDosbox);
            return o;
        }
        FreedosRow run(row_of(r));
        DosOutcome o = run.finish();
        fsck_ = fsck_findings(fsck_report(run.image()), r, Engine::kFreedos);
        return o;
    }

    std::string fsck_;  // on a FAT image: what fsck.fat found wrong, "" when nothing
};

TEST_P(OwnFileRedirected, ChangesNothingAndSaysSo) {
    const RedirectCase& r = test_case();
    const DosOutcome& o = outcome();
    // Below DOS 4 (a DOS 2 or 3 boot floppy) size, date and time decide, and
    // an identical copy beside the file is taken for it.
    if (r.where == Where::kFreedos && std::stoi(o.dos_version) < 4)
        GTEST_SKIP() << "the kernel reported DOS " << o.dos_version
                     << ", whose system file table the program does not read: there an identical copy of the file "
                        "beside it is refused";
    // A disk copy holds the boot floppy's files too: the row's are compared.
    FolderFiles folder;
    for (const auto& [name, bytes] : o.folder.files) {
        if (!r.disk_copy || r.before.count(name) != 0 || r.after.count(name) != 0) folder[name] = bytes;
    }
    expect_folder_files(folder, r.after);
    expect_folder_files(o.other_disk, r.other_after);
    EXPECT_EQ(fsck_, "");
    const std::string on_its_own_line = "|" + kRefused + "\n";
    if (output_is_own(r)) {
        EXPECT_NE(o.screen.find(on_its_own_line), std::string::npos) << o.screen;
    } else {
        EXPECT_EQ(o.screen.find(kRefused), std::string::npos) << o.screen;
    }
    if (!r.out.empty()) return;
    const std::map<Ending, std::string> printed = {{Ending::kRefused, dos_lines({kRefused})},
                                                   {Ending::kPatched, kPatchedOutput},
                                                   {Ending::kAborted, dos_lines(banner_then({lines::kAborted}))}};
    EXPECT_EQ(o.file("OUT"), printed.at(r.ends));
}

INSTANTIATE_TEST_SUITE_P(Dosbox, OwnFileRedirected, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kDosboxCases)),
                         row_name<RedirectCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, OwnFileRedirected, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<RedirectCase>);

}  // namespace
