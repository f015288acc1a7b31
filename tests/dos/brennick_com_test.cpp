// BRENNICK.COM itself, run with redirected keys and output on two engines:
// DOSBox (a mounted host folder, or a FAT floppy image for attributes) and
// the FreeDOS kernel under QEMU (each scenario on a fresh FAT floppy as B:).
// One table of scenarios; the engine is the test's parameter. The DOSBox
// scenarios share one session; each FreeDOS one boots its own machine, so
// ctest runs them side by side.
#include <stdio.h>
#include <sys/stat.h>

#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_engines.h"
#include "tests/dos/engines/dosbox.h"
#include "tests/dos/engines/host_tools.h"
#include "tests/support/banner.h"
#include "tests/support/dos_version.h"
#include "tests/support/folder_files.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::vector<std::string>& kBanner = kBannerLines;
const std::vector<std::string>& kHitAnyKey = kFinalWaitLines;
const std::string& kMaking = kCopyingLine;
const std::string& kNotLocated = kNotFoundLine;
const std::string& kCopyFailed = kCopyFailedLine;
const std::vector<std::string> kNoFile = then_lines({kNotThereLine}, kHitAnyKey);
const std::vector<std::string> kAborted = banner_then({kAbortedLine});
const std::vector<std::string> kPatched = then_lines(banner_then({kMaking, kCompleteLine}), kHitAnyKey);

// Several copy chunks and scan blocks before the text, a few after it.
const std::string kSample = sample_program(20000, {{12001, "*.TXT"}});
const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});
const std::string kNoPattern = sample_program(10000);
const std::string kAcrossBlock = sample_program(5000, {{4094, "*.txt"}});
const std::string kOldBackup = "an old backup\r\n";

// Where the scenario's folder is on DOSBox; FreeDOS has FAT floppies only.
enum class Disk { kFolder, kFat };

struct Scenario {
    std::string name{};  // also its folder
    Disk disk = Disk::kFolder;
    std::map<std::string, std::string> files{};       // before the run (kDirectoryEntry: a folder)
    std::map<std::string, std::string> attributes{};  // mattrib flags, set on FAT disks
    std::string keys{};
    std::string dos_version{};  // "" for the engine's own, else "x.yy"
    bool on_screen = false;     // output left on the screen (then not compared)
    std::vector<std::string> output{};
    std::map<std::string, std::string> after{};  // the whole folder afterwards
    bool write_protected = false;                // FreeDOS only: B: attached read-only
    std::string parent{};                        // FreeDOS only: PARENT.COM's option, run under it
    int config_files = 0;                        // FreeDOS only: CONFIG.SYS FILES=
};

const std::vector<Scenario> kScenarios = {
    {.name = "NOFILE", .keys = "x", .output = kNoFile},
    {.name = "NOFILEBK",
     .files = {{"QBASIC.BAK", kOldBackup}},
     .keys = "x",
     .output = kNoFile,
     .after = {{"QBASIC.BAK", kOldBackup}}},
    {.name = "ABORT",
     .files = {{"QBASIC.EXE", kSmall}},
     .keys = "x",
     .output = kAborted,
     .after = {{"QBASIC.EXE", kSmall}}},
    {.name = "ABORTBK",
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     .keys = "\x1b",
     .output = kAborted,
     .after = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}},
    {.name = "ABORTC",
     .files = {{"QBASIC.EXE", kSmall}},
     .keys = "\x03\r",
     .output = kAborted,
     .after = {{"QBASIC.EXE", kSmall}}},
    // The end of the input at the prompt ends the program.
    {.name = "EMPTYIN",
     .files = {{"QBASIC.EXE", kSmall}},
     .keys = "",
     .output = kBanner,
     .after = {{"QBASIC.EXE", kSmall}}},
    {.name = "FOUND",
     .files = {{"QBASIC.EXE", kSample}, {"QBASIC.BAK", kOldBackup}},
     .keys = "\rx",
     .output = kPatched,
     .after = {{"QBASIC.EXE", patched_at(kSample, 12001)}, {"QBASIC.BAK", kSample}}},
    {.name = "NOTFOUND",
     .files = {{"QBASIC.EXE", kNoPattern}},
     .keys = "\rx",
     .output = then_lines(banner_then({kMaking, kNotLocated}), kHitAnyKey),
     .after = {{"QBASIC.EXE", kNoPattern}}},
    // Small letters, across the boundary of the first 4096-byte block.
    {.name = "ACROSS",
     .files = {{"QBASIC.EXE", kAcrossBlock}},
     .keys = "\rx",
     .output = kPatched,
     .after = {{"QBASIC.EXE", patched_at(kAcrossBlock, 4094)}, {"QBASIC.BAK", kAcrossBlock}}},
    // Output on the screen, which is then cleared through the BIOS.
    {.name = "CONSOLE",
     .files = {{"QBASIC.EXE", kSmall}},
     .keys = "\rx",
     .on_screen = true,
     .after = {{"QBASIC.EXE", patched_at(kSmall, 1001)}, {"QBASIC.BAK", kSmall}}},
    {.name = "DIRBAK",
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kDirectoryEntry}},
     .keys = "\r",
     .output = untrapped_lines("File already exists", "0007:0001"),
     .after = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kDirectoryEntry}}},
    {.name = "DOS200",
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     .keys = "\rx",
     .dos_version = "2.00",
     .output = {"Requires DOS 2.10 or later"},
     .after = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}},
    {.name = "DOS210",
     .files = {{"QBASIC.EXE", kSmall}},
     .keys = "\rx",
     .dos_version = "2.10",
     .output = kPatched,
     .after = {{"QBASIC.EXE", patched_at(kSmall, 1001)}, {"QBASIC.BAK", kSmall}}},
    // A stale backup with attributes stops the run before anything is renamed.
    {.name = "HIDDEN",
     .disk = Disk::kFat,
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     .attributes = {{"QBASIC.BAK", "+h"}},
     .keys = "\rx",
     .output = untrapped_lines("File not found", "0002:0001"),
     .after = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}},
    {.name = "SYSTEM",
     .disk = Disk::kFat,
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     .attributes = {{"QBASIC.BAK", "+s"}},
     .keys = "\rx",
     .output = untrapped_lines("File not found", "0002:0001"),
     .after = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}},
    {.name = "RDONLY",
     .disk = Disk::kFat,
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     .attributes = {{"QBASIC.BAK", "+r"}},
     .keys = "\rx",
     .output = untrapped_lines("Path/File access error", "0002:0001"),
     .after = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}},
    {.name = "PLAIN",
     .disk = Disk::kFat,
     .files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}},
     .keys = "\rx",
     .output = kPatched,
     .after = {{"QBASIC.EXE", patched_at(kSmall, 1001)}, {"QBASIC.BAK", kSmall}}},
};

