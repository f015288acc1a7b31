#include "platform/posix/interrupts.h"

#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include "platform/posix/terminal.h"
#include "platform/program.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

sigset_t signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) sigaddset(&set, sig);
    return set;
}

void on_signal(int sig);

void install(int sig) {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    action.sa_mask = signal_set();
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// The terminal goes back to the user first, then the signal does what it
// would have done to a program that never caught it.
void on_signal(int sig) {
    int saved_errno = errno;
    terminal_restore();
    signal(sig, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    // Only a stop comes back here, once the program is continued.
    install(sig);
    terminal_raw_after_handled_stop();
    errno = saved_errno;
}

// Continued after a stop that no handler saw (SIGSTOP): the shell may have
// put its own terminal settings back meanwhile.
void on_continue(int) {
    int saved_errno = errno;
    terminal_raw_after_unseen_stop();
    errno = saved_errno;
}

// A wait that SIGINT or SIGTERM ends: the handler leaves it for the
// sigsetjmp in run_unless_interrupted, with the signal mask as it was.
sigjmp_buf wait_escape;
volatile sig_atomic_t wait_armed = 0;
struct sigaction before_int, before_term;

void on_wait_signal(int) {
    if (!wait_armed) return;
    wait_armed = 0;
    siglongjmp(wait_escape, 1);
}

void end_wait() {
    wait_armed = 0;
    sigaction(SIGINT, &before_int, nullptr);
    sigaction(SIGTERM, &before_term, nullptr);
    terminal_signal_keys(false);
}

}  // namespace

void install_signal_handlers() {
    for (int sig : kSignals) install(sig);
    struct sigaction action = {};
    action.sa_handler = on_continue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
    // A file size limit makes a write short, as a full disk does, instead of
    // ending the program in the middle of its copy.
    signal(SIGXFSZ, SIG_IGN);
}

bool run_unless_interrupted(void (*announce)(), int (*wait)(int), int argument, int& result) {
    if (sigsetjmp(wait_escape, 1) != 0) {
        end_wait();
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = on_wait_signal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = 0;
    wait_armed = 1;
    sigaction(SIGINT, &action, &before_int);
    sigaction(SIGTERM, &action, &before_term);
    // Nothing reads keys meanwhile: Ctrl+C must be a signal to be heard.
    terminal_signal_keys(true);
    // What is announced goes out whole; a signal meanwhile ends the wait
    // right after it.
    sigset_t both, before;
    sigemptyset(&both);
    sigaddset(&both, SIGINT);
    sigaddset(&both, SIGTERM);
    sigprocmask(SIG_BLOCK, &both, &before);
    announce();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    result = wait(argument);
    end_wait();
    return true;
}

void plat_hold_interrupts() {
    sigset_t set = signal_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void plat_release_interrupts() {
    sigset_t set = signal_set();
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int sig : kSignals) {
        if (sigismember(&pending, sig)) {
            // The signal may end the run: no later run may find the folder
            // locked by it.
            plat_unlock_folder();
            terminal_restore();
            break;
        }
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
