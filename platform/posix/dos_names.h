// DOS names on a host file system. DOS names ignore case; a Linux folder
// usually does not. A name resolves component by component to the one folder
// entry that equals it without regard to ASCII case (host_entry.h looks it
// up). A DOS name stands for at most one file: where two or more entries
// match (QBASIC.EXE beside qbasic.exe), the name is ambiguous and no entry is
// picked. A last component that matches nothing stays as given, so a new
// file takes the name as written. "\" and "/" both separate components.
#pragma once

#include <stddef.h>

// Whether a character separates the components of a DOS name: "\" or "/".
bool is_separator(char c);

// The last component of a DOS name or a host path: what follows its last
// "/" or "\" (the whole name when there is none).
const char* last_component(const char* name);

// ASCII-only comparison without regard to case.
bool equal_ignoring_case(const char* a, const char* b);

// Matches a name against a pattern without regard to case: "?" is any one
// character and "*" any run of characters, dots included.
bool wildcard_match(const char* pattern, const char* name);
bool has_wildcards(const char* name);
