// Windows' part of the reasons (platform/host/reasons.h): the system's own
// words for a code (FormatMessageW, in the user's language, without its
// closing full stop), the look-up's own code for an ambiguous name, the
// line on standard error (UTF-16 to a console, UTF-8 elsewhere, CR LF), and
// an open handle's file by its final path, relative to the current folder
// where it is in it.
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "platform/host/handles.h"
#include "platform/host/reasons.h"
#include "platform/windows/host_errors.h"
#include "platform/windows/host_handles.h"
#include "platform/windows/wide_names.h"

const char* system_words(long err) {
    if (static_cast<DWORD>(err) == kErrorAmbiguousName) return "more than one entry of the folder has that name";
    static char words[512];
    wchar_t wide[256];
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, static_cast<DWORD>(err), 0, wide, sizeof wide / sizeof wide[0], nullptr);
    if (length == 0) {
        snprintf(words, sizeof words, "Windows error %lu", static_cast<unsigned long>(err));
        return words;
    }
    DWORD end = length;
    while (end > 0 &&
           (wide[end - 1] == L' ' || wide[end - 1] == L'.' || wide[end - 1] == L'\r' || wide[end - 1] == L'\n')) {
        --end;
    }
    wide[end] = L'\0';
    utf8_of_wide(wide, words, sizeof words);
    return words;
}

void write_error_line(const char* text, size_t length) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (is_console(error)) {
        wchar_t wide[4096 + 200];
        const int made = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide,
                                             static_cast<int>(sizeof wide / sizeof wide[0]) - 2);
        if (made <= 0) return;
        wide[made] = L'\r';
        wide[made + 1] = L'\n';
        DWORD done = 0;
        (void)WriteConsoleW(error, wide, static_cast<DWORD>(made) + 2, &done, nullptr);
        return;
    }
    char line[4096 + 200];
    if (length > sizeof line - 2) length = sizeof line - 2;
    memcpy(line, text, length);
    line[length] = '\r';
    line[length + 1] = '\n';
    write_whole(error, line, length + 2);
}

void note_reason_of_handle(uint16_t handle, long err) {
    wchar_t path[kWideRoom * 2], here[kWideRoom * 2];
    HANDLE file = reinterpret_cast<HANDLE>(host_handle(handle));
    const DWORD length =
        GetFinalPathNameByHandleW(file, path, sizeof path / sizeof path[0], FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof path / sizeof path[0]) return;
    const wchar_t* name = path;
    if (wcsncmp(name, L"\\\\?\\", 4) == 0) name += 4;
    const DWORD folder = GetCurrentDirectoryW(sizeof here / sizeof here[0], here);
    if (folder > 0 && folder < sizeof here / sizeof here[0] && _wcsnicmp(name, here, folder) == 0 &&
        name[folder] == L'\\') {
        name += folder + 1;
    }
    char text[kWideRoom * 6];
    utf8_of_wide(name, text, sizeof text);
    note_reason(text, err);
}
