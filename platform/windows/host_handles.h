// The Windows handles the run holds, and the calls on them that the rooms
// share: an entry opened by its folder and its name (as openat opens one on
// Linux: NtCreateFile relative to a folder handle, never a path looked up
// again, and no DOS device name such as CON read into it), a rename and a
// delete through the handle, a commit, a whole write, and the standard
// streams. Every Win32 call here is a wide one.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <windows.h>

// Others may do anything while the run only looks.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens name (one component) in the folder open as folder, for synchronous
// I/O, never following a reparse point there (FILE_OPEN_REPARSE_POINT: a
// symbolic link or a junction is found, never what it leads to): 0 and the
// handle, or the Win32 error. disposition as NtCreateFile's (FILE_OPEN,
// FILE_CREATE), options added to those; attributes and security for a file
// made.
struct OpenIn {
    ACCESS_MASK access;
    DWORD share = kShareAll;
    DWORD disposition = 1;  // FILE_OPEN
    DWORD options = 0;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    PSECURITY_DESCRIPTOR security = nullptr;
};
DWORD open_in_folder(HANDLE folder, const wchar_t* name, const OpenIn& how, HANDLE& handle);

// A folder of that name (a Win32 path: relative to the current folder, or
// whole), for listing and for opening its entries: 0 or the Win32 error
// (ERROR_PATH_NOT_FOUND for anything there that is not a folder).
DWORD open_folder(const wchar_t* path, HANDLE& folder);

// Gives the file open as file (with DELETE access) the name to_name in the
// folder open as to_folder, in one step: never replacing what has that name
// (ERROR_ALREADY_EXISTS) unless replace. 0 or the Win32 error.
DWORD rename_open_file(HANDLE file, HANDLE to_folder, const wchar_t* to_name, bool replace);

// Deletes the file open as file (with DELETE access): its name goes when
// its last handle closes. 0 or the Win32 error.
DWORD delete_open_file(HANDLE file);

// Commits what was written through the handle: 0, or the error of a commit
// that failed (a device that has nothing to commit has not failed).
DWORD commit(HANDLE file);

// Commits the folder's entries as far as it can be (a folder opened for
// writing): the step before it happened either way.
void commit_folder(HANDLE folder);

// Writes all of data: what an output that is closed or gone does not take
// is lost, and the program goes on.
void write_whole(HANDLE handle, const void* data, size_t count);

// The host's standard stream of a DOS handle 0, 1 or 2 (as GetStdHandle
// has it; INVALID_HANDLE_VALUE for any other number).
HANDLE standard_stream(uint16_t handle);

// Whether the handle is a console's (input or screen buffer).
bool is_console(HANDLE handle);
