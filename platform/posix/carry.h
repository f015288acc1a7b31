// What a new QBASIC.EXE carries over from the original it was copied from:
// owner, group, permission bits, ACL and extended attributes. Applied by
// descriptor to the finished copy, after its last write and before it takes
// the original's name, so that nobody else may open or own it while it is
// still being written.
#pragma once

// Gives the file open as to what the file open as from carries: 0, or the
// errno of a step that failed otherwise than in the ways that something
// cannot be carried (doc/HOW-IT-WORKS.md: a group the runner may not give, an ACL or
// an attribute the file system or the runner does not take). Set-user-ID,
// set-group-ID and sticky bits and file capabilities are never carried.
int carry_over(int from, int to);
