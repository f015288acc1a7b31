// Which entries of a folder have a name that equals a DOS name without
// regard to case. Only a listing of the whole folder can tell, and a listing
// costs as much as the folder is large. So while the run holds its folder's
// lock (folder_lock.cpp), the folder is listed once, the first time a name in
// it is looked up, and the names the run itself gives entries there (its
// creates and renames) are added to that listing; outside the lock each look
// lists the folder anew. Another writer's entry of another case made after
// that listing is not seen; it could have been made a moment after any
// listing as well.
//
// What comes out is only a list of candidates: the caller checks each one
// against the folder itself (host_entry.cpp), so that an entry gone since the
// listing is not counted.
#pragma once

#include <stddef.h>

// At most this many spellings are told apart; more are ambiguous all the same.
const int kMostSpellings = 8;

struct Spellings {
    int count;  // how many entries matched (may exceed kMostSpellings)
    char names[kMostSpellings][256];
};

// The entries of the folder open as folder whose names equal wanted without
// regard to case; false (none given) when the folder cannot be read.
bool entries_like(int folder, const char* wanted, Spellings& spellings);

// From the lock on, the run's folder is listed once; after it, at each look.
void folder_listing_kept(bool kept);

// The run gave an entry of the folder open as folder this name.
void folder_listing_added(int folder, const char* name);
