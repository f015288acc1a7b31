// BRENNICK.ZIP as a DOS user gets it, on the FreeDOS kernel, put in place
// the two ways the guides say: its BRENNICK.COM copied into the folder of
// QBASIC.EXE, and its folders copied by hand into FreeDOS's own with
// README.md's lines (read from README.md, so that what it says is what
// runs), BRENNICK then found on the PATH: on a FreeDOS whose folder is set
// (DOSDIR), and on the boot floppy as it is, where none is. After that
// patch README.md's DOS undo puts the original back, and its removal takes
// the package away.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/doc/guide_text.h"
#include "tests/dos/engines/dosbox.h"
#include "tests/dos/engines/freedos.h"
#include "tests/dos/engines/host_tools.h"
#include "tests/support/files.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kZipFiles[] = {"APPINFO/BRENNICK.LSM", "BIN/BRENNICK.COM", "DOC/BRENNICK/BRENNICK.TXT",
                                 "DOC/BRENNICK/LICENSE.TXT"};
// What a patching run prints, its output redirected.
const std::string kPatchedOutput =
    dos_lines(then_lines(banner_then({lines::kCopying, lines::kComplete}), kFinalWaitLines));
// Where a command's own words go, to be shown when something fails.
const char kLog[] = " >> A:\\LOG.TXT";

// A data floppy, B: in the machine, that holds the ZIP unpacked as an unzip
// leaves it (B:\ZIP) and a folder with QBASIC.EXE (B:\DOS).
struct DataFloppy {
    TempDir root;
    std::string image = root.file("data.img");
    std::string original;
    std::string patched;

    DataFloppy() {
        const RunResult unpacked = run_tool("unzip", {"-q", BRENNICK_ZIP, "-d", root.file("zip")});
        if (unpacked.exit_code != 0) throw std::runtime_error("unzip: " + unpacked.err);
        const RunResult sample = run_program(MAKE_SAMPLE, root.path(), "", {root.file("QBASIC.EXE")});
        if (sample.exit_code != 0) throw std::runtime_error("make_sample: " + sample.err);
        original = read_file(root.file("QBASIC.EXE"));
        const size_t text_at = original.find("*.TXT");
        if (text_at == std::string::npos) throw std::runtime_error("the sample holds no *.TXT");
        patched = original;
        patched.replace(text_at, 5, std::string("*.* \0", 5));

        make_floppy(image);
        for (const char* folder : {"/ZIP", "/ZIP/APPINFO", "/ZIP/BIN", "/ZIP/DOC", "/ZIP/DOC/BRENNICK", "/DOS"})
            floppy_mkdir(image, folder);
        for (const char* name : kZipFiles) floppy_put(image, std::string("/ZIP/") + name, zip_file(name));
        floppy_put(image, "/DOS/QBASIC.EXE", original);
    }

    std::string zip_file(const std::string& name) const { return read_file(root.file("zip/") + name); }

    // A folder of the floppy now; each read gets a scratch folder of its own.
    FolderFiles files_in(const std::string& dos_dir) {
        return floppy_folder_state(image, dos_dir, root.file("read" + std::to_string(++reads))).files;
    }
    int reads = 0;
};

// Boots with the floppy as B:, runs the lines and waits for the power-off;
// gives A:\LOG.TXT, where the lines' output went, what the run of BRENNICK
// printed (OUT.TXT) and left as its errorlevel check (RC.TXT), and the files
// of A: asked for ("" for one that is not there).
struct Boot {
    std::string log, out, rc;
    std::map<std::string, std::string> boot_files;
};
Boot boot_with(const DataFloppy& data, const std::string& batch, const std::vector<std::string>& boot_files = {}) {
    TempDir scratch;
    FreedosBoot boot;
    boot.folder = scratch.path();
    boot.files = {{"KEYS", "\r"}, {"LOG.TXT", ""}, {"OUT.TXT", ""}, {"RC.TXT", ""}};
    boot.batch = batch;
    boot.data_image = data.image;
    FreedosMachine machine(boot);
    machine.finish();
    Boot ended{machine.boot_file("LOG.TXT"), machine.boot_file("OUT.TXT"), machine.boot_file("RC.TXT"), {}};
    for (const std::string& name : boot_files) {
        try {
            ended.boot_files[name] = machine.boot_file(name);
        } catch (const std::runtime_error&) {
            ended.boot_files[name] = "";
        }
    }
    return ended;
}

