#include "platform/host/dos_names.h"

#include <string.h>

#include "core/string.h"

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    }
    return *a == *b;
}

bool has_wildcards(const char* name) {
    return strpbrk(name, "?*") != nullptr;
}

bool wildcard_match(const char* pattern, const char* name) {
    // Iterative glob with one back-track point: the latest "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && ascii_upper(*pattern) == ascii_upper(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

const char* last_component(const char* name) {
    const char* last = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (is_separator(*p)) last = p + 1;
    }
    return last;
}
