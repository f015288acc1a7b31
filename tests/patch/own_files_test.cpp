// The host program run by a shell with its standard input or output
// redirected onto one of its own files, QBASIC.EXE, QBASIC.BAK or QBASIC.$$$,
// in either case: the run would read its answer from a file it replaces, or
// write its lines into one (`>> QBASIC.EXE` appended the banner to the
// original before it was copied). Such a run changes nothing and says so, on
// standard error when the output is the file: the folder afterwards holds
// what the shell's `>` alone made of it. A file of that name in another
// folder is none of the program's: that run patches.
#include <ctype.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/folder_files.h"
#include "tests/support/loop_disk.h"
#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kProgram = BRENNICK_BINARY;

// Every file starts with Enter, so a run that took its answer from one would
// patch.
const std::string kOriginal = with_text_at(sample_program(3000, {{1001, "*.TXT"}}), 1, "\r");
const std::string kOldBackup = "\ran old backup\n";
const std::string kLeftover = "\ra leftover working copy\n";
const std::string kRefused = std::string(lines::kOwnRedirection) + "\n";

enum class Said { kOnOutput, kOnError, kNowhere };

struct Row {
    std::string redirect;        // as the shell reads it, after the program; @OTHER@ is the other folder
    bool lower = false;          // the folder's files named in small letters
    std::string emptied{};       // the file that the shell's `>` empties first
    Said said = Said::kOnError;  // where the refusal goes
    std::string first{};         // what the shell does before it runs the program
    bool alias = false;          // the other folder's ALIAS: a second name of QBASIC.EXE
    bool linked = false;         // the folder's QBASIC.BAK is a link to the other's
    std::string twin{};          // a second file beside the folder's own, its name in another case
    bool patches = false;        // none of the program's files: the run goes on
};

std::string in_case(const std::string& name, bool lower) {
    std::string cased = name;
    if (lower) {
        for (char& c : cased) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return cased;
}

// Each of the three names in either case, with `<`, `>` and `>>`; then
// standard error onto the file as well, and the other folder: its ALIAS, a
// second name of QBASIC.EXE (also once that name is gone while the shell
// keeps it open), and its own QBASIC.BAK, also where the folder's QBASIC.BAK
// is a link to it (a link is never followed); and the redirected name
// spelled as given beside a second file of another case, which is still the
// very file the shell opened.
std::vector<Row> rows() {
    std::vector<Row> all;
    for (const char* name : {"QBASIC.EXE", "QBASIC.BAK", "QBASIC.$$$"}) {
        for (const bool lower : {false, true}) {
            const std::string target = in_case(name, lower);
            all.push_back({.redirect = "< '" + target + "'", .lower = lower, .said = Said::kOnOutput});
            all.push_back({.redirect = "> '" + target + "'", .lower = lower, .emptied = target});
            all.push_back({.redirect = ">> '" + target + "'", .lower = lower});
        }
    }
    all.push_back({.redirect = ">> QBASIC.EXE 2>&1", .said = Said::kNowhere});
    all.push_back({.redirect = ">> QBASIC.EXE", .twin = "qbasic.exe"});
    all.push_back({.redirect = "< QBASIC.BAK", .said = Said::kOnOutput, .twin = "Qbasic.Bak"});
    all.push_back({.redirect = ">> @OTHER@/ALIAS", .alias = true});
    all.push_back({.redirect = ">&3 3>&-", .first = "exec 3>> @OTHER@/ALIAS && rm @OTHER@/ALIAS && ", .alias = true});
    all.push_back({.redirect = ">> @OTHER@/QBASIC.BAK", .patches = true});
    all.push_back({.redirect = ">> @OTHER@/QBASIC.BAK", .linked = true, .patches = true});
    return all;
}

std::string with_other(std::string text, const std::string& other) {
    for (size_t at = text.find("@OTHER@"); at != std::string::npos; at = text.find("@OTHER@", at))
        text.replace(at, 7, "'" + other + "'");
    return text;
}

TEST(MainFlow, InputOrOutputOnItsOwnFilesChangesNothing) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.first + row.redirect + (row.lower ? ", small letters" : "") + (row.linked ? ", linked" : "") +
                     (row.twin.empty() ? "" : ", beside " + row.twin));
        TempDir dir, other;
        FolderFiles before = {{in_case("QBASIC.EXE", row.lower), kOriginal},
                              {in_case("QBASIC.BAK", row.lower), kOldBackup},
                              {in_case("QBASIC.$$$", row.lower), kLeftover}};
        other.write("QBASIC.BAK", kOldBackup);
        if (row.linked) {
            before.erase("QBASIC.BAK");
            ASSERT_EQ(0, symlink(other.file("QBASIC.BAK").c_str(), dir.file("QBASIC.BAK").c_str()));
        }
        if (!row.twin.empty()) before[row.twin] = kOriginal;
        for (const auto& [name, bytes] : before) dir.write(name, bytes);
        if (row.alias) {
            ASSERT_EQ(0, link(dir.file("QBASIC.EXE").c_str(), other.file("ALIAS").c_str()));
        }
        const std::string command = with_other(row.first + "exec \"$0\" " + row.redirect, other.path());

        const RunResult r = run_program("/bin/sh", dir.path(), "\r", {"-c", command, kProgram});
        EXPECT_EQ(r.exit_code, 0) << r.err;

        if (row.patches) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(other.read("QBASIC.BAK"), kOldBackup + run_ending_with(lines::kComplete));
            expect_folder_files(files_of(dir),
                                {{"QBASIC.EXE", patched_at(kOriginal, 1001)}, {"QBASIC.BAK", kOriginal}});
            continue;
        }
        EXPECT_EQ(r.out, row.said == Said::kOnOutput ? kRefused : "");
        EXPECT_EQ(r.err, row.said == Said::kOnError ? kRefused : "");
        FolderFiles after = before;
        if (!row.emptied.empty()) after[row.emptied] = "";
        expect_folder_files(files_of(dir), after);
        EXPECT_EQ(other.read("QBASIC.BAK"), kOldBackup);
    }
}

