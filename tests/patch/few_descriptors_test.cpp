// The host program run under a limit of open descriptors (RLIMIT_NOFILE, as
// `ulimit -n` sets it): a run that cannot get the descriptors it may need
// says so in one line before it looks at anything, and leaves the folder as
// it was (no lock file either); one whose hard limit leaves room raises its
// own soft limit and patches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/posix/descriptors.h"
#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kOriginal = sample_program(3000, {{1001, "*.TXT"}});
const std::string kTooFew = as_text({lines::kFewDescriptors});

struct Limits {
    rlim_t soft;
    rlim_t hard;              // RLIM_INFINITY: the test's own hard limit
    int inherited = 0;        // descriptors open from 3 on, not closed on exec, as a careless parent leaves them
    bool output_own = false;  // standard output is QBASIC.EXE, opened for appending (`>> QBASIC.EXE`)
};

struct Result {
    int exit_code = -1;
    std::string out, err;
};

// The program run in dir with Enter twice as its input, under those limits,
// with nothing else of the test's open.
Result run_with(const TempDir& dir, const Limits& limits) {
    TempDir io;
    io.write("in", "\r\r");
    io.write("out", "");
    pid_t pid = fork();
    if (pid == 0) {
        const int in = open(io.file("in").c_str(), O_RDONLY);
        const int out = limits.output_own ? open(dir.file("QBASIC.EXE").c_str(), O_WRONLY | O_APPEND)
                                          : open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.path().c_str()) != 0) {
            _exit(126);
        }
        close_range(3, ~0U, 0);
        for (int i = 0; i < limits.inherited; ++i) {
            if (open("/dev/null", O_RDONLY) != 3 + i) _exit(126);
        }
        struct rlimit now;
        if (getrlimit(RLIMIT_NOFILE, &now) != 0) _exit(126);
        struct rlimit set = {limits.soft, limits.hard == RLIM_INFINITY ? now.rlim_max : limits.hard};
        if (setrlimit(RLIMIT_NOFILE, &set) != 0) _exit(126);
        execl(BRENNICK_BINARY, BRENNICK_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result result;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = io.read("out");
    result.err = io.read("err");
    return result;
}

// `ulimit -n` 4 to 9 (below 4 the loader cannot open the program's shared
// libraries), and a hard limit one short of what the run asks for: one
// line, nothing changed.
TEST(FewDescriptors, TooLowAHardLimitSaysSoAndChangesNothing) {
    const rlim_t few[] = {4, 5, 6, 7, 8, 9, kRunDescriptors - 1};
    for (rlim_t n : few) {
        SCOPED_TRACE("ulimit -n " + std::to_string(n));
        TempDir dir;
        dir.write("QBASIC.EXE", kOriginal);
        const Result r = run_with(dir, {n, n});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, kTooFew);
        EXPECT_EQ(r.err, "");
        expect_folder_files(files_of(dir), {{"QBASIC.EXE", kOriginal}});
    }
}

// With its output onto QBASIC.EXE, which it cannot look up to tell, the line
// goes to standard error and QBASIC.EXE stays as it was.
TEST(FewDescriptors, TooFewWithTheOutputOnItsOwnFileWritesNothingThere) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    const Result r = run_with(dir, {5, 5, 0, true});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, kTooFew);
    expect_folder_files(files_of(dir), {{"QBASIC.EXE", kOriginal}});
}

// A soft limit below what the run needs, under a hard limit that allows it:
// the run raises its own soft limit and patches. The same with descriptors
// left open by whoever started it, which take numbers the run would have had;
// and with the hard limit exactly at what the run asks for, which holds the
// run's real peak to it.
TEST(FewDescriptors, ASoftLimitIsRaisedTowardsTheHardOne) {
    const struct {
        const char* what;
        Limits limits;
    } rows[] = {
        {"ulimit -S -n 5", {5, RLIM_INFINITY}},
        {"ulimit -S -n 5, the hard limit what the run asks for", {5, kRunDescriptors}},
        {"ulimit -n of what the run asks for", {kRunDescriptors, kRunDescriptors}},
        {"ulimit -S -n of what the run asks for, 11 descriptors inherited", {kRunDescriptors, RLIM_INFINITY, 11}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        dir.write("QBASIC.EXE", kOriginal);
        const Result r = run_with(dir, row.limits);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, run_ending_with(lines::kComplete));
        EXPECT_EQ(r.err, "");
        expect_folder_files(files_of(dir), {{"QBASIC.EXE", patched_at(kOriginal, 1001)}, {"QBASIC.BAK", kOriginal}});
    }
}

}  // namespace
