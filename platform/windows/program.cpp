// The start and the end of the Windows program. Its entry point, main.cpp,
// is kept out of the platform's library so that test programs can have
// their own; they start the program with the same start_host_program.
#include <windows.h>

#include "platform/program.h"
#include "platform/windows/interrupts.h"
#include "platform/windows/put_off_delete.h"
#include "platform/windows/start.h"
#include "platform/windows/terminal.h"

void start_host_program() {
    // A drive that is not ready, or a disk that is not there, is an error
    // code for the services (a device error), never a dialog that waits for
    // someone to answer it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    install_console_handler();
    terminal_save_and_enter_raw();
}

void plat_end_program() {
    put_off_delete_done();
    terminal_restore();
    ExitProcess(0);
}
