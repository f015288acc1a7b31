/*
 * Runs a program as a child process on a new pseudo-terminal and lets a test type to it, collect
 * its output and look at the terminal's settings. Output is gathered only while one of the waiting
 * calls runs, and it accumulates for the whole session. Those calls share the ended flag and the
 * exit status: whichever first sees the child end records both, and the child is not waited for
 * again.
 */
#include "tests/posix/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Only a guard against a program that hangs, far beyond any slow machine.
const int kHangGuardMs = 60000;
// Milliseconds one poll may take. The waiting loops count a full step per round even if output
// came sooner, so a limit of 200 means at most 4 rounds.
const int kStep = 50;

}  // namespace

PtySession::PtySession(const std::string& program, const std::string& dir) {
    struct winsize size = {24, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    memset(&initial_, 0, sizeof initial_);
    // Must come before the fork, while the program cannot yet have changed anything.
    tcgetattr(slave_, &initial_);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can acquire one, so setsid has to
        // precede TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        close(master_);
        // A descriptor of 0 to 2 is itself a standard stream now and must stay open.
        if (slave_ > 2) close(slave_);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

PtySession::~PtySession() {
    // Once reaped, the process number may belong to another process, so it must not be signalled
    // again.
    if (!ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    close(master_);
    close(slave_);
}

// False means nothing was read in time, not that the program ended: the slave side held open here
// keeps the terminal from hanging up, so callers ask waitpid about the end.
bool PtySession::read_some(int timeout_ms) {
    struct pollfd in = {master_, POLLIN, 0};
    if (poll(&in, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool PtySession::wait_for(const std::string& text) {
    for (int waited = 0; waited < kHangGuardMs; waited += kStep) {
        if (output_.find(text) != std::string::npos) return true;
        if (read_some(kStep)) continue;
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        if (ended_) {
            // The last output may still sit in the terminal after the exit, so it is drained
            // before the final search.
            while (read_some(0)) {
            }
            return output_.find(text) != std::string::npos;
        }
    }
    return false;
}

void PtySession::type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("cannot type");
    }
}

bool PtySession::ended_within(int timeout_ms) {
    for (int waited = 0; !ended_ && waited < timeout_ms; waited += kStep) {
        read_some(kStep);
        if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    }
    return ended_;
}

int PtySession::finish() {
    for (int waited = 0; !ended_ && waited < kHangGuardMs; waited += kStep) {
        read_some(kStep);
        if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    }
    if (!ended_) return -1;
    while (read_some(0)) {
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    // A program ended by SIGTERM, signal 15, gives 143; -1 is left for one still running at the
    // limit.
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

void PtySession::signal(int sig) {
    kill(pid_, sig);
}

struct termios PtySession::settings() const {
    struct termios t;
    memset(&t, 0, sizeof t);
    tcgetattr(slave_, &t);
    return t;
}

bool same_settings(const struct termios& a, const struct termios& b) {
    // Compared field by field, because a comparison of whole structures would take in padding
    // bytes too.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
