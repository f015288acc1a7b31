#include "platform/windows/name_lookup.h"

#include <string.h>

#include "platform/host/dos_names.h"
#include "platform/host/look_alikes.h"
#include "platform/windows/folder_walk.h"
#include "platform/windows/host_errors.h"

DWORD spelling_in_folder(HANDLE folder, const char* wanted, wchar_t (&spelled)[kWideRoom],
                         char (&dos_spelled)[kWideRoom], bool& absent) {
    absent = false;
    if (strlen(wanted) >= kWideRoom || !wide_of_dos(wanted, spelled)) return ERROR_INVALID_NAME;
    strcpy(dos_spelled, wanted);
    Spellings entries;
    const DWORD err = walk_folder(folder, [&](const char* name, const FILE_ID_BOTH_DIR_INFO&) {
        if (equal_ignoring_case(name, wanted)) note_spelling(entries, name);
        return true;
    });
    if (err == ERROR_ACCESS_DENIED) return 0;  // no listing: the name as Windows finds it
    if (err != 0) return err;
    switch (look_alikes(entries)) {
        case LookAlikes::kAmbiguous: return kErrorAmbiguousName;
        case LookAlikes::kNone: absent = true; return 0;
        case LookAlikes::kOne: break;
    }
    strcpy(dos_spelled, entries.names[0]);
    return wide_of_dos(dos_spelled, spelled) ? 0 : ERROR_INVALID_NAME;
}
