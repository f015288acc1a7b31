// BRENNICK.COM itself, run in DOSBox with redirected keys and output, on a
// mounted host folder and on a FAT floppy image. All scenarios run in one
// DOSBox session (each start costs about a second); each test checks one.
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/dos/dosbox.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const char kEnter = '\r';

const std::vector<std::string> kBanner = {
    "                      Brennick",
    "                         The *.* patch for the MS-DOS 5.0 editor",
    "",
    "This is a patch utility that will change the DOS 5.0 EDIT default",
    "filespec from '*.TXT' to '*.*'.  This utility will make a copy of",
    "your original QBASIC.EXE (which DOS 5.0 also uses as an editor),",
    "and rename the original 'QBASIC.BAK'.  The utility will patch the",
    "copy of QBASIC.EXE so you will not have to backspace over 'TXT'",
    "for a file listing of all files in the current directory.",
    "This program must be run in the same directory that QBASIC.EXE",
    "resides in.",
    "",
    "Hit the ENTER key to patch QBASIC.EXE, or any other key to abort...",
    "",
    "",
};

std::vector<std::string> banner_then(const std::vector<std::string>& more) {
    std::vector<std::string> lines = kBanner;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const std::vector<std::string> kHitAnyKey = {"", "", "Hit any key..."};

std::vector<std::string> then_hit_any_key(std::vector<std::string> lines) {
    lines.insert(lines.end(), kHitAnyKey.begin(), kHitAnyKey.end());
    return lines;
}

// One run of BRENNICK.COM in a folder of its own.
struct Scenario {
    std::string name;  // the folder and the names of its keys, output and errorlevel files
    char drive;        // 'C' (host folder) or 'A' (FAT floppy image)
    std::map<std::string, std::string> files;
    std::vector<std::string> directories;
    std::map<std::string, std::string> attributes;  // mattrib flags, on the floppy
    std::string keys;
    std::string dos_version;  // "" for DOSBox's default 5.00, else "MAJOR MINOR"
};

const std::string kSample = sample_program(254799, {{127401, "*.TXT"}});
const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});
const std::string kNoPattern = sample_program(10000);
const std::string kAcrossBlock = sample_program(5000, {{4094, "*.txt"}});
const std::string kOldBackup = "an old backup\r\n";

const std::vector<Scenario> kScenarios = {
    {"NOFILE", 'C', {}, {}, {}, "x", ""},
    {"NOFILEBK", 'C', {{"QBASIC.BAK", kOldBackup}}, {}, {}, "x", ""},
    {"ABORT", 'C', {{"QBASIC.EXE", kSmall}}, {}, {}, "x", ""},
    {"ABORTBK", 'C', {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}, {}, {}, "\x1b", ""},
    {"ABORTC", 'C', {{"QBASIC.EXE", kSmall}}, {}, {}, "\x03\r", ""},
    {"EMPTYIN", 'C', {{"QBASIC.EXE", kSmall}}, {}, {}, "", ""},
    {"FOUND", 'C', {{"QBASIC.EXE", kSample}, {"QBASIC.BAK", kOldBackup}}, {}, {}, "\rx", ""},
    {"NOTFOUND", 'C', {{"QBASIC.EXE", kNoPattern}}, {}, {}, "\rx", ""},
    {"ACROSS", 'C', {{"QBASIC.EXE", kAcrossBlock}}, {}, {}, "\rx", ""},
    {"CONSOLE", 'C', {{"QBASIC.EXE", kSmall}}, {}, {}, "\rx", ""},
    {"DIRBAK", 'C', {{"QBASIC.EXE", kSmall}}, {"QBASIC.BAK"}, {}, "\r", ""},
    {"DOS200", 'C', {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}, {}, {}, "\rx", "2 0"},
    {"DOS210", 'C', {{"QBASIC.EXE", kSmall}}, {}, {}, "\rx", "2 10"},
    {"HIDDEN", 'A', {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}, {}, {{"QBASIC.BAK", "+h"}}, "\rx", ""},
    {"SYSTEM", 'A', {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}, {}, {{"QBASIC.BAK", "+s"}}, "\rx", ""},
    {"RDONLY", 'A', {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}, {}, {{"QBASIC.BAK", "+r"}}, "\rx", ""},
    {"PLAIN", 'A', {{"QBASIC.EXE", kSmall}, {"QBASIC.BAK", kOldBackup}}, {}, {}, "\rx", ""},
};

