// Find-first (AH=4Eh) on a Linux disk: which entries a search returns, the
// walk of a folder for a pattern, and the record it leaves in the disk
// transfer area (dos_state.h). "?" and "*" match in the last component of a
// name as a glob would ("*" also matches dots), ignoring case.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

// Whether a search with these attributes returns the entry: a file always (it
// is never hidden or system here), a directory only when asked for.
bool search_matches(const struct stat& st, uint16_t attributes);

// The find record of the entry, laid out as DOS writes it into the disk
// transfer area (none when no area is set).
void fill_find_record(const char* entry_name, const struct stat& st, uint8_t attributes);

// The first entry of the folder named name in the folder open as in (a link
// to a folder is that folder) that matches the pattern and the attributes,
// into the find record: 0, ENOENT when none does, or the errno of the folder.
int find_in_folder(int in, const char* name, const char* pattern, uint16_t attributes);
