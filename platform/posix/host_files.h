// Deleting and renaming files by DOS name on the host, shared by the DOS
// delete service and the platform's own delete and rename. Each returns 0 or
// an errno value (host_errors.h turns it into DOS terms). Each looks its
// names up once (host_entry.h); what only a name can do (unlink, rename) is
// done by the folder and the entry's name found, and a rename of one of the
// run's own files, or of the copied original, is checked afterwards.
#pragma once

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

#include "platform/posix/file_identity.h"

// What a later rename may replace: a file that a delete put off (file_ops.cpp)
// found under the new name, held by a descriptor of its own (O_PATH) until
// the delete is done or dropped.
struct PutOff {
    int fd = -1;
    FileIdentity identity;
};

// Lets go of the descriptor that holds a put-off file.
void let_go(PutOff& file);

// A rename whose new name is taken by the put-off file (a backup whose
// delete waits for it): that file is replaced in the same step, so that it
// goes only when the rename goes through. A file of that name that is not
// it is not replaced (EEXIST). When the put-off file is the renamed file
// itself under a second name (QBASIC.BAK a hard link of QBASIC.EXE), that
// name goes first: a rename of a file onto another name of its own does
// nothing.
int host_rename_over(const char* from, const char* to, const PutOff& replaced);

// Whether a delete of the name may wait for a rename onto it: a regular file
// that the host would delete, not one the run made or asked to make (its
// working copy, or a leftover of that name), and not one that cannot be
// removed at all; what it is goes into file.
bool host_replaceable(const char* name, PutOff& file);

// A delete of the main flow's that waits for a rename onto its name
// (file_ops.cpp) is done now: no rename came. The folder's lock is let go
// only after it.
void host_delete_put_off();
