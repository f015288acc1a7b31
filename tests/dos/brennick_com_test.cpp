// BRENNICK.COM itself, run with redirected keys and output on two engines:
// DOSBox (a mounted host folder, or a FAT floppy image for attributes) and
// the FreeDOS kernel under QEMU (each scenario on a fresh FAT floppy as B:).
// One table of scenarios; the engine is the test's parameter. The DOSBox
// scenarios share one session; each FreeDOS one boots its own machine, so
// ctest runs them side by side.
#include <stdio.h>
#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"

namespace {

const std::vector<std::string>& kBanner = kBannerLines;
const std::vector<std::string>& kHitAnyKey = kFinalWaitLines;
const std::vector<std::string> kNoFile = then_lines({lines::kNoProgram}, kHitAnyKey);
const std::vector<std::string> kAborted = banner_then({lines::kAborted});
const std::vector<std::string> kPatched = then_lines(banner_then({lines::kCopying, lines::kComplete}), kHitAnyKey);

// Several copy chunks and scan blocks before the text, a few after it.
const std::string kSample = sample_program(20000, {{12001, "*.TXT"}});
const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});
const std::string kNoPattern = sample_program(10000);
const std::string kAcrossBlock = sample_program(5000, {{4094, "*.txt"}});
const std::string kOldBackup = "an old backup\r\n";

// The folders most rows start from or end with.
using Folder = std::map<std::string, std::string>;
const Folder kSmallAlone = {{"QBASIC.EXE", kSmall}};
const Folder kSmallAndOldBackup = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}};
const Folder kSmallPatched = {{"QBASIC.EXE", patched_at(kSmall, 1001)}, {"QBASIC.BAK", kSmall}};

// Where the scenario's folder is on DOSBox; FreeDOS has FAT floppies only.
enum class Disk { kFolder, kFat };

struct Scenario {
    std::string name{};
    Disk disk = Disk::kFolder;
    Folder files{};                                   // before the run (kDirectoryEntry: a folder)
    std::map<std::string, std::string> attributes{};  // mattrib flags, set on FAT disks
    std::string keys{};
    std::string dos_version{};  // "" for the engine's own, else "x.yy"
    bool on_screen = false;     // output left on the screen (then not compared)
    std::vector<std::string> output{};
    Folder after{};                // the whole folder afterwards
    bool write_protected = false;  // FreeDOS only: B: attached read-only
    std::string parent_option{};   // FreeDOS only: run under PARENT.COM with this option
    int config_files = 0;          // FreeDOS only: CONFIG.SYS FILES=
    bool no_config_sys = false;    // FreeDOS only: the boot floppy's CONFIG.SYS taken away
};

// A stale backup with an attribute stops the run before anything is renamed.
Scenario protected_backup(const std::string& name, const std::string& flag, const std::string& report) {
    return {.name = name,
            .disk = Disk::kFat,
            .files = kSmallAndOldBackup,
            .attributes = {{"QBASIC.BAK", flag}},
            .keys = "\rx",
            .output = untrapped_lines(report, kPlaceDeleteStaleBackup),
            .after = kSmallAndOldBackup};
}

