// The start and the end of the host program. Its entry point, main.cpp, is
// kept out of the platform's library so that test programs can have their
// own; they start the program with the same start_host_program.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/messages.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/own_files.h"
#include "platform/posix/put_off_delete.h"
#include "platform/posix/start.h"
#include "platform/posix/terminal.h"
#include "platform/program.h"

void start_host_program() {
    // Before anything is opened: no file of the run may become a standard
    // stream (descriptors.h). Should /dev/null be missing, the run's own
    // descriptors still keep to 5 and above.
    (void)open_closed_standard_streams();
    // Before anything is looked at: a run short of descriptors would fail
    // on the way, and say something untrue of why (measured: "File not
    // found!" beside a QBASIC.EXE, "QBASIC.EXE changed while it was copied"),
    // or leave its lock file behind.
    if (!have_run_descriptors()) {
        say_before_looking(lines::kFewDescriptors);
        exit(0);
    }
    // A reader that went away must not change the exit code.
    signal(SIGPIPE, SIG_IGN);
    install_signal_handlers();
    if (isatty(STDIN_FILENO)) terminal_save_and_enter_raw();
}

void plat_end_program() {
    put_off_delete_done();
    terminal_restore();
    exit(0);
}
