// The real program, run as a new user would run it, in situations that once
// cost the user the only unpatched QBASIC.EXE: run twice, two at once, names
// that differ only in case, links, a umask that takes the write bit away, a
// folder that may be written but not read. Each leaves the original in the
// folder and prints what is so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kProgram = BRENNICK_BINARY;
using Names = std::vector<std::string>;

const std::string kOriginal = sample_program(5000, {{3000, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 3000);

TEST(NeverLoseTheOriginal, SecondRunChangesNothing) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    RunResult first = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(first.out, run_ending_with(lines::kComplete));
    RunResult second = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(second.out, run_ending_with(lines::kNotFound)) << "and indeed nothing was changed";
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
    EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kOriginal)) << "the backup is still the original";
    EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kPatched));
}

// Two runs that both get Enter: the second waits for the first (saying so,
// when it found the folder locked) and then finds nothing to patch. Whatever
// the order, one patches and the original stays.
TEST(NeverLoseTheOriginal, TwoRunsAtOnceInOneFolder) {
    const std::string large = sample_program(4u << 20, {{(4u << 20) - 100, "*.TXT"}});
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        dir.write("QBASIC.EXE", large);
        RunResult results[2];
        pid_t children[2];
        TempDir io;
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            if (children[i] == 0) {
                RunResult r = run_program(kProgram, dir.path(), "\r\r");
                write_file(io.file("out" + std::to_string(i)), r.out);
                _exit(r.exit_code == 0 ? 0 : 1);
            }
        }
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            waitpid(children[i], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            results[i].out = io.read("out" + std::to_string(i));
        }
        const std::string patched = run_ending_with(lines::kComplete);
        const std::string nothing = run_ending_with(lines::kNotFound);
        const std::string waited =
            kBannerText + as_text({lines::kWaiting, lines::kCopying, lines::kNotFound}) + kFinalWaitText;
        // Started while the first was between its renames: it waits before it asks.
        const std::string waited_first = as_text({lines::kWaiting}) + run_ending_with(lines::kNotFound);
        auto second = [&](const std::string& out) { return out == nothing || out == waited || out == waited_first; };
        EXPECT_TRUE((results[0].out == patched && second(results[1].out)) ||
                    (second(results[0].out) && results[1].out == patched))
            << "first run:\n"
            << results[0].out << "\nsecond run:\n"
            << results[1].out;
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
        EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), large));
        EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), patched_at(large, (4u << 20) - 100)));
    }
}

// A DOS name stands for one file at most: where QBASIC.EXE could be either of
// two entries, the program copies neither and touches nothing.
TEST(NeverLoseTheOriginal, NamesThatDifferOnlyInCaseAreLeftAlone) {
    struct Layout {
        const char* what;
        void (*make)(const TempDir&);
        std::string small_letters;  // what qbasic.exe holds
    } layouts[] = {
        {"QBASIC.EXE beside qbasic.exe",
         [](const TempDir& d) {
             d.write("QBASIC.EXE", kOriginal);
             d.write("qbasic.exe", "another program");
         },
         "another program"},
        {"QBASIC.EXE, a link to qbasic.exe",
         [](const TempDir& d) {
             d.write("qbasic.exe", kOriginal);
             ASSERT_EQ(0, symlink("qbasic.exe", d.file("QBASIC.EXE").c_str()));
         },
         kOriginal},
        {"QBASIC.EXE, a hard link to qbasic.exe",
         [](const TempDir& d) {
             d.write("qbasic.exe", kOriginal);
             ASSERT_EQ(0, link(d.file("qbasic.exe").c_str(), d.file("QBASIC.EXE").c_str()));
         },
         kOriginal},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        TempDir dir;
        layout.make(dir);
        const Names before = dir.names();
        RunResult r = run_program(kProgram, dir.path(), "\r\r");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, run_ending_with(lines::kCopyFailed));
        EXPECT_EQ(dir.names(), before);
        EXPECT_TRUE(holds(dir.file("qbasic.exe"), layout.small_letters));
        EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kOriginal));
    }
}

// QBASIC.EXE as a look-alike link to a file outside the folder: nothing is
// read through a link (a folder writer could make it lead to any file the
// runner may read), so no copy is made and nothing changes.
TEST(NeverLoseTheOriginal, LinkOutOfTheFolderIsNeverRead) {
    TempDir outside, dir;
    outside.write("real.exe", kOriginal);
    ASSERT_EQ(0, symlink(outside.file("real.exe").c_str(), dir.file("Qbasic.exe").c_str()));
    RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, run_ending_with(lines::kCopyFailed));
    EXPECT_TRUE(holds(outside.file("real.exe"), kOriginal));
    EXPECT_EQ(dir.names(), (Names{"Qbasic.exe"}));
    struct stat st;
    ASSERT_EQ(0, lstat(dir.file("Qbasic.exe").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays as it was";
}

// The patched QBASIC.EXE looks like the original to its owner, whatever the
// umask of the run: the original's permission bits, and a read-only original
// (no owner write bit) makes a read-only successor, with no write bit at all.
TEST(NeverLoseTheOriginal, PatchedFileKeepsTheOriginalsMode) {
    struct Case {
        mode_t umask_of_run, original_mode, patched_mode;
    } cases[] = {{0277, 0644, 0644}, {0222, 0755, 0755}, {0022, 0750, 0750},
                 {0277, 0444, 0444}, {0000, 0555, 0555}, {0022, 0464, 0444}};
    for (const Case& c : cases) {
        SCOPED_TRACE("umask " + std::to_string(c.umask_of_run) + ", mode " + std::to_string(c.original_mode));
        TempDir dir;
        dir.write("QBASIC.EXE", kOriginal);
        ASSERT_EQ(0, chmod(dir.file("QBASIC.EXE").c_str(), c.original_mode));
        mode_t previous = umask(c.umask_of_run);
        RunResult r = run_program(kProgram, dir.path(), "\r\r");
        umask(previous);
        EXPECT_EQ(r.out, run_ending_with(lines::kComplete));
        EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kPatched));
        EXPECT_EQ(mode_of(dir.file("QBASIC.EXE")), c.patched_mode);
        EXPECT_EQ(mode_of(dir.file("QBASIC.BAK")), c.original_mode);
    }
}

TEST(NeverLoseTheOriginal, RootKeepsTheOriginalsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a file away";
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    ASSERT_EQ(0, chown(dir.file("QBASIC.EXE").c_str(), 1234, 5678));
    ASSERT_EQ(0, chmod(dir.file("QBASIC.EXE").c_str(), 0750));
    RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, run_ending_with(lines::kComplete));
    struct stat st;
    ASSERT_EQ(0, stat(dir.file("QBASIC.EXE").c_str(), &st));
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// A folder its user may write but not read (mode 0300): no lock and no folder
// sync can be had there, and neither may stand in the way of the patch.
TEST(NeverLoseTheOriginal, FolderThatCannotBeRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    const uid_t kNobody = 65534;
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    ASSERT_EQ(0, chown(dir.file("QBASIC.EXE").c_str(), kNobody, kNobody));
    ASSERT_EQ(0, chown(dir.path().c_str(), kNobody, kNobody));
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0300));
    TempDir io;
    ASSERT_EQ(0, chmod(io.path().c_str(), 0777));
    io.write("keys", "\r\r");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(io.file("keys").c_str(), O_RDONLY);
        int out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 ||
            chdir(dir.path().c_str()) != 0) {
            _exit(126);
        }
        execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "the program cannot be run as nobody from here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(io.read("out"), run_ending_with(lines::kComplete));
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0700));
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
    EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kOriginal));
    EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kPatched));
}

}  // namespace