// What one run left: BRENNICK.COM's output, its errorlevel check ("0" CR LF
// when 0) and the scenario's folder.
struct Outcome {
    std::string output;
    std::string errorlevel;
    FolderState folder;
    std::string dos_version{};  // FreeDOS: what the kernel reported
};

// Lays a scenario's folder out on a FAT floppy image.
void fill_floppy(const std::string& image, const Scenario& s) {
    floppy_mkdir(image, "/" + s.name);
    for (const auto& [name, bytes] : s.files) {
        if (bytes == kDirectoryEntry) {
            floppy_mkdir(image, "/" + s.name + "/" + name);
        } else {
            floppy_put(image, "/" + s.name + "/" + name, bytes);
        }
    }
    for (const auto& [name, flags] : s.attributes) floppy_attrib(image, "/" + s.name + "/" + name, flags);
}

// Every scenario in one DOSBox session: the folder scenarios under C:\S,
// the FAT ones on a floppy image as A:.
std::map<std::string, Outcome> run_on_dosbox(const TempDir& root) {
    const std::string c = root.file("c");
    make_c_drive(c, {"KEYS", "OUT", "RC", "S"}, {{"BRENNICK.COM", BRENNICK_COM}});
    const std::string image = root.file("floppy.img");
    make_floppy(image);

    std::string batch;
    int label = 0;
    for (const Scenario& s : kScenarios) {
        write_file(c + "/KEYS/" + s.name, s.keys);
        if (s.disk == Disk::kFolder) {
            const std::string dir = c + "/S/" + s.name;
            mkdir(dir.c_str(), 0755);
            for (const auto& [name, bytes] : s.files) {
                if (bytes == kDirectoryEntry) {
                    mkdir((dir + "/" + name).c_str(), 0755);
                } else {
                    write_file(dir + "/" + name, bytes);
                }
            }
            batch += dos_lines({"C:", "CD \\S\\" + s.name});
        } else {
            fill_floppy(image, s);
            batch += dos_lines({"A:", "CD \\" + s.name});
        }
        if (!s.dos_version.empty()) batch += dos_lines({ver_set(s.dos_version)});
        const std::string out = s.on_screen ? "" : "C:\\OUT\\" + s.name;
        batch += batch_run("C:\\BRENNICK.COM", "C:\\KEYS\\" + s.name, out, "C:\\RC\\" + s.name, ++label);
        if (!s.dos_version.empty()) batch += dos_lines({"VER SET 5 0"});
    }
    batch += dos_lines({"C:"});
    run_dosbox({c, {"imgmount a \"" + image + "\" -t floppy"}, batch});

    std::map<std::string, Outcome> outcomes;
    for (const Scenario& s : kScenarios) {
        Outcome& o = outcomes[s.name];
        if (!s.on_screen) o.output = read_file(c + "/OUT/" + s.name);
        o.errorlevel = read_file(c + "/RC/" + s.name);
        o.folder = s.disk == Disk::kFolder ? host_folder_state(c + "/S/" + s.name)
                                           : floppy_folder_state(image, "/" + s.name, root.file("read-" + s.name));
    }
    return outcomes;
}

