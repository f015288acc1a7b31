// The host program's word on why a run changed nothing: after the program's
// own line, one line on standard error naming the file and what the system
// answered, or that QBASIC.EXE holds the patch already. A run that patches,
// or that ends for a reason the program's line says whole, adds nothing.
#include <ctype.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs.h"

namespace {

const std::string kProgram = BRENNICK_BINARY;
// The text stands at 9000, and the rows that start from a patched file pass that same offset to
// patched_at, so the two change together.
const std::string kOriginal = sample_program(20000, {{9000, "*.TXT"}});

// The table names its fields with designated initializers, which must follow the order declared
// here. A field with a default may be left out of a row; out and err are spelled out in each.
struct Row {
    const char* what;
    bool root = false;                                         // needs root (a mount, another user)
    bool read_only_disk = false;                               // the folder a tmpfs mounted read-only
    bool as_nobody = false;                                    // run as nobody, who may not write the folder
    std::function<void(const std::string& folder)> prepare{};  // the folder's files
    std::vector<std::string> args{};                           // before the program: the limits it runs under
    std::string out;                                           // the program's own output
    std::string err;                                           // what it adds on standard error
};

void program_there(const std::string& folder) {
    write_file(folder + "/QBASIC.EXE", kOriginal);
}

// The file named in err tells which step failed: the working copy QBASIC.$$$ where writing was
// refused, the program's own name where it was found but not taken. The small-letters row expects
// the folder's spelling, not the one in capitals. The system's answers are matched word for word.
const std::vector<Row> kRows = {
    {.what = "a folder the runner may not write",
     .root = true,
     .as_nobody = true,
     .prepare = program_there,
     .out = run_ending_with(lines::kCopyFailed),
     .err = "brennick: QBASIC.$$$: Permission denied\n"},
    {.what = "a disk mounted read-only",
     .root = true,
     .read_only_disk = true,
     .prepare = program_there,
     .out = run_ending_with(lines::kCopyFailed),
     .err = "brennick: QBASIC.$$$: Read-only file system\n"},
    {.what = "a QBASIC.EXE patched before",
     .prepare = [](const std::string& folder) { write_file(folder + "/QBASIC.EXE", patched_at(kOriginal, 9000)); },
     .out = run_ending_with(lines::kNotFound),
     .err = "brennick: QBASIC.EXE: patched already\n"},
    {.what = "a QBASIC.EXE in small letters patched before",
     .prepare = [](const std::string& folder) { write_file(folder + "/qbasic.exe", patched_at(kOriginal, 9000)); },
     .out = run_ending_with(lines::kNotFound),
     .err = "brennick: qbasic.exe: patched already\n"},
    {.what = "a name that is two entries of the folder",
     .prepare =
         [](const std::string& folder) {
             program_there(folder);
             // Both entries hold the same bytes, so the refusal can only come from the names.
             write_file(folder + "/qbasic.exe", kOriginal);
         },
     .out = run_ending_with(lines::kCopyFailed),
     .err = "brennick: QBASIC.EXE: more than one entry of the folder has that name\n"},
    {.what = "a QBASIC.EXE that is a link",
     .prepare =
         [](const std::string& folder) {
             write_file(folder + "/REAL.EXE", kOriginal);
             // The target lies in the same folder and is a good original, so the link itself is
             // the only reason to refuse. A failed ASSERT here leaves just this lambda; the test
             // body has to check for it.
             ASSERT_EQ(0, symlink("REAL.EXE", (folder + "/QBASIC.EXE").c_str()));
         },
     .out = run_ending_with(lines::kCopyFailed),
     .err = "brennick: QBASIC.EXE: a symbolic link, which is never followed\n"},
    {.what = "a file size limit below the program's size",
     .prepare = program_there,
     .args = {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\""},
     .out = run_ending_with(lines::kCopyFailed),
     .err = "brennick: QBASIC.$$$: File too large\n"},
    {.what = "a run that patches", .prepare = program_there, .out = run_ending_with(lines::kComplete), .err = ""},
    {.what = "the text not there, and no patch either",
     .prepare = [](const std::string& folder) { write_file(folder + "/QBASIC.EXE", sample_program(20000)); },
     .out = run_ending_with(lines::kNotFound),
     .err = ""},
};

class Reasons : public ::testing::TestWithParam<Row> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. Without
// it a failing row would be shown as raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.what;
}

TEST_P(Reasons, TheHostSaysWhyAfterTheProgramsLine) {
    const Row& row = GetParam();
    SCOPED_TRACE(row.what);
    if (row.root && geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    std::string folder = dir.path();
    // Declared after dir, so it is destroyed first, while the folder that holds its mount point
    // still exists.
    std::unique_ptr<Tmpfs> disk;
    if (row.read_only_disk) {
        disk = std::make_unique<Tmpfs>(dir.file("disk"), "size=1m");
        if (!disk->mounted()) GTEST_SKIP() << "no tmpfs: " << disk->why_not();
        folder = disk->path();
    }
    row.prepare(folder);
    if (testing::Test::HasFatalFailure()) return;
    // Only now, after prepare has put the files there: on a disk already read-only they could not
    // be written.
    if (disk && !disk->write_protect()) GTEST_SKIP() << "the tmpfs cannot be made read-only";
    std::vector<std::string> args = row.args;
    std::string program = kProgram;
    if (row.as_nobody) {
        // Others may enter and list the folder but not write in it, so the run gets as far as
        // making its copy. The row's own args are replaced in this branch.
        ASSERT_EQ(0, chmod(folder.c_str(), 0755));
        args = {"--reuid=65534", "--regid=65534", "--clear-groups", kProgram};
        program = "/usr/bin/setpriv";
    } else if (!args.empty()) {
        // The first argument becomes the command and the tested program goes last. For the size
        // limit that gives /bin/sh -c '...' program, where the shell takes the word after its
        // script as $0 and exec runs it under the limit: 8 blocks of 512 bytes, 4096 in all,
        // against a 20000-byte original.
        program = args.front();
        args.erase(args.begin());
        args.push_back(kProgram);
    }
    const RunResult r = run_program(program, folder, "\r\r", args);
    // setpriv ends with 126 when it finds the program but may not execute it.
    if (row.as_nobody && r.exit_code == 126) GTEST_SKIP() << "nobody cannot reach the program where it was built";
    // Refusals end with 0 too, so only the two texts below tell the rows apart.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
}

// GoogleTest takes only letters, digits and underscores in a test name, and each name once. Other
// characters are dropped and the next letter is raised: "a disk mounted read-only" becomes
// ADiskMountedReadOnly. Two rows whose texts differ only in punctuation would collide.
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    bool capital = true;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (isalnum(static_cast<unsigned char>(*c))) {
            name += capital ? static_cast<char>(toupper(static_cast<unsigned char>(*c))) : *c;
            capital = false;
        } else {
            capital = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Runs, Reasons, ::testing::ValuesIn(kRows), row_name);

}  // namespace
