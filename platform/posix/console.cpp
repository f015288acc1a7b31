// The screen is standard output. It is cleared only when it is a terminal,
// with the terminal's own "clear" capability; into a file or a pipe a clear
// writes nothing, so the output stays plain lines.
#include <unistd.h>

#include "platform/posix/descriptors.h"
#include "platform/posix/terminal.h"
#include "platform/program.h"

void plat_clear_screen() {
    if (!isatty(STDOUT_FILENO)) return;
    if (const char* clear = terminfo_string("clear")) terminfo_put(clear);
}

void plat_print(const String& text) {
    write_whole(STDOUT_FILENO, text.bytes, text.length);
}

void plat_print_line(const String& line) {
    write_whole(STDOUT_FILENO, line.bytes, line.length);
    write_whole(STDOUT_FILENO, "\n", 1);
}
