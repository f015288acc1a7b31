// DOS names as text, on either host: what separates their components,
// their last component, and the ASCII case folding by which DOS compares
// them (a to z as A to Z, nothing else). Which entry of a folder a name
// stands for is look_alikes.h's rule, found by each host's name_lookup.h.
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
