// The keyboard is standard input. On a console (raw mode, terminal.h) a key
// is a key event: its character as one byte of the console's code page, or
// for a function, cursor or editing key 0 and its DOS scan code
// (platform/host/scan_codes.h), by its virtual key. A key the program does
// not know (Shift alone, say) and every other event are dropped.
// Redirected input gives one byte per key, a line feed (10) counting as
// Enter (13) as on Linux; its end ends the program.
//
// A poll on a console waits for the next event: the main flow polls only
// at its prompt, where nothing else runs meanwhile, so an idle prompt
// costs nothing.
#include <windows.h>

#include "platform/host/scan_codes.h"
#include "platform/program.h"
#include "platform/windows/host_handles.h"

namespace {

const unsigned char kLineFeed = 10;

HANDLE input() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

// The DOS scan code of a virtual key, one row a key: 0 for one DOS has none
// for among those the program knows.
struct ScanRow {
    WORD virtual_key;
    uint8_t scan;
};

const ScanRow kScanRows[] = {
    {VK_F1, kScanF1},         {VK_F2, kScanF2},         {VK_F3, kScanF3},        {VK_F4, kScanF4},
    {VK_F5, kScanF5},         {VK_F6, kScanF6},         {VK_F7, kScanF7},        {VK_F8, kScanF8},
    {VK_F9, kScanF9},         {VK_F10, kScanF10},       {VK_F11, kScanF11},      {VK_F12, kScanF12},
    {VK_HOME, kScanHome},     {VK_UP, kScanUp},         {VK_PRIOR, kScanPageUp}, {VK_LEFT, kScanLeft},
    {VK_RIGHT, kScanRight},   {VK_END, kScanEnd},       {VK_DOWN, kScanDown},    {VK_NEXT, kScanPageDown},
    {VK_INSERT, kScanInsert}, {VK_DELETE, kScanDelete},
};

uint8_t scan_of(WORD virtual_key) {
    for (const ScanRow& row : kScanRows) {
        if (row.virtual_key == virtual_key) return row.scan;
    }
    return 0;
}

// The next console event as a key, or nothing. The end of the console's
// input ends the program.
void console_key(String& key) {
    key.length = 0;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(input(), &record, 1, &got)) plat_end_program();
    if (got != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const wchar_t character = event.uChar.UnicodeChar;
    if (character != 0) {
        char byte = 0;
        BOOL defaulted = FALSE;
        if (character < 0x80) {
            byte = static_cast<char>(character);
        } else if (WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, &character, 1, &byte, 1, nullptr, &defaulted) !=
                       1 ||
                   defaulted) {
            return;  // no character of the code page: dropped
        }
        str_from_code(key, static_cast<uint8_t>(byte));
        return;
    }
    const uint8_t scan = scan_of(event.wVirtualKeyCode);
    if (scan == 0) return;
    const unsigned char pair[2] = {0, scan};
    str_assign_bytes(key, pair, 2);
}

// One byte of redirected input, a line feed counting as Enter; waits for
// it, and its end ends the program.
void redirected_key(String& key) {
    unsigned char byte = 0;
    DWORD got = 0;
    if (!ReadFile(input(), &byte, 1, &got, nullptr) || got != 1) plat_end_program();
    str_from_code(key, byte == kLineFeed ? kEnter : byte);
}

}  // namespace

void plat_poll_key(String& key) {
    if (is_console(input())) {
        console_key(key);
    } else {
        redirected_key(key);
    }
}

void plat_wait_key(String& key) {
    if (!is_console(input())) {
        redirected_key(key);
        return;
    }
    do {
        console_key(key);
    } while (key.length == 0);
}

bool plat_console_interactive() {
    return is_console(input()) && is_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

void plat_pause_short() {
    Sleep(300);
}

void plat_flush_keyboard() {
    if (is_console(input())) (void)FlushConsoleInputBuffer(input());
}
