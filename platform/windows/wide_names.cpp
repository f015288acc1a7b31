/*
 * Converts names between OEM bytes and UTF-16 in fixed buffers, with failure reported to the
 * caller for DOS names and shown as an empty string for UTF-8 text.
 */
#include "platform/windows/wide_names.h"

#include <windows.h>

bool wide_of_dos(const char* text, wchar_t (&wide)[kWideRoom]) {
    if (text[0] == '\0') {
        wide[0] = L'\0';
        return true;
    }
    const int made = MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, text, -1, wide, kWideRoom);
    return made > 0;
}

bool dos_of_wide(const wchar_t* name, size_t length, char (&text)[kWideRoom]) {
    if (length >= kWideRoom) return false;
    // Windows fails a conversion of length zero, so the empty name is answered here.
    if (length == 0) {
        text[0] = '\0';
        return true;
    }
    BOOL defaulted = FALSE;
    // An explicit length makes the call write no NUL, hence the byte held back. Without the flag,
    // a lookalike letter could pass unnoticed.
    const int made = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, name, static_cast<int>(length), text,
                                         kWideRoom - 1, nullptr, &defaulted);
    if (made <= 0 || defaulted) return false;
    text[made] = '\0';
    return true;
}

void utf8_of_wide(const wchar_t* text, char* out, size_t room) {
    if (room == 0) return;
    const int made = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, static_cast<int>(room), nullptr, nullptr);
    if (made <= 0) out[0] = '\0';
    out[room - 1] = '\0';
}
