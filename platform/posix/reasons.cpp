// The host's part of the reasons (platform/host/reasons.h): strerror's
// words, the look-up's own code for an ambiguous name, the line on standard
// error, and an open handle's file as /proc names it.
#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/reasons.h"
#include "platform/posix/descriptors.h"

const char* system_words(long err) {
    // The look-up's own answer for a name that could be two entries.
    if (err == ENOTUNIQ) return "more than one entry of the folder has that name";
    return strerror(static_cast<int>(err));
}

void write_error_line(const char* text, size_t length) {
    char line[PATH_MAX + 161];
    if (length >= sizeof line) length = sizeof line - 1;
    memcpy(line, text, length);
    line[length] = '\n';
    write_whole(STDERR_FILENO, line, length + 1);
}

void note_reason_of_handle(uint16_t handle, long err) {
    char link[32], path[PATH_MAX], here[PATH_MAX];
    proc_path(handle, link);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = '\0';
    const char* name = path;
    if (getcwd(here, sizeof here) != nullptr) {
        const size_t folder = strlen(here);
        if (strncmp(path, here, folder) == 0 && path[folder] == '/') name = path + folder + 1;
    }
    note_reason(name, err);
}
