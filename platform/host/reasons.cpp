#include "platform/host/reasons.h"

#include <string.h>

#include <initializer_list>

namespace {

// Longer names are kept cut: a reason line says which file, and the run's
// own are short.
const size_t kNameRoom = 4096;

struct Noted {
    bool noted = false;
    char name[kNameRoom] = "";
    long err = 0;
    Reason why = Reason::kSystem;
};
Noted noted;

const char* text_of(long err, Reason why) {
    switch (why) {
        case Reason::kLink: return "a symbolic link, which is never followed";
        case Reason::kNotAFile: return "not a regular file";
        case Reason::kNotTheRunsOwn: return "no longer the file the run made there";
        case Reason::kSystem: break;
    }
    return system_words(err);
}

void say(const char* name, const char* text) {
    char line[kNameRoom + 160];
    size_t used = 0;
    for (const char* part : {"brennick: ", name, ": ", text}) {
        const size_t length = strnlen(part, sizeof line - used - 1);
        memcpy(line + used, part, length);
        used += length;
    }
    write_error_line(line, used);
}

}  // namespace

void note_reason(const char* name, long err, Reason why) {
    if (noted.noted || strlen(name) >= sizeof noted.name) return;
    noted.noted = true;
    strcpy(noted.name, name);
    noted.err = err;
    noted.why = why;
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
