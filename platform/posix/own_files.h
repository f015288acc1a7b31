// Standard input or output redirected onto one of the program's own files
// (own_files.cpp): the run must change nothing.
#pragma once

// True when standard input or output is QBASIC.EXE, QBASIC.BAK or
// QBASIC.$$$ of the current folder, after saying so.
bool refuse_own_redirection();
