#include "platform/posix/folder_search.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/dos_names.h"
#include "platform/host/dos_state.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/folder_walk.h"
#include "platform/posix/host_attributes.h"
#include "platform/services.h"

namespace {

uint16_t dos_date(const struct tm& t) {
    if (t.tm_year < 80) return (1 << 5) | 1;  // before 1980: DOS has no earlier date
    // 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 0x586F.
    return static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t dos_time(const struct tm& t) {
    // Seconds are kept in steps of two: 13:45:31 gives 0x6DAF, which reads back as 13:45:30.
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

}  // namespace

bool search_matches(const struct stat& st, uint16_t attributes) {
    if (attributes == kAttrVolume) return false;  // the label alone: a host folder has none
    if (S_ISREG(st.st_mode)) return true;
    return S_ISDIR(st.st_mode) && (attributes & kAttrDirectory);
}

void fill_find_record(const char* entry_name, const struct stat& st, uint8_t attributes) {
    FindRecord* record = dos_state().dta;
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

int find_in_folder(int in, const char* name, const char* pattern, uint16_t attributes) {
    bool found = false;
    const int err = walk_folder(in, name, [&](int folder, const char* entry_name) {
        struct stat st;
        if (!wildcard_match(pattern, entry_name) || fstatat(folder, entry_name, &st, 0) != 0 ||
            !search_matches(st, attributes)) {
            return true;
        }
        fill_find_record(entry_name, st, attributes_of(st));
        found = true;
        return false;
    });
    if (err != 0) return err == ENOENT ? ENOTDIR : err;
    return found ? 0 : ENOENT;
}