const std::vector<Scenario> kScenarios = {
    {.name = "NoProgram", .keys = "x", .output = kNoFile},
    {.name = "NoProgramBesideAnOldBackup",
     .files = {{"QBASIC.BAK", kOldBackup}},
     .keys = "x",
     .output = kNoFile,
     .after = {{"QBASIC.BAK", kOldBackup}}},
    {.name = "AKeyButEnterAborts", .files = kSmallAlone, .keys = "x", .output = kAborted, .after = kSmallAlone},
    {.name = "EscAbortsBesideAnOldBackup",
     .files = kSmallAndOldBackup,
     .keys = "\x1b",
     .output = kAborted,
     .after = kSmallAndOldBackup},
    {.name = "CtrlCAborts", .files = kSmallAlone, .keys = "\x03\r", .output = kAborted, .after = kSmallAlone},
    // The end of the input at the prompt ends the program.
    {.name = "EndOfInputAtThePromptChangesNothing",
     .files = kSmallAlone,
     .keys = "",
     .output = kBanner,
     .after = kSmallAlone},
    {.name = "EnterPatchesAndReplacesAnOldBackup",
     .files = {{"QBASIC.EXE", kSample}, {"QBASIC.BAK", kOldBackup}},
     .keys = "\rx",
     .output = kPatched,
     .after = {{"QBASIC.EXE", patched_at(kSample, 12001)}, {"QBASIC.BAK", kSample}}},
    {.name = "ProgramWithoutTheTextStaysAsItWas",
     .files = {{"QBASIC.EXE", kNoPattern}},
     .keys = "\rx",
     .output = then_lines(banner_then({lines::kCopying, lines::kNotFound}), kHitAnyKey),
     .after = {{"QBASIC.EXE", kNoPattern}}},
    // Small letters, across the boundary of the first 4096-byte block.
    {.name = "SmallLettersAcrossTheFirstBlocksEnd",
     .files = {{"QBASIC.EXE", kAcrossBlock}},
     .keys = "\rx",
     .output = kPatched,
     .after = {{"QBASIC.EXE", patched_at(kAcrossBlock, 4094)}, {"QBASIC.BAK", kAcrossBlock}}},
    // Output on the screen, which is then cleared through the BIOS.
    {.name = "OutputOnTheScreen", .files = kSmallAlone, .keys = "\rx", .on_screen = true, .after = kSmallPatched},
    {.name = "FolderNamedLikeTheBackupStopsTheRename",
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kDirectoryEntry}},
     .keys = "\r",
     .output = untrapped_lines("File already exists", kPlaceRenameToBackup),
     .after = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kDirectoryEntry}}},
    {.name = "Dos200IsTooOld",
     .files = kSmallAndOldBackup,
     .keys = "\rx",
     .dos_version = "2.00",
     .output = {lines::kOldDos},
     .after = kSmallAndOldBackup},
    {.name = "Dos210Patches",
     .files = kSmallAlone,
     .keys = "\rx",
     .dos_version = "2.10",
     .output = kPatched,
     .after = kSmallPatched},
    protected_backup("HiddenOldBackupStopsTheRun", "+h", "File not found"),
    protected_backup("SystemOldBackupStopsTheRun", "+s", "File not found"),
    protected_backup("ReadOnlyOldBackupStopsTheRun", "+r", "Path/File access error"),
    {.name = "OldBackupOnAFatDiskIsReplaced",
     .disk = Disk::kFat,
     .files = kSmallAndOldBackup,
     .keys = "\rx",
     .output = kPatched,
     .after = kSmallPatched},
};

// A scenario as the engines run it: BRENNICK.COM (under PARENT.COM where the
// scenario says) with its keys and output redirected, in the scenario's
// folder; read back are its output, its errorlevel check ("0" CR LF when 0)
// and the folder.
DosRow row_of(const Scenario& s) {
    DosRow row;
    row.name = s.name;
    row.folder = s.files;
    for (const auto& [name, flags] : s.attributes) row.attributes[name] = {flags};
    row.on_fat_image = s.disk == Disk::kFat;
    row.in_subfolder = true;
    row.programs = {{"BRENNICK.COM", BRENNICK_COM}};
    if (!s.parent_option.empty()) row.programs.emplace_back("PARENT.COM", PARENT_COM);
    row.inputs = {{"KEYS", s.keys}};
    row.batch = [&s](const DosNames& at) {
        const std::string command =
            s.parent_option.empty() ? at.command("BRENNICK.COM")
                                    : at.command("PARENT.COM") + " " + s.parent_option + " " + at.path("BRENNICK.COM");
        return at.run(command, at.row_file("KEYS"), s.on_screen ? "" : at.row_file("OUT"));
    };
    row.outputs = {"RC"};
    if (!s.on_screen) row.outputs.push_back("OUT");
    row.dos_version = s.dos_version;
    row.config_files = s.config_files;
    row.write_protected = s.write_protected;
    row.no_config_sys = s.no_config_sys;
    return row;
}

// Every scenario in one DOSBox session: the folder scenarios under C:\S,
// the FAT ones on a floppy image as A:. Each FreeDOS one on its own machine,
// its folder on a fresh floppy as B:.
// A write-protected floppy: DOS raises INT 24h on the first write, the
// working copy's create, under the library's handler. DOSBox never raises
// INT 24h, so these run on FreeDOS only, under a DOS version below 3, one
// below 3.10 (no Fail answer yet) and the kernel's own (FreeDOS: 7.10).
//
// Measured on FreeDOS 0.0.40: the create answered Ignore leaves the working
// copy's entry in the kernel's buffers (the disk itself is untouched), so the
// working copy "exists" and its delete meets the write protection again. That
// delete is the clean-up of a failed copy, which does not stop the run: the
// user is told the copy failed, and the disk is as it was.
std::vector<Scenario> write_protected_scenarios() {
    std::vector<Scenario> all;
    for (const std::string version : {"2.10", "3.00", ""}) {
        for (bool stale_backup : {false, true}) {
            Scenario s;
            s.name = "WriteProtectedDiskUnder" +
                     (version.empty() ? std::string("TheKernelsOwnVersion")
                                      : "Dos" + version.substr(0, 1) + version.substr(2)) +
                     (stale_backup ? "BesideAnOldBackup" : "");
            s.disk = Disk::kFat;
            s.files = kSmallAlone;
            if (stale_backup) s.files["QBASIC.BAK"] = kOldBackup;
            s.keys = "\rx";
            s.dos_version = version;
            s.on_screen = false;
            s.output = then_lines(banner_then({lines::kCopying, lines::kCopyFailed}), kHitAnyKey);
            s.after = s.files;
            s.write_protected = true;
            all.push_back(s);
        }
    }
    return all;
}

