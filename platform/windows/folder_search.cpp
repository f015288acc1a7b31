#include "platform/windows/folder_search.h"

#include <string.h>

#include "core/string.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_state.h"
#include "platform/services.h"
#include "platform/windows/folder_walk.h"
#include "platform/windows/host_attributes.h"
#include "platform/windows/wide_names.h"

bool search_matches(DWORD attributes, uint16_t search) {
    if (search == kAttrVolume) return false;  // the label alone: a folder has none
    const uint8_t dos = attributes_of(attributes);
    const uint8_t asked_for = kAttrHidden | kAttrSystem | kAttrDirectory;
    return (dos & asked_for & ~search) == 0;
}

void fill_find_record(const char* entry_name, DWORD attributes, const LARGE_INTEGER& written, uint64_t size) {
    FindRecord* record = dos_state().dta;
    if (record == nullptr) return;
    memset(record, 0, sizeof *record);
    record->attributes = attributes_of(attributes);
    FILETIME utc, local;
    utc.dwLowDateTime = written.LowPart;
    utc.dwHighDateTime = static_cast<DWORD>(written.HighPart);
    WORD date = (1 << 5) | 1, time = 0;  // 1 January 1980: DOS has no earlier date
    if (FileTimeToLocalFileTime(&utc, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
        record->date = date;
        record->time = time;
    } else {
        record->date = date;
    }
    record->size = size > INT32_MAX ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    for (int i = 0; i < 12 && entry_name[i] != '\0'; ++i) record->name[i] = ascii_upper(entry_name[i]);
}

DWORD find_in_folder(HANDLE folder, const char* pattern, uint16_t search) {
    bool found = false;
    const DWORD err = walk_folder(folder, [&](const char* name, const FILE_ID_BOTH_DIR_INFO& entry) {
        if (!wildcard_match(pattern, name) || !search_matches(entry.FileAttributes, search)) return true;
        fill_find_record(name, entry.FileAttributes, entry.LastWriteTime,
                         static_cast<uint64_t>(entry.EndOfFile.QuadPart));
        found = true;
        return false;
    });
    if (err != 0) return err;
    return found ? 0 : ERROR_FILE_NOT_FOUND;
}
