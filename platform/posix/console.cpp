// The screen is standard output. It is cleared only when it is a terminal,
// with the terminal's own "clear" capability; into a file or a pipe a clear
// writes nothing, so the output stays plain lines.
#include <errno.h>
#include <unistd.h>

#include "platform/posix/terminal.h"
#include "platform/program.h"

namespace {

void write_all(const void* data, size_t count) {
    const char* from = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = write(STDOUT_FILENO, from, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed output: the lines are lost, the program goes on
        from += n;
        count -= static_cast<size_t>(n);
    }
}

}  // namespace

void plat_clear_screen() {
    if (!isatty(STDOUT_FILENO)) return;
    if (const char* clear = terminfo_string("clear")) terminfo_put(clear);
}

void plat_print(const String& text) {
    write_all(text.bytes, text.length);
}

void plat_print_line(const String& line) {
    write_all(line.bytes, line.length);
    write_all("\n", 1);
}
