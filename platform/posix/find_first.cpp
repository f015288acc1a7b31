// What is in a folder, as DOS asks: find-first (AH=4Eh) with the record it
// leaves in the disk transfer area, and the attributes of a name (AX=4300h).
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/dos_error.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/dos_state.h"
#include "platform/posix/host_files.h"
#include "platform/posix/run_files.h"
#include "platform/services.h"

namespace {

uint16_t dos_date(const struct tm& t) {
    if (t.tm_year < 80) return (1 << 5) | 1;  // before 1980: DOS has no earlier date
    return static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t dos_time(const struct tm& t) {
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// The find record, laid out as DOS writes it into the disk transfer area.
void fill_find_record(const char* entry_name, const struct stat& st, uint8_t attributes) {
    FindRecord* record = dos_dta();
    if (record == nullptr) return;
    memset(record, 0, sizeof *record);
    record->attributes = attributes;
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    record->time = dos_time(t);
    record->date = dos_date(t);
    record->size = st.st_size > INT32_MAX ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    for (int i = 0; i < 12 && entry_name[i] != '\0'; ++i) record->name[i] = ascii_upper(entry_name[i]);
}

// The DOS attributes of an entry that stat describes.
uint8_t attributes_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    if (!S_ISREG(st.st_mode)) return kAttrDevice;  // a FIFO, socket or device node
    return kAttrArchive | (read_only(st) ? kAttrReadOnly : 0);
}

// Whether a search with these attributes returns the entry: a file always (it
// is never hidden or system here), a directory only when asked for.
bool search_matches(const struct stat& st, uint16_t attributes) {
    if (attributes == kAttrVolume) return false;  // the label alone: a host folder has none
    if (S_ISREG(st.st_mode)) return true;
    return S_ISDIR(st.st_mode) && (attributes & kAttrDirectory);
}

DosCode find_in_folder(const char* folder_path, const char* pattern, uint16_t attributes) {
    int dir_fd = open(folder_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail(errno == ENOENT ? ENOTDIR : errno);
    DIR* dir = fdopendir(dir_fd);
    if (dir == nullptr) {
        close(dir_fd);
        return fail(errno);
    }
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (!wildcard_match(pattern, entry->d_name)) continue;
        struct stat st;
        if (fstatat(dir_fd, entry->d_name, &st, 0) != 0 || !search_matches(st, attributes)) continue;
        fill_find_record(entry->d_name, st, attributes_of(st));
        found = true;
        break;
    }
    closedir(dir);
    return found ? 0 : fail(ENOENT);
}

}  // namespace

DosCode svc_get_attributes(const char* name, uint16_t& attributes) {
    const RunningFunction running(DosFunction::GetAttributes);
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    struct stat st;
    if (lstat(path, &st) != 0) return fail(errno);
    if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) {
        attributes = kAttrArchive;  // a dangling link: a name in the folder, but no file
        return 0;
    }
    attributes = attributes_of(st);
    return 0;
}

// Only the read-only bit means something here: set, it takes every write bit
// away; clear, it gives the owner's back. Hidden, system and archive have no
// host meaning. Only a regular file is changed, never through a link.
DosCode svc_set_attributes(const char* name, uint16_t attributes) {
    const RunningFunction running(DosFunction::SetAttributes);
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    struct stat st;
    if (lstat(path, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(EACCES);
    if (int err = run_file_check(path, -1)) return fail(err);  // the run's own file, or none
    const mode_t mode = st.st_mode & 07777;
    const mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
    if (wanted != mode && fchmodat(AT_FDCWD, path, wanted, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    return 0;
}

DosCode svc_find_first(const char* name, uint16_t attributes) {
    const char* last = last_component(name);
    if (has_wildcards(last)) {
        char folder_name[PATH_MAX];
        size_t length = static_cast<size_t>(last - name);
        if (length >= sizeof folder_name) return fail(ENAMETOOLONG);
        memcpy(folder_name, name, length);
        folder_name[length] = '\0';
        if (length == 0) strcpy(folder_name, ".");
        char folder_path[PATH_MAX];
        if (int err = resolve_dos_name(folder_name, folder_path, sizeof folder_path)) return fail(err);
        struct stat st;
        if (stat(folder_path, &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        return find_in_folder(folder_path, last, attributes);
    }

    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) {
        // An ambiguous name is there, only not one file: "not found" would
        // tell the user something that is not so.
        if (err != kAmbiguousName) return fail(err);
        struct stat none = {};
        none.st_mode = S_IFREG | S_IWUSR;
        fill_find_record(last, none, kAttrArchive);
        return 0;
    }
    struct stat st;
    if (stat(path, &st) != 0) return fail(errno);
    if (!search_matches(st, attributes)) return fail(ENOENT);
    fill_find_record(last_component(path), st, attributes_of(st));
    return 0;
}
