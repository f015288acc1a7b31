// The start of the host program (its end is program.cpp): the terminal in raw
// mode when the keyboard is one, the signal handlers that put it back, then
// the main flow, which never returns. It stays out of the platform's library,
// which the tests' own programs link with their own main.
#include <signal.h>
#include <unistd.h>

#include "platform/posix/interrupts.h"
#include "platform/posix/terminal.h"
#include "platform/program.h"

int main() {
    // A reader that went away must not change the exit code.
    signal(SIGPIPE, SIG_IGN);
    install_signal_handlers();
    if (isatty(STDIN_FILENO)) terminal_enter_raw();
    brennick_main();
}
