// Which entry of a host folder a DOS name stands for. DOS names ignore case
// (ASCII letters only, dos_names.h); a Linux folder usually does not, and
// some file systems do (exFAT, vfat, a case-folding ext4 folder).
//
// The rule is both hosts' (look_alikes.h): a name stands for the one entry
// of the folder whose name equals it without regard to case, spelled as the
// folder spells it; two or more make it ambiguous. On a file system that ignores
// case the folder holds one entry for every spelling; it is found under the
// spelling the folder lists, whatever spelling was asked for (a FUSE file
// system may give each spelling looked up an inode number of its own, so
// inode numbers alone cannot tell).
//
// How the entries are found costs what the folder makes it cost, never more
// than a fixed amount: a small folder is listed; in a large one, each of the
// name's spellings (two to the number of its letters: 512 for QBASIC.EXE) is
// asked for, which costs the same whatever else the folder holds. While the
// run holds its folder's lock (folder_lock.cpp), a listing made is kept and
// the names the run itself gives entries there are added to it; outside the
// lock each look is made afresh. Another writer's entry made after a kept
// listing is not seen; it could have been made a moment after any look as
// well.
#pragma once

#include <stddef.h>

#include "platform/host/look_alikes.h"

// The spelling, in the folder open as folder, of the one entry that wanted
// stands for (for a folder on the way, directory: one that is or leads to a
// directory), into spelled: 0, or ENOTUNIQ when more than one entry matches
// (an ambiguous name is refused as access denied). exact_first: an entry
// spelled as asked is taken as it is, without asking for others (a name that
// is there, once or twice, is there). A folder that cannot be read (mode
// 0300) still finds the exact spelling. absent: the folder ignores case and
// its listing holds no such entry, whatever a look of a spelling may find (a
// FUSE file system keeps what a look of another spelling found for a while
// after the entry went).
int spelling_in_folder(int folder, const char* wanted, bool directory, bool exact_first, char (&spelled)[256],
                       bool& absent);

// From the lock on, a listing of the run's folder is kept; after it, none.
void keep_listings(bool kept);

// The run gave an entry of the folder open as folder this name.
void note_entry_named(int folder, const char* name);
