#include "platform/windows/interrupts.h"

#include "platform/program.h"
#include "platform/windows/terminal.h"

namespace {

// Exit code of a program that a Ctrl+C ended, as Windows' default handler
// gives it (STATUS_CONTROL_C_EXIT).
const UINT kControlCExit = 0xC000013A;

volatile LONG holding = 0;
volatile LONG ending_held = 0;  // an ending came during the hold
HANDLE released = nullptr;      // set while nothing is held
HANDLE give_up = nullptr;       // set by a Ctrl+C or Ctrl+Break during a wait
volatile LONG waiting = 0;

BOOL WINAPI on_control(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (waiting) {
                SetEvent(give_up);
                return TRUE;
            }
            if (event == CTRL_BREAK_EVENT) return TRUE;  // dropped
            if (holding) {
                InterlockedExchange(&ending_held, 1);
                return TRUE;
            }
            terminal_restore();
            return FALSE;  // the default: the program ends
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // Windows ends the program once this returns: not before the
            // file work is done.
            if (released != nullptr) WaitForSingleObject(released, INFINITE);
            terminal_restore();
            return FALSE;
        default: return FALSE;
    }
}

LONG WINAPI on_fault(EXCEPTION_POINTERS*) {
    terminal_restore();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_console_handler() {
    // Once: a second time would add the handler twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    released = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    give_up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_control, TRUE);
    SetUnhandledExceptionFilter(on_fault);
}

bool wait_unless_interrupted(void (*announce)(), HANDLE done) {
    ResetEvent(give_up);
    InterlockedExchange(&waiting, 1);
    // Nothing reads keys meanwhile: Ctrl+C must be an event to be heard.
    terminal_signal_keys(true);
    announce();
    HANDLE events[] = {done, give_up};
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    terminal_signal_keys(false);
    InterlockedExchange(&waiting, 0);
    return woke == WAIT_OBJECT_0;
}

void plat_hold_interrupts() {
    if (holding) return;
    ResetEvent(released);
    InterlockedExchange(&holding, 1);
}

void plat_release_interrupts() {
    if (!holding) return;
    InterlockedExchange(&holding, 0);
    SetEvent(released);
    if (InterlockedExchange(&ending_held, 0) != 0) {
        // The ending may end the run: no later run may find the folder
        // locked by it.
        plat_unlock_folder();
        terminal_restore();
        ExitProcess(kControlCExit);
    }
}
