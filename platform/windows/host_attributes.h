// The DOS attributes of what is on a Windows disk, said once. Windows keeps
// DOS's own four bits, at DOS's own values: read-only, hidden, system and
// archive. A directory is a directory; a reparse point of any kind (a
// symbolic link, a junction, a mount point) is never followed, and counts
// as what its own entry says (a file or a directory). Read-only holds
// whoever runs the program, an administrator included: opening such a file
// for writing, creating over it and deleting it are refused with code 5.
// Hidden and system files are DOS's too: a delete does not find them, and a
// create does not replace them.
#pragma once

#include <stdint.h>
#include <windows.h>

const DWORD kDosAttributeBits =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

inline bool read_only(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
inline bool hidden_or_system(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}
inline bool is_reparse_point(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The DOS attributes of an entry: a directory, or a file with its four bits.
uint8_t attributes_of(DWORD attributes);

// The Windows attributes a file of these gets for new DOS attributes: the
// four bits replaced, every other kept (never 0, which Windows reads as "no
// change").
DWORD attributes_for(DWORD attributes, uint16_t dos_attributes);
