// A folder's entries, one by one: the one walk of a folder that the
// look-up's listing and find-first share, by the folder's handle
// (FileIdBothDirectoryInfo, from its start).
#pragma once

#include <stddef.h>
#include <string.h>
#include <windows.h>

#include "platform/windows/wide_names.h"

// The one room a listing is read into, a part at a time: a walk is never
// made from inside another.
inline unsigned char* folder_listing_room(size_t& size) {
    alignas(8) static unsigned char room[64 * 1024];
    size = sizeof room;
    return room;
}

// Hands each entry but "." and "..", whose name is a DOS name, to
// visit(name, entry), name its DOS bytes, until visit says stop (false): 0
// when the walk reached the folder's end or visit stopped it, else the
// error of the listing.
template <typename Visit>
DWORD walk_folder(HANDLE folder, Visit visit) {
    size_t size = 0;
    unsigned char* const listing = folder_listing_room(size);
    FILE_INFO_BY_HANDLE_CLASS part = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, part, listing, static_cast<DWORD>(size))) {
        part = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing + at);
            char name[kWideRoom];
            if (dos_of_wide(entry->FileName, entry->FileNameLength / sizeof(wchar_t), name) && strcmp(name, ".") != 0 &&
                strcmp(name, "..") != 0 && !visit(static_cast<const char*>(name), *entry)) {
                return 0;
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    const DWORD err = GetLastError();
    return err == ERROR_NO_MORE_FILES ? 0 : err;
}
