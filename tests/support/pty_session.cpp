#include "tests/support/pty_session.h"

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
// The longest single wait for output, and what each pass counts towards a limit: 60000 allows 1200
// passes.
const int kStep = 50;

// In the forked child: every signal at its default action but those
// ignored, none blocked; the terminal becomes the standard streams, and the
// program runs in dir.
[[noreturn]] void exec_program(const std::string& program, const std::string& dir, int master, int slave,
                               const std::vector<int>& ignored) {
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);  // SIGKILL and SIGSTOP refuse; they are so anyway
    for (int sig : ignored) ::signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    if (slave > 2) close(slave);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Writes from the leader to the relay pipe, whose few small records always fit.
void write_all(int fd, const void* data, size_t size) {
    if (write(fd, data, size) != static_cast<ssize_t>(size)) _exit(1);
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::string& dir, Start start, const std::string& typed_ahead,
                       const std::vector<int>& ignored) {
    struct winsize size = {24, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    memset(&initial_, 0, sizeof initial_);
    tcgetattr(slave_, &initial_);
    if (!typed_ahead.empty()) type(typed_ahead);
    if (start == Start::kForegroundJob) {
        start_job(program, dir, ignored);
        return;
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        exec_program(program, dir, master_, slave_, ignored);
    }
}

// The leader takes the terminal as its controlling one, starts the program in
// a process group of its own, hands that group the terminal, as a shell does,
// and then reports each change of the program's state until it has ended.
void PtySession::start_job(const std::string& program, const std::string& dir, const std::vector<int>& ignored) {
    int relay[2];
    if (pipe(relay) != 0) throw std::runtime_error("pipe failed");
    leader_ = fork();
    if (leader_ < 0) throw std::runtime_error("fork failed");
    if (leader_ == 0) {
        close(relay[0]);
        close(master_);
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        pid_t job = fork();
        if (job == 0) {
            close(relay[1]);
            setpgid(0, 0);
            // A background group may take the terminal only while ignoring SIGTTOU.
            ::signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(slave_, getpid());
            exec_program(program, dir, master_, slave_, ignored);
        }
        if (job < 0) _exit(1);
        setpgid(job, job);  // also here, so that neither side depends on the other going first
        write_all(relay[1], &job, sizeof job);
        for (;;) {
            int status = 0;
            pid_t got = waitpid(job, &status, WUNTRACED | WCONTINUED);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) _exit(1);
            write_all(relay[1], &status, sizeof status);
            if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
        }
    }
    close(relay[1]);
    statuses_ = relay[0];
    if (read(statuses_, &pid_, sizeof pid_) != static_cast<ssize_t>(sizeof pid_)) {
        waitpid(leader_, nullptr, 0);
        throw std::runtime_error("the job did not start");
    }
    fcntl(statuses_, F_SETFL, fcntl(statuses_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    // Once the end is known the pid may have been reaped and given to another process, so the kill
    // is only for a program not known to have ended. SIGKILL also ends a stopped one.
    if (!check_ended()) kill(pid_, SIGKILL);
    if (leader_ > 0) {
        waitpid(leader_, nullptr, 0);  // the leader goes once the program has gone
        close(statuses_);
    } else if (!ended_) {
        waitpid(pid_, &status_, 0);
    }
    close(master_);
    close(slave_);
}

bool PtySession::read_some(int timeout_ms) {
    struct pollfd in = {master_, POLLIN, 0};
    if (poll(&in, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

// Searches all the output since the start, so a text that has already appeared is found at once,
// without reading further.
bool PtySession::wait_for(const std::string& text) {
    for (int waited = 0; waited < kHangGuardMs; waited += kStep) {
        if (output_.find(text) != std::string::npos) return true;
        if (read_some(kStep)) continue;
        if (check_ended()) {
            // The last output may still be in the terminal after the program has gone; take it in
            // before deciding.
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
        check_ended();
    }
    return ended_;
}

// Goes on reading while it waits, then drains what is left, so output() is complete afterwards. A
// program ended by SIGKILL (9) gives 137; one still running when the guard runs out gives -1.
int PtySession::finish() {
    for (int waited = 0; !ended_ && waited < kHangGuardMs; waited += kStep) {
        read_some(kStep);
        check_ended();
    }
    if (!ended_) return -1;
    while (read_some(0)) {
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

void PtySession::signal(int sig) {
    kill(pid_, sig);
}

bool PtySession::check_ended() {
    if (ended_) return true;
    if (leader_ < 0) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    int status = 0;
    // Takes every record waiting, and the last one counts: a stop followed by a continue between
    // two calls leaves stop_signal_ at 0.
    while (read(statuses_, &status, sizeof status) == static_cast<ssize_t>(sizeof status)) {
        if (WIFSTOPPED(status)) {
            stop_signal_ = WSTOPSIG(status);
        } else if (WIFCONTINUED(status)) {
            stop_signal_ = 0;
        } else {
            status_ = status;
            ended_ = true;
        }
    }
    return ended_;
}

// check_ended comes first because it is what refreshes stop_signal_; a stop already relayed is
// returned without waiting. 0 also stands for the guard running out.
int PtySession::wait_stopped() {
    for (int waited = 0; waited < kHangGuardMs; waited += kStep) {
        if (check_ended()) return 0;
        if (stop_signal_ != 0) return stop_signal_;
        read_some(kStep);
    }
    return 0;
}

struct termios PtySession::settings() const {
    struct termios t;
    memset(&t, 0, sizeof t);
    tcgetattr(slave_, &t);
    return t;
}

void PtySession::set_settings(const struct termios& settings) {
    tcsetattr(slave_, TCSANOW, &settings);
}

// Compares the four flag words and the control characters; the line speeds are left out.
bool same_settings(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
