// Signals held during the file work act only at its end. (The whole program
// signalled at known points of its work: tests/patch/mainflow_fault_test.)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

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
