// What a new QBASIC.EXE carries over from the original it was copied from,
// beyond the DOS attributes that the main flow carries itself: its DACL,
// which says who may read, run and change it. The copy is made private (a
// DACL for its maker alone) and gets the original's once its last byte is
// written, before it takes the original's name, so that nobody else may
// open it while it is still being written. The DACL is carried where the
// runner may read it, and never widened: the copy grants what the
// original granted (its inherited entries written out as its own), no
// more. Left as they are: the owner (the runner owns what the runner
// makes; giving it away takes a privilege), the audit entries, and the
// alternate data streams (a download's Zone.Identifier, say).
#pragma once

#include <windows.h>

// The security descriptor of a file that only its maker may open.
PSECURITY_DESCRIPTOR private_security();

// Gives the file open as to (with WRITE_DAC) the DACL of the file open as
// from (with READ_CONTROL): 0, or the Win32 error of a step that failed
// otherwise than in the ways a DACL cannot be carried at all (a file system
// without ACLs, FAT's).
DWORD carry_over(HANDLE from, HANDLE to);
