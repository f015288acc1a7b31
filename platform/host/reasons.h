// Why a step of the run failed, as the system told the host, kept for the
// user: the program's own line says what did not happen ("Could not make a
// working copy ...", a report), and the host then says on standard error
// which file and why, in one line, as careful command-line tools do:
//
//   brennick: QBASIC.$$$: Read-only file system
//
// The services note the reason of each host call that fails while they act
// on a file (dos_state.h's RunningFunction names it); a question that finds
// nothing (get-attributes, find-first) notes none. The first reason noted
// since the work began (or since one was told) is the one told: what fails
// after it (a cleanup's delete) follows from it. Both hosts keep them so;
// the words for a code, the line's end and the name of an open handle are
// each host's own (its reasons.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

// What the host may say beyond the code a call gave.
enum class Reason : uint8_t {
    kSystem,         // the code's own words
    kLink,           // a symbolic link (or any reparse point), which is never followed
    kNotAFile,       // a directory, FIFO, socket or device
    kNotTheRunsOwn,  // no longer the file the run made under that name
};

// A call on the file of that name (the host path, as the run knows it)
// failed with err, the host's own code (errno, or a Win32 error code).
void note_reason(const char* name, long err, Reason why = Reason::kSystem);

// A call on the file open as handle failed with err (the file as the host
// names it, relative to the current folder where it is in it). Each host's.
void note_reason_of_handle(uint16_t handle, long err);

// What was noted before the work the user asked for is no reason of it.
void forget_reason();

// The reason noted, if any, in its line on standard error; then forgotten.
void tell_reason();

// That the file of that name (the host path) holds the patch already, in
// a line on standard error.
void tell_patched_already(const char* name);

// Each host's: the system's own words for one of its codes, and a line on
// standard error (its end added).
const char* system_words(long err);
void write_error_line(const char* text, size_t length);