// The lines as a batch, each one's output to the log; but a line that sets
// a variable, where FreeCOM would take the redirection into the value.
std::string logged(const std::vector<std::string>& lines) {
    std::vector<std::string> with_log;
    with_log.reserve(lines.size());
    for (const std::string& line : lines) {
        const bool sets =
            (line.rfind("SET ", 0) == 0 && line.find('=') != std::string::npos) || line.rfind("PATH ", 0) == 0;
        with_log.push_back(sets ? line : line + kLog);
    }
    return dos_lines(with_log);
}

TEST(PackageZipFreeDos, CopiedBesideQbasicExeItPatchesThatFolderWhateverItsArgument) {
    SKIP_WITHOUT_FREEDOS();
    DataFloppy data;
    // An argument changes nothing: "/?" too patches the current folder.
    const Boot run =
        boot_with(data, dos_lines({"B:", "CD \\DOS"}) + logged({"COPY B:\\ZIP\\BIN\\BRENNICK.COM B:\\DOS"}) +
                            batch_run("BRENNICK /?", "A:\\KEYS", "A:\\OUT.TXT", "A:\\RC.TXT", 1));
    SCOPED_TRACE("the batch's log:\n" + run.log);
    EXPECT_EQ(run.out, kPatchedOutput);
    EXPECT_EQ(run.rc, "0\r\n");
    expect_folder_files(data.files_in("/DOS"), {{"QBASIC.EXE", data.patched},
                                                {"QBASIC.BAK", data.original},
                                                {"BRENNICK.COM", data.zip_file("BIN/BRENNICK.COM")}});
}

// Whether the boot floppy's kernel is FreeDOS's: a boot that runs nothing
// but what every boot runs first.
bool boots_freedos_kernel() {
    TempDir scratch;
    FreedosBoot boot;
    boot.folder = scratch.path();
    FreedosMachine machine(boot);
    machine.finish();
    return machine.freedos_kernel();
}

// README.md's FreeDOS lines to put the package in place, a block at a time:
// the one that gives FreeDOS a folder of its own (SET DOSDIR=...) only where
// none is set.
std::vector<std::string> readme_install_lines(bool freedos_folder_set) {
    std::vector<std::string> lines;
    size_t folder_blocks = 0;
    for (const std::vector<std::string>& block : guide::readme_blocks("## Install", "### FreeDOS")) {
        bool gives_the_folder = false;
        for (const std::string& line : block) gives_the_folder |= line.rfind("SET DOSDIR=", 0) == 0;
        folder_blocks += gives_the_folder ? 1 : 0;
        if (gives_the_folder && freedos_folder_set) continue;
        lines.insert(lines.end(), block.begin(), block.end());
    }
    if (folder_blocks != 1)
        ADD_FAILURE() << "README.md's FreeDOS lines give FreeDOS's folder in " << folder_blocks
                      << " blocks, not in one";
    return lines;
}

const char* const kInstalledFiles[] = {"BIN/BRENNICK.COM", "APPINFO/BRENNICK.LSM", "DOC/BRENNICK/BRENNICK.TXT",
                                       "DOC/BRENNICK/LICENSE.TXT"};
// The boot's batch around the lines: from the unzipped folder, then BRENNICK
// in the folder of QBASIC.EXE, found on the PATH.
std::string install_then_run(const std::string& before, const std::vector<std::string>& install) {
    return before + dos_lines({"B:", "CD \\ZIP"}) + logged(install) + dos_lines({"CD \\DOS"}) +
           batch_run("BRENNICK", "A:\\KEYS", "A:\\OUT.TXT", "A:\\RC.TXT", 1);
}

