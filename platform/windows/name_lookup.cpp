#include "platform/windows/name_lookup.h"

#include <string.h>

#include "platform/host/dos_names.h"
#include "platform/host/look_alikes.h"
#include "platform/windows/host_errors.h"

namespace {

// One listing's worth of entries at a time; the folder's end is Windows'
// ERROR_NO_MORE_FILES.
alignas(8) unsigned char listing[64 * 1024];

}  // namespace

DWORD spelling_in_folder(HANDLE folder, const char* wanted, wchar_t (&spelled)[kWideRoom],
                         char (&dos_spelled)[kWideRoom], bool& absent) {
    absent = false;
    if (strlen(wanted) >= kWideRoom || !wide_of_dos(wanted, spelled)) return ERROR_INVALID_NAME;
    strcpy(dos_spelled, wanted);
    Spellings entries;
    FILE_INFO_BY_HANDLE_CLASS part = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, part, listing, sizeof listing)) {
        part = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing + at);
            char name[kWideRoom];
            if (dos_of_wide(entry->FileName, entry->FileNameLength / sizeof(wchar_t), name) &&
                equal_ignoring_case(name, wanted)) {
                note_spelling(entries, name);
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    const DWORD err = GetLastError();
    if (err == ERROR_ACCESS_DENIED) return 0;  // no listing: the name as Windows finds it
    if (err != ERROR_NO_MORE_FILES) return err;
    switch (look_alikes(entries)) {
        case LookAlikes::kAmbiguous: return kErrorAmbiguousName;
        case LookAlikes::kNone: absent = true; return 0;
        case LookAlikes::kOne: break;
    }
    strcpy(dos_spelled, entries.names[0]);
    return wide_of_dos(dos_spelled, spelled) ? 0 : ERROR_INVALID_NAME;
}
