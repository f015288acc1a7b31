#include "platform/posix/interrupts.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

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
    terminal_reenter_raw();
    errno = saved_errno;
}

}  // namespace

void install_signal_handlers() {
    for (int sig : kSignals) install(sig);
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
            terminal_restore();
            break;
        }
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