TEST(PackageZipFreeDos, InFreeDosFoldersByHandOnThePathThenUndoneAndRemoved) {
    SKIP_WITHOUT_FREEDOS();
    // %DOSDIR% and FreeDOS's folders are FreeDOS's alone: another DOS's
    // shell does not expand the variable in a batch line, DOS 2's none.
    if (!boots_freedos_kernel())
        GTEST_SKIP() << "the boot floppy's kernel is not FreeDOS's (DOSVER.COM: OEM number not FDh), and this test "
                        "puts the package into FreeDOS's own folders by %DOSDIR%";
    const std::vector<std::string> install = readme_install_lines(true);
    const std::vector<std::string> undo = guide::dos_commands(guide::readme_code("## Undo"));
    const std::vector<std::string> remove = guide::readme_code("## Remove", "### FreeDOS");
    ASSERT_FALSE(install.empty()) << "README.md's Install section has no FreeDOS lines";
    ASSERT_FALSE(undo.empty()) << "README.md's Undo section shows no DOS command";
    ASSERT_FALSE(remove.empty()) << "README.md's Remove section has no FreeDOS lines";

    DataFloppy data;
    // FreeDOS's own folder as an install has it, its BIN on the PATH.
    for (const char* folder : {"/FDOS", "/FDOS/BIN", "/FDOS/APPINFO", "/FDOS/DOC"}) floppy_mkdir(data.image, folder);
    const std::string freedos = dos_lines({"SET DOSDIR=B:\\FDOS", "PATH %DOSDIR%\\BIN"});

    const Boot installed = boot_with(data, install_then_run(freedos, install));
    {
        SCOPED_TRACE("the install's log:\n" + installed.log);
        EXPECT_EQ(installed.out, kPatchedOutput);
        EXPECT_EQ(installed.rc, "0\r\n");
        expect_folder_files(data.files_in("/DOS"), {{"QBASIC.EXE", data.patched}, {"QBASIC.BAK", data.original}});
        expect_folder_files(data.files_in("/FDOS/BIN"), {{"BRENNICK.COM", data.zip_file("BIN/BRENNICK.COM")}});
        expect_folder_files(data.files_in("/FDOS/APPINFO"), {{"BRENNICK.LSM", data.zip_file("APPINFO/BRENNICK.LSM")}});
        expect_folder_files(data.files_in("/FDOS/DOC/BRENNICK"),
                            {{"BRENNICK.TXT", data.zip_file("DOC/BRENNICK/BRENNICK.TXT")},
                             {"LICENSE.TXT", data.zip_file("DOC/BRENNICK/LICENSE.TXT")}});
    }

    // The undo in the folder of QBASIC.EXE, then the removal.
    const Boot undone = boot_with(data, freedos + dos_lines({"B:", "CD \\DOS"}) + logged(undo) + logged(remove));
    SCOPED_TRACE("the undo's and the removal's log:\n" + undone.log);
    expect_folder_files(data.files_in("/DOS"), {{"QBASIC.EXE", data.original}});
    expect_folder_files(data.files_in("/FDOS"),
                        {{"BIN", kDirectoryEntry}, {"APPINFO", kDirectoryEntry}, {"DOC", kDirectoryEntry}});
    for (const char* folder : {"/FDOS/BIN", "/FDOS/APPINFO", "/FDOS/DOC"}) {
        EXPECT_EQ(folder_names(data.files_in(folder)), FolderFiles{}) << folder << " is not empty again";
    }
}

// The boot floppy as it is: no DOSDIR, no folder of FreeDOS's, nothing on
// the PATH. README.md's lines give FreeDOS its folder on A:, make the
// folders they copy into and put the files there, and nothing lands
// elsewhere (no file named after a folder that is not there).
TEST(PackageZipFreeDos, ByHandOnTheBootFloppyAsItIsWhereFreeDosHasNoFolder) {
    SKIP_WITHOUT_FREEDOS();
    if (!boots_freedos_kernel())
        GTEST_SKIP() << "the boot floppy's kernel is not FreeDOS's (DOSVER.COM: OEM number not FDh), and this test "
                        "gives FreeDOS a folder of its own by %DOSDIR%";
    const std::vector<std::string> install = readme_install_lines(false);
    ASSERT_FALSE(install.empty()) << "README.md's Install section has no FreeDOS lines";

    DataFloppy data;
    std::vector<std::string> installed_paths;
    for (const char* name : kInstalledFiles) installed_paths.push_back(std::string("FDOS/") + name);
    const Boot installed = boot_with(data, install_then_run("", install), installed_paths);
    SCOPED_TRACE("the install's log:\n" + installed.log);
    EXPECT_EQ(installed.out, kPatchedOutput);
    EXPECT_EQ(installed.rc, "0\r\n");
    expect_folder_files(data.files_in("/DOS"), {{"QBASIC.EXE", data.patched}, {"QBASIC.BAK", data.original}});
    for (const char* name : kInstalledFiles) {
        std::string dos_name = std::string("A:\\FDOS\\") + name;
        std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
        EXPECT_EQ(installed.boot_files.at(std::string("FDOS/") + name), data.zip_file(name)) << dos_name;
    }
    expect_folder_files(data.files_in("/"), {{"ZIP", kDirectoryEntry}, {"DOS", kDirectoryEntry}});
}

}  // namespace

// One ctest entry: skipped (77) when its tests were, so that ctest says so.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (failed == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) return 77;
    return failed;
}
