#include "platform/windows/terminal.h"

#include <windows.h>

namespace {

// Written before the control handler's thread may read them.
volatile LONG have_saved = 0;
DWORD saved_mode = 0;
volatile LONG raw = 0;

HANDLE input() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

}  // namespace

void terminal_save_and_enter_raw() {
    DWORD mode = 0;
    if (!GetConsoleMode(input(), &mode)) return;
    saved_mode = mode;
    InterlockedExchange(&have_saved, 1);
    // Quick edit and insert mode are the console's own; only what changes a
    // key's way changes.
    const DWORD kept = mode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
    if (SetConsoleMode(input(), kept)) InterlockedExchange(&raw, 1);
}

void terminal_restore() {
    if (InterlockedCompareExchange(&raw, 0, 1) != 1 || !have_saved) return;
    (void)SetConsoleMode(input(), saved_mode);
}

void terminal_signal_keys(bool on) {
    if (!raw) return;
    DWORD mode = 0;
    if (!GetConsoleMode(input(), &mode)) return;
    mode = on ? (mode | ENABLE_PROCESSED_INPUT) : (mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
    (void)SetConsoleMode(input(), mode);
}
