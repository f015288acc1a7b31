// How a rename spells a new name that nothing has, on either host: names
// keep their spelling on a disk that keeps case. A name takes the spelling
// of the entry that last left it (so that a later rename to that name, the
// patched copy to QBASIC.EXE or the backup back, spells it the same way), or
// else the case of the renamed entry, letter by letter (qbasic.exe becomes
// qbasic.bak).
#pragma once

// The new name to_name (a DOS name, changed in place) as this rename of the
// entry found as from_path spells it.
void spell_new_name(const char* from_path, char* to_name);

// A rename of the DOS name from_name, found as from_path, went through: its
// spelling is the one that name takes next.
void note_name_vacated(const char* from_name, const char* from_path);
