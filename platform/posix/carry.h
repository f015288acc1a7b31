// What a new QBASIC.EXE carries over from the original it was copied from:
// owner, group, permission bits, ACL and extended attributes. Applied by
// descriptor to the finished copy, after its last write and before it takes
// the original's name, so that nobody else may open or own it while it is
// still being written.
#pragma once

// Gives the file open as to what the file open as from carries.
void carry_over(int from, int to);
