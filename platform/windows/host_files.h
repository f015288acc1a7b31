// Deleting and renaming files by DOS name on Windows, shared by the DOS
// delete service and the platform's own delete and rename. Each returns 0 or
// a Win32 error code (host_errors.h turns it into DOS terms). Each looks its
// names up once (host_entry.h) and acts through the very file it found,
// opened again with DELETE access: a rename is one step by that handle
// (NtSetInformationFile, its new name in the folder found for it), so no
// file that took the old name meanwhile is moved in its place.
#pragma once

#include <windows.h>

#include "platform/windows/file_identity.h"

class HostEntry;

// Removes a file. A read-only one is refused (ERROR_ACCESS_DENIED), a
// directory too; a hidden or system file is not found, as DOS does not
// find it. A reparse point that is not a directory is removed itself,
// never what it leads to. The folder is committed afterwards, as far as it
// can be.
DWORD host_delete(const char* name);

// Deletes the very file the entry found (a delete's checks made already),
// so that its name is free once this returns: the entry's own look, and the
// run's hold of the file, end with it. 0 or the Win32 error.
DWORD host_delete_found(HostEntry& entry);

// Gives a file a new name, never replacing an entry of that name
// (ERROR_ALREADY_EXISTS), whatever its case. Both folders are committed
// afterwards, as far as they can be. The copied original moves only as it
// was copied: changed since, it does not move (ERROR_FILE_NOT_FOUND).
DWORD host_rename(const char* from, const char* to);

// A rename whose new name is taken by replaced, a file whose delete waits
// for it (put_off_delete.h): that file is replaced in the same step, so that
// it goes only when the rename goes through. A file of that name that is not
// it is not replaced (ERROR_ALREADY_EXISTS). When replaced is the renamed
// file itself under a second name (QBASIC.BAK a hard link of QBASIC.EXE),
// that name goes first: a rename of a file onto another name of its own
// does nothing.
DWORD host_rename_over(const char* from, const char* to, const FileIdentity& replaced);

// Whether the entry is a file that a delete would take and that can be
// removed (the runner may delete it, and nobody holds it against that).
bool host_removable_file(const HostEntry& entry);
