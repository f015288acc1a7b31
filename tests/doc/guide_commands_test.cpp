// What README.md tells a user of the host program to type, typed as it is
// written: its check and its undo, in capitals and in small letters, after
// a real patch by the real program; its install without root into a home
// of the test's own, the installed program run, and its removal; and its
// word on arguments (they do nothing) held against the program run with
// them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/doc/guide_text.h"
#include "tests/support/files.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace {

const std::string kOriginal = sample_program(20000, {{12001, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 12001);

// A folder whose QBASIC.EXE, spelt as given, the real program has patched.
void patch_in(const TempDir& dir, const std::string& exe, const std::string& original) {
    dir.write(exe, original);
    const RunResult run = run_program(BRENNICK_BINARY, dir.path(), "\r\r");
    ASSERT_NE(run.out.find(as_text({lines::kComplete})), std::string::npos) << run.out;
}

// A run of README.md's lines, one shell for them all, as typed.
RunResult typed(const std::vector<std::string>& lines, const std::string& dir, const std::string& before = "") {
    std::string script = before;
    for (const std::string& line : lines) script += line + "\n";
    return run_tool("sh", {"-ec", script}, dir);
}

TEST(ReadmeUndo, HostCommandsPutTheOriginalBackInTheSpellingTheFolderHas) {
    const std::vector<std::string> undo = guide::host_commands(guide::readme_code("## Undo"));
    ASSERT_FALSE(undo.empty()) << "README.md's Undo section shows no host command";
    const struct {
        const char* what;
        std::string exe, bak;
    } cases[] = {
        {"names in capitals", "QBASIC.EXE", "QBASIC.BAK"},
        {"names in small letters", "qbasic.exe", "qbasic.bak"},
    };
    size_t run_lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> mine;
        for (const std::string& line : undo) {
            if (line.rfind("rm " + c.exe + " ", 0) == 0) mine.push_back(line);
        }
        ASSERT_EQ(mine.size(), 1u) << "README.md's Undo has no one line for " << c.exe;
        ++run_lines;
        TempDir dir;
        patch_in(dir, c.exe, kOriginal);
        expect_folder_files(files_of(dir), {{c.exe, kPatched}, {c.bak, kOriginal}});

        const RunResult run = typed(mine, dir.path());
        EXPECT_EQ(run.exit_code, 0) << mine[0] << ": " << run.err;
        expect_folder_files(files_of(dir), {{c.exe, kOriginal}});
    }
    EXPECT_EQ(run_lines, undo.size()) << "a line of README.md's Undo that no row runs";
}

// cmp -l's lines as numbers: the position, the old byte and the new one.
struct ChangedByte {
    long position;
    unsigned old_byte, new_byte;
    bool operator==(const ChangedByte& other) const {
        return position == other.position && old_byte == other.old_byte && new_byte == other.new_byte;
    }
};
std::vector<ChangedByte> changed_bytes(const std::string& cmp_output) {
    std::vector<ChangedByte> bytes;
    for (const std::string& line : lines_of(cmp_output)) {
        char* end = nullptr;
        const long position = strtol(line.c_str(), &end, 10);
        const unsigned long old_byte = strtoul(end, &end, 8);
        const unsigned long new_byte = strtoul(end, &end, 8);
        bytes.push_back({position, static_cast<unsigned>(old_byte), static_cast<unsigned>(new_byte)});
    }
    return bytes;
}

void PrintTo(const ChangedByte& b, std::ostream* out) {
    *out << b.position << ": " << b.old_byte << " -> " << b.new_byte;
}

// The check as README.md writes it: its command, then the output it shows
// for make demo's sample, which the real command must print to the byte.
TEST(ReadmeCheck, ShowsTheThreeBytesOfTheTextAfterARealPatch) {
    const std::vector<std::vector<std::string>> blocks = guide::readme_blocks("## Check");
    ASSERT_EQ(blocks.size(), 2u) << "README.md's Check section is not the command, then what it prints";
    const std::vector<std::string>& check = blocks[0];
    std::string shown;
    for (const std::string& line : blocks[1]) shown += line + "\n";

    TempDir made;
    const RunResult sample = run_program(MAKE_SAMPLE, made.path(), "", {made.file("QBASIC.EXE")});
    ASSERT_EQ(sample.exit_code, 0) << sample.err;
    const struct {
        const char* what;
        std::string original;
        size_t text_at;         // 1-based
        unsigned old_bytes[3];  // of TXT, in the case it has
        bool output_shown;      // the output README.md shows
    } cases[] = {
        {"make demo's sample",
         made.read("QBASIC.EXE"),
         made.read("QBASIC.EXE").find("*.TXT") + 1,
         {0124, 0130, 0124},
         true},
        {"the text elsewhere", kOriginal, 12001, {0124, 0130, 0124}, false},
        {"the text in small letters", sample_program(5000, {{3000, "*.txt"}}), 3000, {0164, 0170, 0164}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        patch_in(dir, "QBASIC.EXE", c.original);
        const RunResult run = typed(check, dir.path(), "set +e\n");
        EXPECT_EQ(run.exit_code, 1) << "cmp finds the files the same, or fails: " << run.err;
        EXPECT_EQ(run.err, "");
        const long at = static_cast<long>(c.text_at);
        EXPECT_EQ(changed_bytes(run.out),
                  (std::vector<ChangedByte>{
                      {at + 2, c.old_bytes[0], 052}, {at + 3, c.old_bytes[1], 040}, {at + 4, c.old_bytes[2], 0}}));
        if (c.output_shown) {
            EXPECT_EQ(run.out, shown);
        }
    }
}

// A home of the test's own, a build folder of its own, and no make of the
// test's run above it: README.md's install without root as a user types it
// in the sources; the installed program patches, man finds its page by the
// PATH, and README.md's removal leaves no file of it.
TEST(ReadmeInstall, WithoutRootIntoTheHomeThenRemoved) {
    const std::vector<std::string> install = guide::readme_code("## Install", "### Without root");
    const std::vector<std::string> remove = guide::readme_code("## Remove", "### Without root");
    ASSERT_FALSE(install.empty()) << "README.md shows no install without root";
    ASSERT_FALSE(remove.empty()) << "README.md shows no removal without root";
    TempDir home, build;
    const std::string as_a_user = "unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES JOBS PREFIX\nexport HOME='" +
                                  home.path() + "' BUILD='" + build.path() + "'\n";

    const RunResult installed = typed(install, guide::source_dir(), as_a_user);
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    const std::string program = home.file(".local/bin/brennick");
    TempDir dos;
    dos.write("QBASIC.EXE", kOriginal);
    const RunResult run = run_program(program, dos.path(), "\r\r");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(as_text({lines::kComplete})), std::string::npos) << run.out;
    expect_folder_files(files_of(dos), {{"QBASIC.EXE", kPatched}, {"QBASIC.BAK", kOriginal}});
    const RunResult man =
        typed({"PATH=$HOME/.local/bin:/usr/bin:/bin man -w brennick"}, home.path(), as_a_user + "unset MANPATH\n");
    EXPECT_EQ(man.out, home.file(".local/share/man/man1/brennick.1") + "\n") << man.err;

    const RunResult removed = typed(remove, home.path(), as_a_user);
    EXPECT_EQ(removed.exit_code, 0) << removed.err;
    const RunResult left = run_tool("find", {home.path(), "-not", "-type", "d"});
    EXPECT_EQ(left.out, "") << "left after README.md's removal";
}

// The program reads no argument: with one it prints what it prints without,
// and works on the folder it runs in, never on a folder named.
TEST(ReadmeArguments, AnArgumentChangesNothing) {
    const struct {
        const char* what;
        bool program_here;
        std::vector<std::string> args;  // "OTHER" stands for a folder that holds a QBASIC.EXE
    } cases[] = {
        {"--help", true, {"--help"}},
        {"--version", true, {"--version"}},
        {"-h", true, {"-h"}},
        {"/?", true, {"/?"}},
        {"a path, beside a QBASIC.EXE of its own", true, {"OTHER"}},
        {"a path, in a folder without QBASIC.EXE", false, {"OTHER"}},
        {"a path to the program file", false, {"OTHER/QBASIC.EXE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir plain, here, other;
        for (const TempDir* dir : {&plain, &here}) {
            if (c.program_here) dir->write("QBASIC.EXE", kOriginal);
        }
        other.write("QBASIC.EXE", kOriginal);
        std::vector<std::string> args;
        for (std::string arg : c.args) {
            if (arg.compare(0, 5, "OTHER") == 0) arg.replace(0, 5, other.path());
            args.push_back(arg);
        }

        const RunResult without = run_program(BRENNICK_BINARY, plain.path(), "\r\r");
        const RunResult with = run_program(BRENNICK_BINARY, here.path(), "\r\r", args);
        EXPECT_EQ(with.exit_code, 0);
        EXPECT_EQ(with.out, without.out);
        expect_folder_files(files_of(here), files_of(plain));
        expect_folder_files(files_of(other), {{"QBASIC.EXE", kOriginal}});
    }
}

}  // namespace
