// The files of this run, held from the moment it has them: each file it
// created (the working copy), from its create until it deletes it, and the
// original it copies (the file it last opened for reading without having
// made it), from that open on. Each is held by a handle of the run's own:
//  - the working copy by a handle that lets the run's own later opens (the
//    scan, the patch, a rename) share it: nobody else may open it, since it
//    was made with a DACL for its maker alone (carry.h gives it the
//    original's once it is whole);
//  - the original by a handle that only looks at it and reads its DACL,
//    which the copy is given from there, never from whatever has its name
//    by then. While it is copied, the handle it is read through (svc_open)
//    lets others only read it (FILE_SHARE_READ): nobody writes, renames or
//    deletes it until the copy has all of it. What happens to it after that
//    the run tells by its identity, size and times (run_file_source_unchanged).
// A file that takes the name of one of them is told apart by its identity
// (file_identity.h). A name means the file held from then on: every check
// here is made on what a look-up found (host_entry.h), never on the name
// again. The records are by the path the run knows each file under.
#pragma once

#include <windows.h>

class HostEntry;

// A file this run created, open as handle at path, is held from now on: 0,
// or the error of a hold that failed (then it is not the run's, and the
// caller takes it away).
DWORD run_file_created(const char* path, HANDLE handle);

// A file the run did not make, found as entry, was opened for reading: the
// original it copies, held from now on (the last such open counts). 0, or
// the error of a hold that failed (then no original is known).
DWORD run_file_source_opened(const HostEntry& entry);

// Whether path is the name of a file this run created.
bool run_file_is_created(const char* path);

// A create of path was asked for, whether or not it went through: a file of
// that name is the run's to delete at once, never an earlier run's backup.
void run_file_create_asked(const char* path);
bool run_file_create_was_asked(const char* path);

// 0 when the entry found at path is the file that the run created under that
// name, or when the run created none of that name; ERROR_FILE_NOT_FOUND
// otherwise (the run's file is no longer there).
DWORD run_file_check(const HostEntry& entry);

// A rename went through: the file now has the new name.
void run_file_renamed(const char* from, const char* to);

// A name the run created was deleted: its file is let go.
void run_file_forget(const char* path);

// Whether path is the name the copied original was found under.
bool run_file_is_source_name(const char* path);

// Whether the entry found is the copied original, unchanged since it was
// opened: the same file, of the same size, written and changed at the same
// times. Only a file still under the name it was found under counts.
bool run_file_source_unchanged(const HostEntry& entry);

// Whether the entry found is the copied original itself, under whatever
// name: a rename moves it without changing its writes, but its change time.
bool run_file_is_source(const HostEntry& entry);

// The run removed a name of a file that the entry found still stands for:
// when it was a hard link of the copied original, the original's change
// time moved by the run's own hand.
void run_file_link_removed(const HostEntry& entry);

// The handle that holds the copied original (READ_CONTROL: its DACL), or
// INVALID_HANDLE_VALUE.
HANDLE run_file_source_handle();

// The handle that holds the file the run created under path, or
// INVALID_HANDLE_VALUE.
HANDLE run_file_handle(const char* path);
