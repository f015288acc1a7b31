// Signals during the file work: the folder is always in one of its two whole
// states, and a kill never loses the original bytes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/interrupts.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const size_t kLargeSize = 32u << 20;
const size_t kPatternAt = kLargeSize - 3000;
const int kRuns = 10;

// The program in dir with Enter on its (redirected) input, then the end of
// the input, so that it ends by itself right after the file work.
pid_t start_with_enter(const std::string& dir) {
    int in[2];
    if (pipe(in) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(BRENNICK_BINARY, BRENNICK_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    if (write(in[1], "\n", 1) != 1) ADD_FAILURE() << "cannot write the key";
    close(in[1]);
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// How long one whole run takes here, only to spread the signals over it.
std::chrono::microseconds run_length(const std::string& original) {
    TempDir dir;
    dir.write("QBASIC.EXE", original);
    auto start = std::chrono::steady_clock::now();
    wait_status(start_with_enter(dir.path()));
    auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(patched_at(original, kPatternAt), dir.read("QBASIC.EXE"));
    return length;
}

std::chrono::microseconds delay_for(int run, std::chrono::microseconds length) {
    // From at once to a little past the end, a different moment each run.
    return length * run * 11 / (10 * (kRuns - 1));
}

// A run on a fresh copy of original in dir, sent sig at the run's moment;
// the status it ended with.
int interrupted_run(const TempDir& dir, const std::string& original, int run, std::chrono::microseconds length,
                    int sig) {
    dir.write("QBASIC.EXE", original);
    pid_t pid = start_with_enter(dir.path());
    std::this_thread::sleep_for(delay_for(run, length));
    kill(pid, sig);
    return wait_status(pid);
}

class Interruption : public ::testing::Test {
protected:
    std::string original = sample_program(kLargeSize, {{kPatternAt, "*.TXT"}});
};

TEST_F(Interruption, TermLeavesOneOfTheTwoWholeStates) {
    std::chrono::microseconds length = run_length(original);
    const std::string patched_copy = patched_at(original, kPatternAt);
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir dir;
        int status = interrupted_run(dir, original, run, length, SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGTERM);
        std::vector<std::string> names = dir.names();
        if (names == std::vector<std::string>{"QBASIC.EXE"}) {
            EXPECT_EQ(original, dir.read("QBASIC.EXE"));
        } else {
            ASSERT_EQ((std::vector<std::string>{"QBASIC.BAK", "QBASIC.EXE"}), names);
            EXPECT_EQ(original, dir.read("QBASIC.BAK"));
            EXPECT_EQ(patched_copy, dir.read("QBASIC.EXE"));
        }
    }
}

TEST_F(Interruption, KillNeverLosesTheOriginal) {
    std::chrono::microseconds length = run_length(original);
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir dir;
        interrupted_run(dir, original, run, length, SIGKILL);
        bool kept = false;
        for (const char* name : {"QBASIC.EXE", "QBASIC.BAK"}) {
            if (dir.exists(name) && dir.read(name) == original) kept = true;
        }
        EXPECT_TRUE(kept);
    }
}

// In a child of the test: a signal during the hold waits for the release,
// and then takes its default action.
TEST(HeldInterrupts, ActOnlyAtTheRelease) {
    TempDir dir;
    std::string marker = dir.file("REACHED");
    pid_t pid = fork();
    if (pid == 0) {
        install_signal_handlers();
        plat_hold_interrupts();
        raise(SIGTERM);
        raise(SIGINT);
        int fd = open(marker.c_str(), O_CREAT | O_WRONLY, 0644);
        close(fd);
        plat_release_interrupts();
        _exit(0);  // not reached: the held signal ends the process
    }
    int status = wait_status(pid);
    EXPECT_TRUE(dir.exists("REACHED"));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT);
}

}  // namespace
