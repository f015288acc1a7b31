// The files of this run, by the host path it knows them under: each file it
// created (the working copy) and the file it last opened for reading without
// having made it (the original the copy comes from). A name means that file
// from then on: whoever may write the folder can put another file, or a link,
// in its place between two calls, and none of the run's calls may then reach
// the other file. Every check here is made on what a look-up found
// (host_entry.h), the entry it opened and what statx said of it, never on the
// name again.
#pragma once

#include <sys/stat.h>

class HostEntry;

// A file this run created, open as fd at path: 0, or the errno of a look at
// it that failed (then it is not the run's, and the caller takes it away).
int run_file_created(const char* path, int fd);

// A file the run did not make was opened for reading: the original it
// copies, as found (the last such open counts).
void run_file_source_opened(const HostEntry& entry);

// Whether path is the name of a file this run created.
bool run_file_is_created(const char* path);

// A create of path was asked for, whether or not it went through: a file of
// that name is the run's to delete at once, never an earlier run's backup.
void run_file_create_asked(const char* path);
bool run_file_create_was_asked(const char* path);

// 0 when the entry found at path is the file that the run created under that
// name (the same device, inode and birth time, where the file system keeps
// one), or when the run created none of that name; ENOENT otherwise (the
// run's file is no longer there).
int run_file_check(const HostEntry& entry);

// A rename went through: the file now has the new name.
void run_file_renamed(const char* from, const char* to);

// Forgets a name that was deleted.
void run_file_forget(const char* path);

// Whether path is the name the copied original was found under.
bool run_file_is_source(const char* path);

// Whether the entry found is the copied original, unchanged since it was
// opened: device, inode, size, modification and change times. Only a file
// still under the name it was found under counts.
bool run_file_source_unchanged(const HostEntry& entry);

// Whether the entry found is the copied original itself (device, inode,
// birth time), under whatever name: a rename moves it without changing it,
// but stamps its change time.
bool run_file_is_the_source(const HostEntry& entry);

// The run removed a name of a file that the descriptor (O_PATH) still holds:
// when it was a hard link of the copied original, the original's change time
// moved by the run's own hand.
void run_file_link_removed(int fd);
