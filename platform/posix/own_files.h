// The host's answer to whether a standard stream is one of the run's own
// files (plat_stream_is_own_file, platform/program.h; own_files.cpp), and
// what it can say before it may look at any file.
#pragma once

// Says a line before the program may look at anything (too few descriptors
// to look with): on standard output, but on standard error when the output
// may be one of those files by the kernel's name for it, which needs no
// descriptor, and nowhere when both may be.
void say_before_looking(const char* line);
