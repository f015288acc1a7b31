// Deleting and renaming files by DOS name on the host, shared by the DOS
// delete service and the platform's own delete and rename. Each returns 0 or
// an errno value (host_errors.h turns it into DOS terms). Each looks its
// names up once (host_entry.h); what only a name can do (unlink, rename) is
// done by the folder and the entry's name found, and a rename of one of the
// run's own files, or of the copied original, is checked afterwards.
#pragma once

#include "platform/posix/file_identity.h"

class HostEntry;

// Removes a regular file. A read-only one is refused (EACCES), a directory
// too (EISDIR); anything else that is not a file counts as missing (ENOENT).
// A link to a file is removed as a link. The folder is committed afterwards,
// as far as it can be.
int host_delete(const char* name);

// Gives a regular file a new name, never replacing an entry of that name
// (EEXIST), whatever its case. Both folders are committed afterwards, as far
// as they can be. The run's working copy, and the copied original, must be
// what the new name holds afterwards: another file that took the old name at
// the last moment goes back, and the rename fails (ENOENT).
int host_rename(const char* from, const char* to);

// A rename whose new name is taken by replaced, a file whose delete waits
// for it (put_off_delete.h): that file is replaced in the same step, so that
// it goes only when the rename goes through. A file of that name that is not
// it is not replaced (EEXIST). When replaced is the renamed file itself under
// a second name (QBASIC.BAK a hard link of QBASIC.EXE), that name goes first:
// a rename of a file onto another name of its own does nothing.
int host_rename_over(const char* from, const char* to, const FileIdentity& replaced);

// Whether the entry is a regular file that a delete would take and that can
// be removed: a folder the runner may change, on a disk that may be written,
// and neither the file nor the folder immutable or append-only.
bool host_removable_file(const HostEntry& entry);
