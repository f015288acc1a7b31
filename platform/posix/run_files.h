// The files of this run, held from the moment it has them: each file it
// created (the working copy), from its create until it deletes it, and the
// original it copies (the file it last opened for reading without having
// made it), from that open on. Each is kept open by a descriptor of the
// run's own (at 5 or above), so that
//  - its inode cannot be freed meanwhile, and its number cannot become
//    another file's: a file that takes its name afterwards is told apart by
//    device and inode alone (file_identity.h);
//  - what the new QBASIC.EXE carries is read from the original held and
//    given to the copy held, never to or from whatever has their names by
//    then.
// A name means the file held from then on: whoever may write the folder can
// put another file, or a link, in its place between two calls, and none of
// the run's calls may then reach the other file. Every check here is made on
// what a look-up found (host_entry.h), never on the name again. The records
// are by the host path the run knows each file under.
#pragma once

class HostEntry;

// A file this run created, open as fd at path, is held from now on: 0, or
// the errno of a hold that failed (then it is not the run's, and the caller
// takes it away).
int run_file_created(const char* path, int fd);

// A file the run did not make, found as entry, was opened for reading as
// fd: the original it copies, held from now on (the last such open counts).
// 0, or the errno of a hold that failed (then no original is known).
int run_file_source_opened(const HostEntry& entry, int fd);

// Whether path is the name of a file this run created.
bool run_file_is_created(const char* path);

// A create of path was asked for, whether or not it went through: a file of
// that name is the run's to delete at once, never an earlier run's backup.
void run_file_create_asked(const char* path);
bool run_file_create_was_asked(const char* path);

// 0 when the entry found at path is the file that the run created under that
// name, or when the run created none of that name; ENOENT otherwise (the
// run's file is no longer there).
int run_file_check(const HostEntry& entry);

// A rename went through: the file now has the new name.
void run_file_renamed(const char* from, const char* to);

// A name the run created was deleted: its file is let go.
void run_file_forget(const char* path);

// Whether path is the name the copied original was found under.
bool run_file_is_source_name(const char* path);

// Whether the entry found is the copied original, unchanged since it was
// opened: the file held, of the same size, modification and change times.
// Only a file still under the name it was found under counts.
bool run_file_source_unchanged(const HostEntry& entry);

// Whether the entry found is the copied original itself, under whatever
// name: a rename moves it without changing it, but stamps its change time.
bool run_file_is_source(const HostEntry& entry);

// The run removed a name of a file that the descriptor (O_PATH) still holds:
// when it was a hard link of the copied original, the original's change time
// moved by the run's own hand.
void run_file_link_removed(int fd);

// The descriptor that holds the copied original, or -1 when none is known.
int run_file_source_descriptor();

// The descriptor that holds the file the run created under path, or -1.
int run_file_descriptor(const char* path);