// exFAT through FUSE, as a USB stick is often mounted: the folder keeps its
// names in small letters, and the shell opens the file by whatever spelling
// was typed, each of which such a file system gives an inode number of its
// own. Each is still the very file.
TEST(MainFlow, InputOrOutputOnItsOwnFilesOnExfat) {
    TempDir base;
    LoopDisk disk(base.file("stick.img"), base.file("stick"), LoopDisk::Kind::kExfat);
    if (!disk.mounted()) GTEST_SKIP() << "no exFAT disk: " << disk.why_not();
    struct Case {
        const char* redirect;
        const char* emptied;  // what the shell's `>` empties first, as the folder spells it
        Said said;
    } cases[] = {
        {">> QBASIC.EXE", "", Said::kOnError},
        {">> qbasic.exe", "", Said::kOnError},
        {"< QBASIC.BAK", "", Said::kOnOutput},
        {"< Qbasic.Bak", "", Said::kOnOutput},
        {"> 'QBASIC.$$$'", "qbasic.$$$", Said::kOnError},
    };
    int folders = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect);
        const std::string folder = disk.path() + "/run" + std::to_string(++folders);
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        FolderFiles before = {{"qbasic.exe", kOriginal}, {"qbasic.bak", kOldBackup}, {"qbasic.$$$", kLeftover}};
        for (const auto& [name, bytes] : before) write_file(folder + "/" + name, bytes);
        const RunResult r =
            run_program("/bin/sh", folder, "\r", {"-c", std::string("exec \"$0\" ") + c.redirect, kProgram});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, c.said == Said::kOnOutput ? kRefused : "");
        EXPECT_EQ(r.err, c.said == Said::kOnError ? kRefused : "");
        FolderFiles after = before;
        if (c.emptied[0] != '\0') after[c.emptied] = "";
        expect_folder_files(files_of(folder), after);
    }
}

}  // namespace