RunResult mtools(const std::string& tool, const std::vector<std::string>& args) {
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    return run_program(std::string(MTOOLS_DIR) + "/" + tool, "/", "", args);
}

class BrennickCom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TempDir();
        const std::string c = c_drive();
        mkdir(c.c_str(), 0755);
        for (const char* sub : {"KEYS", "OUT", "RC", "S"}) mkdir((c + "/" + sub).c_str(), 0755);
        write_file(c + "/BRENNICK.COM", read_file(BRENNICK_COM));

        // The floppy: one folder per scenario, files and attributes set by mtools.
        const std::string image = floppy();
        RunResult made = mtools("mformat", {"-C", "-f", "1440", "-i", image, "::"});
        ASSERT_EQ(made.exit_code, 0) << made.err;

        std::string batch;
        int label = 0;
        for (const Scenario& s : kScenarios) {
            write_file(c + "/KEYS/" + s.name, s.keys);
            if (s.drive == 'C') {
                const std::string dir = c + "/S/" + s.name;
                mkdir(dir.c_str(), 0755);
                for (const auto& [name, bytes] : s.files) write_file(dir + "/" + name, bytes);
                for (const std::string& d : s.directories) mkdir((dir + "/" + d).c_str(), 0755);
            } else {
                const std::string dir = "::" + s.name;
                ASSERT_EQ(mtools("mmd", {"-i", image, dir}).exit_code, 0);
                for (const auto& [name, bytes] : s.files) {
                    const std::string host = root_->file("floppy-file");
                    write_file(host, bytes);
                    ASSERT_EQ(mtools("mcopy", {"-i", image, host, dir + "/" + name}).exit_code, 0);
                }
                for (const auto& [name, flags] : s.attributes) {
                    ASSERT_EQ(mtools("mattrib", {"-i", image, flags, dir + "/" + name}).exit_code, 0);
                }
            }
            const std::string path = std::string(s.drive == 'C' ? "\\S\\" : "\\") + s.name;
            batch += dos_lines({std::string(1, s.drive) + ":", "CD " + path});
            if (!s.dos_version.empty()) batch += dos_lines({"VER SET " + s.dos_version});
            // CONSOLE leaves its output on the screen, which is then cleared through the BIOS.
            const std::string out = s.name == "CONSOLE" ? "" : "C:\\OUT\\" + s.name;
            batch += batch_run("C:\\BRENNICK.COM", "C:\\KEYS\\" + s.name, out, "C:\\RC\\" + s.name, ++label);
            if (!s.dos_version.empty()) batch += dos_lines({"VER SET 5 0"});
        }
        batch += dos_lines({"C:"});
        dosbox_log_ = new std::string(run_dosbox({c, {"imgmount a \"" + image + "\" -t floppy"}, batch}));
    }

    static void TearDownTestSuite() {
        delete dosbox_log_;
        delete root_;
        dosbox_log_ = nullptr;
        root_ = nullptr;
    }

    static std::string c_drive() { return root_->file("c"); }
    static std::string floppy() { return root_->file("floppy.img"); }

    static const Scenario& scenario(const std::string& name) {
        for (const Scenario& s : kScenarios) {
            if (s.name == name) return s;
        }
        throw std::runtime_error("no scenario " + name);
    }

    static std::string output(const std::string& name) { return read_file(c_drive() + "/OUT/" + name); }

    // Errorlevel 0 on every path, each scenario checks its own.
    static void expect_errorlevel_0(const std::string& name) {
        EXPECT_EQ(read_file(c_drive() + "/RC/" + name), "0\r\n") << "errorlevel of " << name;
    }

    static std::string folder(const std::string& name) { return c_drive() + "/S/" + name; }

    static std::string floppy_file(const std::string& scenario_name, const std::string& name) {
        const std::string host = root_->file("read-back");
        RunResult copied = mtools("mcopy", {"-n", "-o", "-i", floppy(), "::" + scenario_name + "/" + name, host});
        if (copied.exit_code != 0) return "<missing>";
        std::string bytes = read_file(host);
        std::remove(host.c_str());
        return bytes;
    }

    static std::string floppy_attributes(const std::string& scenario_name, const std::string& name) {
        RunResult listed = mtools("mattrib", {"-i", floppy(), "::" + scenario_name + "/" + name});
        return listed.out;
    }

    static TempDir* root_;
    static std::string* dosbox_log_;
};

