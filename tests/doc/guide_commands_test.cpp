// What README.md tells a user of the host program to type, typed: its undo
// after a real patch by the real program, and its word on arguments (they
// do nothing) held against the program run with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/doc/guide_text.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kOriginal = sample_program(20000, {{12001, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 12001);

TEST(ReadmeUndo, HostCommandsPutTheOriginalBackAfterAPatch) {
    const std::vector<std::string> undo = guide::host_commands(guide::readme_code("## Undo"));
    ASSERT_FALSE(undo.empty()) << "README.md's Undo section shows no host command";
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    const RunResult run = run_program(BRENNICK_BINARY, dir.path(), "\r\r");
    ASSERT_NE(run.out.find(as_text({lines::kComplete})), std::string::npos) << run.out;
    expect_folder_files(files_of(dir), {{"QBASIC.EXE", kPatched}, {"QBASIC.BAK", kOriginal}});

    for (const std::string& command : undo) {
        const RunResult typed = run_tool("sh", {"-c", command}, dir.path());
        EXPECT_EQ(typed.exit_code, 0) << command << ": " << typed.err;
    }
    expect_folder_files(files_of(dir), {{"QBASIC.EXE", kOriginal}});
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
