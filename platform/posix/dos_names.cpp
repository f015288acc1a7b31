/*
 * Turns a DOS name into a host path and supplies the name comparisons this needs. The resolver
 * builds the path from left to right in the caller's buffer: each component is looked up in the
 * folder that the part before it has already settled, so its case is corrected before anything
 * below it is sought. Failures come back as errno values or kAmbiguousName.
 */
#include "platform/posix/dos_names.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "core/string.h"

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// How many entries of folder equal wanted without regard to case (with
// directories_only, only entries that are, or lead to, directories count),
// and the spelling of the last one seen. -1 when the folder cannot be read.
int count_entries(const char* folder, const char* wanted, bool directories_only, char* found, size_t size) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return -1;
    int count = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (!equal_ignoring_case(entry->d_name, wanted)) continue;
        if (directories_only) {
            struct stat st;
            if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
        }
        ++count;
        if (strlen(entry->d_name) < size) strcpy(found, entry->d_name);
    }
    closedir(dir);
    return count;
}

}  // namespace

bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    }
    // The loop stops at the end of the shorter name, so only two names that end together are
    // equal: AB against ABC compares NUL with C.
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
            // A mismatch lets the latest "*" take one more character and tries again behind it.
            // With *.BAS and a.b.bas, the try at .b.bas fails after ".b", the one at b.bas fails
            // at once, and .bas then matches to the end.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // What is left of the pattern must be empty: A? does not match A, while A* does.
    return *pattern == '\0';
}

int resolve_dos_name(const char* name, char* path, size_t size) {
    size_t used = 0;
    const char* p = name;
    if (is_separator(*p)) {
        if (size < 2) return ENAMETOOLONG;
        path[used++] = '/';
        while (is_separator(*p)) ++p;
    }
    path[used] = '\0';
    // A name of separators alone is the root; an empty one names nothing.
    if (*p == '\0') return used > 0 ? 0 : ENOENT;

    while (*p != '\0') {
        const char* end = p;
        while (*end != '\0' && !is_separator(*end)) ++end;
        size_t length = static_cast<size_t>(end - p);
        const char* next = end;
        while (is_separator(*next)) ++next;
        bool last = *next == '\0';

        char component[256];
        if (length >= sizeof component) return ENAMETOOLONG;
        memcpy(component, p, length);
        component[length] = '\0';

        // The length resolved so far, taken before a slash is added, gives the folder to list. For
        // /usr/bin it is 1 at usr (folder /) and 4 at bin (folder /usr); 0 means the current
        // folder.
        size_t start = used;
        bool needs_slash = used > 0 && path[used - 1] != '/';
        if (used + needs_slash + length + 1 > size) return ENAMETOOLONG;
        if (needs_slash) path[used++] = '/';
        memcpy(path + used, component, length + 1);

        bool dot = strcmp(component, ".") == 0 || strcmp(component, "..") == 0;
        struct stat st;
        bool exact = last ? lstat(path, &st) == 0 : (stat(path, &st) == 0 && S_ISDIR(st.st_mode));
        if (dot) {
            if (!last && !exact) return ENOTDIR;
        } else {
            char folder[4096];
            if (start == 0) {
                strcpy(folder, ".");
            } else {
                if (start >= sizeof folder) return ENAMETOOLONG;
                memcpy(folder, path, start);
                folder[start] = '\0';
            }
            // Even an exact spelling is looked up: a second entry that differs
            // only in case makes the name ambiguous. A folder that cannot be
            // read (mode 0300) still finds its exact spelling.
            char found[256] = "";
            // With 0 or -1 the component stays as written, but one with more behind it must then
            // exist as a folder in exactly that spelling.
            int count = count_entries(folder, component, !last, found, sizeof found);
            if (count > 1) return kAmbiguousName;
            if (count == 1) {
                memcpy(path + used, found, length + 1);  // same length: only the case differs
            } else if (!last && !exact) {
                return ENOTDIR;
            }
        }
        used += length;
        path[used] = '\0';
        p = next;
    }
    return 0;
}

const char* last_component(const char* name) {
    const char* last = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (is_separator(*p)) last = p + 1;
    }
    return last;
}

// Only "/" splits here, since a host name may itself contain a backslash. The last part points
// into path, so it lives no longer than path does.
void split_host_path(const char* path, char* folder, size_t size, const char** last) {
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) {
        *last = path;
        strncpy(folder, ".", size);
        return;
    }
    *last = slash + 1;
    // The slash of a root entry is kept: /x gives the folder /, not an empty name.
    size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (length >= size) length = size - 1;
    memcpy(folder, path, length);
    folder[length] = '\0';
}
