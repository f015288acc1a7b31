// The screen is standard output. It is cleared only when it is a terminal,
// with the terminal's own "clear" capability; into a file or a pipe a clear
// writes nothing, so the output stays plain lines.
#include <string.h>
#include <unistd.h>

#include "core/file_names.h"
#include "platform/host/reasons.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/host_entry.h"
#include "platform/posix/terminal.h"
#include "platform/program.h"

void plat_clear_screen() {
    if (!isatty(STDOUT_FILENO)) return;
    if (const char* clear = terminfo_string("clear")) terminfo_put(clear);
}

void plat_print(const String& text) {
    write_whole(STDOUT_FILENO, text.bytes, text.length);
}

namespace {

// A line and its end, in one write where the stream takes it (and the line
// is short, as all of the program's are).
void write_line(int fd, const String& line) {
    char whole[kLineMax + 1];
    if (line.length > kLineMax) {
        write_whole(fd, line.bytes, line.length);
        write_whole(fd, "\n", 1);
        return;
    }
    memcpy(whole, line.bytes, line.length);
    whole[line.length] = '\n';
    write_whole(fd, whole, line.length + 1u);
}

}  // namespace

void plat_print_line(const String& line) {
    write_line(STDOUT_FILENO, line);
}

void plat_print_error_line(const String& line) {
    write_line(STDERR_FILENO, line);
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
