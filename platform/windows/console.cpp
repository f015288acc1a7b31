// The screen is standard output, its lines ended with CR LF. It is cleared
// only when it is a console, whose whole buffer is blanked and whose cursor
// goes to its first cell; into a file or a pipe a clear writes nothing, so
// the output stays plain lines.
#include <string.h>
#include <windows.h>

#include "core/file_names.h"
#include "platform/host/reasons.h"
#include "platform/program.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_handles.h"

namespace {

HANDLE output() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

// A line and its end, in one write where the stream takes it (and the line
// is short, as all of the program's are).
void write_line(HANDLE handle, const String& line) {
    char whole[kLineMax + 2];
    if (line.length > kLineMax) {
        write_whole(handle, line.bytes, line.length);
        write_whole(handle, "\r\n", 2);
        return;
    }
    memcpy(whole, line.bytes, line.length);
    whole[line.length] = '\r';
    whole[line.length + 1] = '\n';
    write_whole(handle, whole, line.length + 2u);
}

}  // namespace

void plat_clear_screen() {
    HANDLE screen = output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD first = {0, 0};
    DWORD done = 0;
    (void)FillConsoleOutputCharacterW(screen, L' ', cells, first, &done);
    (void)FillConsoleOutputAttribute(screen, info.wAttributes, cells, first, &done);
    (void)SetConsoleCursorPosition(screen, first);
}

void plat_print(const String& text) {
    write_whole(output(), text.bytes, text.length);
}

void plat_print_line(const String& line) {
    write_line(output(), line);
}

void plat_print_error_line(const String& line) {
    write_line(GetStdHandle(STD_ERROR_HANDLE), line);
}

void plat_tell_why(WhyNot why) {
    if (why == WhyNot::kFailed) {
        tell_reason();
        return;
    }
    HostEntry program;
    (void)program.look_up(names::kProgram);
    tell_patched_already(program.path());
}