// More than half of a 1.44 MB floppy: its copy does not fit beside it.
const std::string kHalfFloppy = sample_program(800000, {{400001, "*.TXT"}});

// What only a real DOS does right: the write-protected floppies above, and a
// full disk, where the working copy cannot be made and goes again; and a
// boot of its own floppy without a CONFIG.SYS.
// DOSBox 0.74's FAT image driver, measured with the full-disk row: the copy's
// 2048-byte writes all report success, the scan then finds no "*.TXT", and
// the original QBASIC.EXE, which the program only reads, comes out damaged
// (DOSBox's own COPY of such a file stops short and leaves the original
// intact). So DOSBox does not run this row.
std::vector<Scenario> real_dos_scenarios() {
    std::vector<Scenario> all = write_protected_scenarios();
    Scenario full;
    full.name = "DiskTooFullForTheWorkingCopy";
    full.disk = Disk::kFat;
    full.files = {{"QBASIC.EXE", kHalfFloppy}, {"QBASIC.BAK", kOldBackup}};
    full.keys = "\rx";
    full.on_screen = false;
    full.output = then_lines(banner_then({lines::kCopying, lines::kCopyFailed}), kHitAnyKey);
    full.after = full.files;
    all.push_back(full);
    // A parent that closed handles 3 and 4: the program's own opens are
    // given them, and with few files every one it leaves open counts.
    Scenario handles;
    handles.name = "ParentClosedHandles3And4";
    handles.disk = Disk::kFat;
    handles.files = kSmallAndOldBackup;
    handles.keys = "\rx";
    handles.output = kPatched;
    handles.after = kSmallPatched;
    handles.parent_option = "/H";
    handles.config_files = 8;
    all.push_back(handles);
    // A boot floppy as FORMAT /S makes it, without a CONFIG.SYS: DOS boots
    // with its defaults; under another version the line that asks for it
    // makes one.
    for (const std::string version : {"", "2.10"}) {
        Scenario bare;
        bare.name = version.empty() ? "BootWithoutConfigSys" : "BootWithoutConfigSysUnderDos210";
        bare.disk = Disk::kFat;
        bare.files = kSmallAndOldBackup;
        bare.keys = "\rx";
        bare.dos_version = version;
        bare.output = kPatched;
        bare.after = kSmallPatched;
        bare.no_config_sys = true;
        all.push_back(bare);
    }
    return all;
}

const std::vector<Scenario> kRealDosOnly = real_dos_scenarios();

class BrennickCom : public DosTableTest<Scenario, kScenarios, row_of> {};

TEST_P(BrennickCom, Scenario) {
    const Scenario& s = test_case();
    const DosOutcome& o = outcome();
    if (!s.on_screen) {
        EXPECT_EQ(o.file("OUT"), dos_lines(s.output));
    }
    EXPECT_EQ(o.file("RC"), "0\r\n");
    // Every file and folder afterwards, with nothing left over (no working copy).
    expect_folder_files(o.folder.files, s.after);
    // Attributes of a file that stays stay too (FAT disks only).
    if (GetParam().engine == Engine::kFreedos || s.disk == Disk::kFat) {
        for (const auto& [name, flags] : s.attributes) {
            if (!s.after.count(name)) continue;
            const char letter = static_cast<char>(toupper(static_cast<unsigned char>(flags[1])));
            auto found = o.folder.attributes.find(name);
            EXPECT_TRUE(found != o.folder.attributes.end() && found->second.find(letter) != std::string::npos)
                << name << " lost its " << letter << " attribute";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dosbox, BrennickCom, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kScenarios)),
                         row_name<Scenario>);
INSTANTIATE_TEST_SUITE_P(FreeDos, BrennickCom, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kScenarios)),
                         row_name<Scenario>);
INSTANTIATE_TEST_SUITE_P(FreeDosOnly, BrennickCom, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kRealDosOnly)),
                         row_name<Scenario>);

TEST(BrennickComImage, IsSmallEnough) {
    struct stat st;
    ASSERT_EQ(stat(BRENNICK_COM, &st), 0);
    EXPECT_LT(st.st_size, 16 * 1024);
    // The size is written here only, never copied into the sources.
    std::printf("BRENNICK.COM: %lld bytes\n", static_cast<long long>(st.st_size));
}

}  // namespace
