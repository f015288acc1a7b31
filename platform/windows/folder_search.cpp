#include "platform/windows/folder_search.h"

#include <string.h>

#include "core/string.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_state.h"
#include "platform/services.h"
#include "platform/windows/host_attributes.h"
#include "platform/windows/wide_names.h"

namespace {

alignas(8) unsigned char listing[64 * 1024];

}  // namespace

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
    FILE_INFO_BY_HANDLE_CLASS part = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, part, listing, sizeof listing)) {
        part = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing + at);
            char name[kWideRoom];
            if (dos_of_wide(entry->FileName, entry->FileNameLength / sizeof(wchar_t), name) && strcmp(name, ".") != 0 &&
                strcmp(name, "..") != 0 && wildcard_match(pattern, name) &&
                search_matches(entry->FileAttributes, search)) {
                fill_find_record(name, entry->FileAttributes, entry->LastWriteTime,
                                 static_cast<uint64_t>(entry->EndOfFile.QuadPart));
                return 0;
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    const DWORD err = GetLastError();
    return err == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : err;
}
