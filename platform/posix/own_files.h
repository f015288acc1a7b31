// Standard input or output redirected onto one of the program's own files
// (own_files.cpp): the run must change nothing.
#pragma once

// True when standard input or output is QBASIC.EXE, QBASIC.BAK or
// QBASIC.$$$ of the current folder, after saying so.
bool refuse_own_redirection();

// Says a line before the program may look at anything (too few descriptors
// to look with): on standard output, but on standard error when the output
// may be one of those files by the kernel's name for it, which needs no
// descriptor, and nowhere when both may be.
void say_before_looking(const char* line);