SharedDosboxSession<std::map<std::string, Outcome>> dosbox_session(run_on_dosbox);

// One scenario on its own FreeDOS machine, its folder on a fresh floppy as B:.
Outcome freedos_outcome(const Scenario& s) {
    TempDir root;
    const std::string data = root.file("data.img");
    make_floppy(data);
    fill_floppy(data, s);
    FreedosBoot boot;
    boot.folder = root.path();
    boot.files = {{"BRENNICK.COM", read_file(BRENNICK_COM)}, {"PARENT.COM", read_file(PARENT_COM)}, {"KEYS", s.keys}};
    const std::string out = s.on_screen ? "" : "A:\\OUT.TXT";
    const std::string command = s.parent.empty() ? "A:BRENNICK" : "A:PARENT " + s.parent + " A:\\BRENNICK.COM";
    boot.batch = dos_lines({"B:", "CD \\" + s.name}) + batch_run(command, "A:\\KEYS", out, "A:\\RC.TXT", 1);
    boot.dos_version = s.dos_version;
    boot.config_files = s.config_files;
    boot.data_image = data;
    boot.data_read_only = s.write_protected;
    FreedosMachine machine(boot);
    machine.finish();

    Outcome o;
    if (!s.on_screen) o.output = machine.boot_file("OUT.TXT");
    o.errorlevel = machine.boot_file("RC.TXT");
    o.folder = floppy_folder_state(data, "/" + s.name, root.file("read"));
    o.dos_version = machine.dos_version();
    return o;
}

using Row = EngineRow<Scenario>;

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
            s.name = "WP" + (version.empty() ? std::string("DEF") : version.substr(0, 1) + version.substr(2)) +
                     (stale_backup ? "BK" : "");
            s.disk = Disk::kFat;
            s.files = {{"QBASIC.EXE", kSmall}};
            if (stale_backup) s.files["QBASIC.BAK"] = kOldBackup;
            s.keys = "\rx";
            s.dos_version = version;
            s.on_screen = false;
            s.output = then_lines(banner_then({kMaking, kCopyFailed}), kHitAnyKey);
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
// full disk, where the working copy cannot be made and goes again.
// DOSBox 0.74's FAT image driver, measured with the full-disk row: the copy's
// 2048-byte writes all report success, the scan then finds no "*.TXT", and
// the original QBASIC.EXE, which the program only reads, comes out damaged
// (DOSBox's own COPY of such a file stops short and leaves the original
// intact). So DOSBox does not run this row.
std::vector<Scenario> real_dos_scenarios() {
    std::vector<Scenario> all = write_protected_scenarios();
    Scenario full;
    full.name = "DISKFULL";
    full.disk = Disk::kFat;
    full.files = {{"QBASIC.EXE", kHalfFloppy}, {"QBASIC.BAK", kOldBackup}};
    full.keys = "\rx";
    full.on_screen = false;
    full.output = then_lines(banner_then({kMaking, kCopyFailed}), kHitAnyKey);
    full.after = full.files;
    all.push_back(full);
    // A parent that closed handles 3 and 4: the program's own opens are
    // given them, and with few files every one it leaves open counts.
    Scenario handles;
    handles.name = "LOWHANDL";
    handles.disk = Disk::kFat;
    handles.files = {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}};
    handles.keys = "\rx";
    handles.output = kPatched;
    handles.after = {{"QBASIC.EXE", patched_at(kSmall, 1001)}, {"QBASIC.BAK", kSmall}};
    handles.parent = "/H";
    handles.config_files = 8;
    all.push_back(handles);
    return all;
}

const std::vector<Scenario> kRealDosOnly = real_dos_scenarios();

class BrennickCom : public ::testing::TestWithParam<Row> {};

TEST_P(BrennickCom, Scenario) {
    if (GetParam().engine == Engine::kFreedos) SKIP_WITHOUT_FREEDOS();
    const Scenario& s = *GetParam().test_case;
    const Outcome o = GetParam().engine == Engine::kDosbox ? dosbox_session.outcomes().at(s.name) : freedos_outcome(s);
    if (GetParam().engine == Engine::kFreedos) SKIP_UNLESS_DOS_VERSION(s.dos_version, o.dos_version);
    if (!s.on_screen) {
        EXPECT_EQ(o.output, dos_lines(s.output));
    }
    EXPECT_EQ(o.errorlevel, "0\r\n");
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
