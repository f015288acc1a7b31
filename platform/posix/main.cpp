// The host program: the terminal in raw mode when the keyboard is one, the
// signal handlers that put it back, then the main flow, which never returns.
#include <signal.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/terminal.h"

int main() {
    // A reader that went away must not change the exit code.
    signal(SIGPIPE, SIG_IGN);
    install_signal_handlers();
    if (isatty(STDIN_FILENO)) terminal_enter_raw();
    brennick_main();
}
