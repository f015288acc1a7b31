#include "platform/posix/interrupts.h"

#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <iterator>

#include "platform/posix/terminal.h"
#include "platform/program.h"

namespace {

// Those that come from outside, whenever they come (and the real-time ones,
// SIGRTMIN to SIGRTMAX). Held during the file work.
const int kFromOutside[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Those that an instruction of the program may raise itself. Held, they
// would end it all the same (the kernel does not wait for a fault), and
// abort() raises SIGABRT past any mask: never held.
struct Fault {
    int sig;
    bool again;  // the faulting instruction, run again, raises it again
};
const Fault kFaults[] = {
    {SIGSEGV, true},  {SIGBUS, true},  {SIGILL, true},   {SIGFPE, true},
    {SIGTRAP, false}, {SIGSYS, false}, {SIGABRT, false},
};

sigset_t held;                                      // kFromOutside and the real-time signals
sigset_t kept_ignored;                              // ignored when the program started (nohup's SIGHUP), and so left
struct sigaction before_fault[std::size(kFaults)];  // what each fault did before (a sanitizer's report)
sigset_t mask_before_hold;                          // the mask that plat_release_interrupts puts back
bool holding = false;

void on_signal(int sig);

void install(int sig) {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    action.sa_mask = held;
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

// The terminal goes back, then what was in force before takes the fault: a
// sanitizer's handler reports it as if the program had none. A fault of an
// instruction (si_code above 0) comes again once this returns, as it was,
// with its address; one sent, or that the instruction does not repeat, is
// raised again, and acts once this returns.
void on_fault(int sig, siginfo_t* info, void*) {
    terminal_restore();
    for (size_t i = 0; i < std::size(kFaults); ++i) {
        if (kFaults[i].sig != sig) continue;
        sigaction(sig, &before_fault[i], nullptr);
        if (info == nullptr || info->si_code <= 0 || !kFaults[i].again) raise(sig);
        return;
    }
}

// A fault of a stack that has run out is handled on one of its own; a
// sanitizer's runtime may have given the program one already.
void have_signal_stack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    alignas(16) static char stack[64 * 1024];
    stack_t ours = {};
    ours.ss_sp = stack;
    ours.ss_size = sizeof stack;
    sigaltstack(&ours, nullptr);
}

// Whether the program started with sig ignored; such a signal is left so.
bool ignored_at_start(int sig) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) return false;
    sigaddset(&kept_ignored, sig);
    return true;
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
const int kEndWait[] = {SIGINT, SIGTERM};
sigjmp_buf wait_escape;
volatile sig_atomic_t wait_armed = 0;
struct sigaction before_wait[std::size(kEndWait)];

void on_wait_signal(int) {
    if (!wait_armed) return;
    wait_armed = 0;
    siglongjmp(wait_escape, 1);
}

void end_wait() {
    wait_armed = 0;
    for (size_t i = 0; i < std::size(kEndWait); ++i) {
        if (!sigismember(&kept_ignored, kEndWait[i])) sigaction(kEndWait[i], &before_wait[i], nullptr);
    }
    terminal_signal_keys(false);
}

}  // namespace

void install_signal_handlers() {
    // Once: a second time would take the program's own handlers for what
    // was there before.
    static bool installed = false;
    if (installed) return;
    installed = true;
    sigemptyset(&held);
    sigemptyset(&kept_ignored);
    for (int sig : kFromOutside) sigaddset(&held, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&held, sig);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&held, sig) == 1 && !ignored_at_start(sig)) install(sig);
    }
    have_signal_stack();
    for (size_t i = 0; i < std::size(kFaults); ++i) {
        const int sig = kFaults[i].sig;
        if (sigaction(sig, nullptr, &before_fault[i]) != 0 || before_fault[i].sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_sigaction = on_fault;
        action.sa_mask = held;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(sig, &action, nullptr);
    }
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
    sigset_t both;
    sigemptyset(&both);
    for (int sig : kEndWait) sigaddset(&both, sig);
    action.sa_mask = both;
    action.sa_flags = 0;
    wait_armed = 1;
    for (size_t i = 0; i < std::size(kEndWait); ++i) {
        if (!sigismember(&kept_ignored, kEndWait[i])) sigaction(kEndWait[i], &action, &before_wait[i]);
    }
    // Nothing reads keys meanwhile: Ctrl+C must be a signal to be heard.
    terminal_signal_keys(true);
    // What is announced goes out whole; a signal meanwhile ends the wait
    // right after it.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &both, &before);
    announce();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    result = wait(argument);
    end_wait();
    return true;
}

void plat_hold_interrupts() {
    if (holding) return;
    sigprocmask(SIG_BLOCK, &held, &mask_before_hold);
    holding = true;
}

void plat_release_interrupts() {
    if (!holding) return;
    holding = false;
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int sig = 1; sig < NSIG; ++sig) {
        // One blocked before the hold stays blocked after it.
        if (sigismember(&held, sig) == 1 && sigismember(&pending, sig) == 1 &&
            sigismember(&mask_before_hold, sig) == 0) {
            // The signal may end the run: no later run may find the folder
            // locked by it.
            plat_unlock_folder();
            terminal_restore();
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}
