// Find-first (AH=4Eh) on a Windows disk: which entries a search returns, the
// walk of a folder for a pattern, and the record it leaves in the disk
// transfer area (platform/host/dos_state.h). "?" and "*" match in the last
// component of a name as a glob would ("*" also matches dots), ignoring
// case as DOS does.
#pragma once

#include <stdint.h>
#include <windows.h>

// Whether a search with these attributes returns an entry of these Windows
// attributes, by DOS's rule: a hidden or system entry, or a directory, only
// when the search asks for it.
bool search_matches(DWORD attributes, uint16_t search);

// The find record of the entry, laid out as DOS writes it into the disk
// transfer area (none when no area is set): its time is the last write's,
// in local time.
void fill_find_record(const char* entry_name, DWORD attributes, const LARGE_INTEGER& written, uint64_t size);

// The first entry of the folder open as folder that matches the pattern and
// the attributes, into the find record: 0, ERROR_FILE_NOT_FOUND when none
// does, or the error of the listing.
DWORD find_in_folder(HANDLE folder, const char* pattern, uint16_t search);
