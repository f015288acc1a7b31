// Which entry of a Windows folder a DOS name stands for, by the rule both
// hosts keep (platform/host/look_alikes.h). A Windows folder usually
// ignores case in Unicode's way; one that Windows or WSL was told to keep
// case, and a Linux folder under wine, may hold QBASIC.EXE beside
// qbasic.exe. So the folder's own listing (by its handle, one pass through
// FileIdBothDirectoryInfo) is what tells, with DOS's ASCII rule: never a
// spelling the file system picked by itself. A name that matches nothing
// stays as given, so that a new file takes the name as written. A folder
// that cannot be listed (traverse without list) finds the name as Windows
// finds it.
#pragma once

#include <windows.h>

#include "platform/windows/wide_names.h"

// The entry that wanted (DOS bytes, one component) stands for in the
// folder open as folder: 0, with the entry's name as the folder spells it
// in spelled (UTF-16) and dos_spelled (DOS bytes), or wanted itself in both
// when no entry matches; kErrorAmbiguousName when more than one does; or
// the error of a listing that failed otherwise. absent: the listing holds
// no such entry, whatever an open of that spelling may find (Windows folds
// more than ASCII's letters).
DWORD spelling_in_folder(HANDLE folder, const char* wanted, wchar_t (&spelled)[kWideRoom],
                         char (&dos_spelled)[kWideRoom], bool& absent);