TempDir* BrennickCom::root_ = nullptr;
std::string* BrennickCom::dosbox_log_ = nullptr;

TEST_F(BrennickCom, ImageIsSmallEnough) {
    struct stat st;
    ASSERT_EQ(stat(BRENNICK_COM, &st), 0);
    EXPECT_LT(st.st_size, 16 * 1024);
}

TEST_F(BrennickCom, MissingProgramFileIsReportedWithoutClearingOrAsking) {
    EXPECT_EQ(output("NOFILE"),
              dos_lines(then_hit_any_key({"File not found!  Make sure I'm in the same directory as Qbasic.exe!"})));
    EXPECT_FALSE(path_exists(folder("NOFILE") + "/QBASIC.BAK"));
    expect_errorlevel_0("NOFILE");
}

TEST_F(BrennickCom, BackupOfAnInterruptedRunSurvivesAMissingProgramFile) {
    EXPECT_EQ(output("NOFILEBK"), output("NOFILE"));
    EXPECT_EQ(read_file(folder("NOFILEBK") + "/QBASIC.BAK"), kOldBackup);
    EXPECT_FALSE(path_exists(folder("NOFILEBK") + "/QBASIC.EXE"));
    expect_errorlevel_0("NOFILEBK");
}

TEST_F(BrennickCom, AnyOtherKeyAbortsAndChangesNothing) {
    for (const std::string name : {"ABORT", "ABORTBK", "ABORTC"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(output(name), dos_lines(banner_then({"Patch ABORTED..."})));
        EXPECT_EQ(read_file(folder(name) + "/QBASIC.EXE"), kSmall);
        const auto& files = scenario(name).files;
        if (files.count("QBASIC.BAK")) {
            EXPECT_EQ(read_file(folder(name) + "/QBASIC.BAK"), kOldBackup);
        } else {
            EXPECT_FALSE(path_exists(folder(name) + "/QBASIC.BAK"));
        }
        expect_errorlevel_0(name);
    }
}

TEST_F(BrennickCom, EndOfInputAtThePromptEndsTheProgram) {
    EXPECT_EQ(output("EMPTYIN"), dos_lines(kBanner));
    EXPECT_EQ(read_file(folder("EMPTYIN") + "/QBASIC.EXE"), kSmall);
    EXPECT_FALSE(path_exists(folder("EMPTYIN") + "/QBASIC.BAK"));
    expect_errorlevel_0("EMPTYIN");
}

const std::vector<std::string> kPatchedLines =
    then_hit_any_key(banner_then({"Making a working copy of QBASIC.EXE...", "Patch complete..."}));

TEST_F(BrennickCom, EnterPatchesTheFullSizedFileAndReplacesAStaleBackup) {
    EXPECT_EQ(output("FOUND"), dos_lines(kPatchedLines));
    EXPECT_EQ(read_file(folder("FOUND") + "/QBASIC.BAK"), kSample);
    EXPECT_EQ(read_file(folder("FOUND") + "/QBASIC.EXE"), patched_at(kSample, 127401));
    expect_errorlevel_0("FOUND");
}

TEST_F(BrennickCom, SmallLettersAcrossTheFirstBlockBoundaryArePatched) {
    EXPECT_EQ(output("ACROSS"), dos_lines(kPatchedLines));
    EXPECT_EQ(read_file(folder("ACROSS") + "/QBASIC.BAK"), kAcrossBlock);
    EXPECT_EQ(read_file(folder("ACROSS") + "/QBASIC.EXE"), patched_at(kAcrossBlock, 4094));
    expect_errorlevel_0("ACROSS");
}

TEST_F(BrennickCom, OutputOnTheScreenPatchesAlike) {
    EXPECT_EQ(read_file(folder("CONSOLE") + "/QBASIC.EXE"), patched_at(kSmall, 1001));
    EXPECT_EQ(read_file(folder("CONSOLE") + "/QBASIC.BAK"), kSmall);
    expect_errorlevel_0("CONSOLE");
}

TEST_F(BrennickCom, PatternNotFoundPutsTheOriginalBack) {
    EXPECT_EQ(output("NOTFOUND"), dos_lines(then_hit_any_key(banner_then(
                                      {"Making a working copy of QBASIC.EXE...",
                                       "Could not locate '*.TXT' so no changes were made to QBASIC.EXE..."}))));
    EXPECT_EQ(read_file(folder("NOTFOUND") + "/QBASIC.EXE"), kNoPattern);
    EXPECT_FALSE(path_exists(folder("NOTFOUND") + "/QBASIC.BAK"));
    expect_errorlevel_0("NOTFOUND");
}

TEST_F(BrennickCom, DirectoryNamedLikeTheBackupStopsTheRename) {
    EXPECT_EQ(output("DIRBAK"),
              dos_lines(banner_then({"", "File already exists in module BRENNICK at address 0007:0001"})));
    EXPECT_EQ(read_file(folder("DIRBAK") + "/QBASIC.EXE"), kSmall);
    struct stat st;
    ASSERT_EQ(stat((folder("DIRBAK") + "/QBASIC.BAK").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    expect_errorlevel_0("DIRBAK");
}

TEST_F(BrennickCom, DosOlderThan210IsRefused) {
    EXPECT_EQ(output("DOS200"), dos_lines({"Requires DOS 2.10 or later"}));
    EXPECT_EQ(read_file(folder("DOS200") + "/QBASIC.EXE"), kSmall);
    EXPECT_EQ(read_file(folder("DOS200") + "/QBASIC.BAK"), kOldBackup);
    expect_errorlevel_0("DOS200");
}

TEST_F(BrennickCom, Dos210IsEnough) {
    EXPECT_EQ(output("DOS210"), dos_lines(kPatchedLines));
    EXPECT_EQ(read_file(folder("DOS210") + "/QBASIC.EXE"), patched_at(kSmall, 1001));
    expect_errorlevel_0("DOS210");
}

TEST_F(BrennickCom, StaleBackupWithAttributesStopsBeforeAnythingIsRenamed) {
    struct Row {
        std::string name, message, attribute;
    };
    const Row rows[] = {
        {"HIDDEN", "File not found", "H"},
        {"SYSTEM", "File not found", "S"},
        {"RDONLY", "Path/File access error", "R"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(output(row.name),
                  dos_lines(banner_then({"", row.message + " in module BRENNICK at address 0002:0001"})));
        EXPECT_EQ(floppy_file(row.name, "QBASIC.EXE"), kSmall);
        EXPECT_EQ(floppy_file(row.name, "QBASIC.BAK"), kOldBackup);
        std::string attributes = floppy_attributes(row.name, "QBASIC.BAK");
        EXPECT_NE(attributes.substr(0, attributes.find("::")).find(row.attribute), std::string::npos) << attributes;
        expect_errorlevel_0(row.name);
    }
}

TEST_F(BrennickCom, PlainStaleBackupOnAFatDiskIsReplaced) {
    EXPECT_EQ(output("PLAIN"), dos_lines(kPatchedLines));
    EXPECT_EQ(floppy_file("PLAIN", "QBASIC.BAK"), kSmall);
    EXPECT_EQ(floppy_file("PLAIN", "QBASIC.EXE"), patched_at(kSmall, 1001));
    expect_errorlevel_0("PLAIN");
}

}  // namespace
