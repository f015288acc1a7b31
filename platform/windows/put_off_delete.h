// The put-off delete of a file that the run did not make: the backup of an
// earlier run, which the main flow deletes before it renames QBASIC.EXE onto
// that name. plat_delete does not remove such a file at once: it waits,
// held by a handle of its own (one that only looks), for the rename onto its name,
// which replaces it in the same step, so that a rename that fails leaves it
// where it was; only the file held is replaced, never another that took its
// name meanwhile. Any other delete or rename, the folder's unlock and the
// end of the program delete it first (put_off_delete_done), and then no one
// is told whether it went.
#pragma once

// A delete of name, put off when it may wait for a rename onto it (a regular
// file of the folder that the run neither made nor asked to make, and one
// that could be removed): true when it now waits. A delete that waited
// already is done first.
bool put_off_delete(const char* name);

// The rename from to, which replaces the file whose delete waits when to is
// its name (0 or the error of the rename, as host_rename gives it); false,
// and nothing done, when no delete waits for a rename onto to (that delete
// is then done first). The wait is over either way.
bool rename_over_put_off(const char* from, const char* to, unsigned long& err);

// No rename came: the delete that waits is done now.
void put_off_delete_done();
