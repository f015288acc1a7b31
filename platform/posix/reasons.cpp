#include "platform/posix/reasons.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/posix/descriptors.h"

namespace {

struct Noted {
    bool noted = false;
    char name[PATH_MAX] = "";
    int err = 0;
    Reason why = Reason::kSystem;
};
Noted noted;

const char* text_of(int err, Reason why) {
    switch (why) {
        case Reason::kLink: return "a symbolic link, which is never followed";
        case Reason::kNotAFile: return "not a regular file";
        case Reason::kNotTheRunsOwn: return "no longer the file the run made there";
        case Reason::kSystem: break;
    }
    // The look-up's own answer for a name that could be two entries.
    if (err == ENOTUNIQ) return "more than one entry of the folder has that name";
    return strerror(err);
}

void say(const char* name, const char* text) {
    char line[PATH_MAX + 160];
    size_t used = 0;
    for (const char* part : {"brennick: ", name, ": ", text}) {
        const size_t length = strnlen(part, sizeof line - used - 1);
        memcpy(line + used, part, length);
        used += length;
    }
    line[used++] = '\n';
    write_whole(STDERR_FILENO, line, used);
}

}  // namespace

void note_reason(const char* name, int err, Reason why) {
    if (noted.noted || strlen(name) >= sizeof noted.name) return;
    noted.noted = true;
    strcpy(noted.name, name);
    noted.err = err;
    noted.why = why;
}

void note_reason_of_handle(uint16_t handle, int err) {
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

void forget_reason() {
    noted = Noted();
}

void tell_reason() {
    if (!noted.noted) return;
    say(noted.name, text_of(noted.err, noted.why));
    forget_reason();
}

void tell_patched_already(const char* name) {
    say(name, "patched already");
}
