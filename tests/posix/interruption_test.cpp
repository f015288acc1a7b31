// Signals held during the file work act only at its end. (The whole program
// signalled at known points of its work: tests/patch/mainflow_fault_test.)
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/interrupts.h"
#include "platform/program.h"
#include "tests/support/temp_dir.h"

namespace {

int wait_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// In a child of the test: a signal during the hold waits for the release,
// and then takes its default action. Each signal that comes from outside is
// held, the real-time ones too.
TEST(HeldInterrupts, ActOnlyAtTheRelease) {
    const std::vector<std::vector<int>> rows = {
        {SIGTERM, SIGINT}, {SIGHUP}, {SIGQUIT}, {SIGALRM}, {SIGUSR1},  {SIGUSR2},           {SIGVTALRM},
        {SIGPROF},         {SIGIO},  {SIGXCPU}, {SIGPWR},  {SIGRTMIN}, {SIGRTMAX, SIGUSR2},
    };
    struct rlimit no_core = {0, 0};  // SIGQUIT and SIGXCPU would dump one
    for (const std::vector<int>& raised : rows) {
        SCOPED_TRACE(strsignal(raised[0]));
        TempDir dir;
        std::string marker = dir.file("REACHED");
        pid_t pid = fork();
        if (pid == 0) {
            setrlimit(RLIMIT_CORE, &no_core);
            install_signal_handlers();
            plat_hold_interrupts();
            for (int sig : raised) raise(sig);
            int fd = open(marker.c_str(), O_CREAT | O_WRONLY, 0644);
            close(fd);
            plat_release_interrupts();
            _exit(0);  // not reached: the held signal ends the process
        }
        int status = wait_status(pid);
        EXPECT_TRUE(dir.exists("REACHED"));
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_NE(raised.end(), std::find(raised.begin(), raised.end(), WTERMSIG(status))) << WTERMSIG(status);
    }
}

// A signal blocked before the hold (by whoever started the program) is still
// blocked after the release: it neither ends the run there nor hands the
// terminal back early.
TEST(HeldInterrupts, ReleaseLeavesWhatWasBlockedBefore) {
    pid_t pid = fork();
    if (pid == 0) {
        install_signal_handlers();
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_BLOCK, &interrupt, nullptr);
        plat_hold_interrupts();
        raise(SIGINT);
        plat_release_interrupts();
        sigset_t now;
        sigprocmask(SIG_SETMASK, nullptr, &now);
        _exit(sigismember(&now, SIGINT) == 1 ? 0 : 1);
    }
    int status = wait_status(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
