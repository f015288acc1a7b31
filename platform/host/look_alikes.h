// Which entry of a folder a DOS name stands for, said once for both hosts:
// the one entry whose name equals it without regard to case (dos_names.h),
// spelled as the folder spells it. Where two or more match (QBASIC.EXE
// beside qbasic.exe, which a folder that keeps case may hold), the name is
// ambiguous and no entry is picked, and the services refuse it as access
// denied. A name that matches nothing stays as given, so that a new file
// takes the name as written. Each host's name_lookup.h finds the entries.
#pragma once

// Of the entries a folder has under the spellings of one name, this many are
// told apart; more are ambiguous all the same.
const int kMostSpellings = 8;

// The entries found under the spellings of one name.
struct Spellings {
    int count = 0;  // how many entries matched (may exceed kMostSpellings)
    char names[kMostSpellings][256];
};

// One more entry matched: its name is kept while there is room.
void note_spelling(Spellings& spellings, const char* name);

// Whether that very spelling is among the entries kept.
bool is_listed(const Spellings& spellings, const char* name);

// What the entries found make of the name.
enum class LookAlikes { kNone, kOne, kAmbiguous };
LookAlikes look_alikes(const Spellings& entries);
