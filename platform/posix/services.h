// The DOS file services on a POSIX host: every svc_* of platform/services.h,
// in dos_state.cpp (vectors, version, break, DTA, extended error), handles.cpp
// (the handle table), find_first.cpp (find-first, attributes) and
// services.cpp (files and handles). A simulated platform wraps them at link
// time (tests/sim).
//
// What DOS users expect, kept on a Linux disk:
//  - Only regular files, or links to them, are files. A directory, FIFO,
//    device or dangling link is never opened, created over or counted.
//  - Read-only means no owner write bit in the file's mode, and it holds
//    whoever runs the program, root included: opening such a file for
//    writing, creating over it and deleting it are refused with code 5.
//    Setting the read-only attribute takes every write bit away; clearing it
//    gives the owner's back. Hidden, system and archive mean nothing here.
//  - The attributes of anything that is neither a file nor a directory (a
//    FIFO, socket or device node) are those of a device.
//  - Names ignore case (dos_names.h).
//  - Handles are file descriptors of 5 and up, so none is taken for one of
//    the five that DOS opens for every program. 0, 1 and 2 are the host's
//    standard streams; 3 and 4 are never valid.
//  - A DOS name stands for one file at most (dos_names.h); a create never
//    writes through a link.
//  - Positions are 32-bit: a seek whose result lies beyond 2^31 - 1 is
//    refused with code 1 and leaves the position where it was.
//  - A file that was written is committed (fsync) before it is closed, and
//    a failure to commit it fails the close; the folder is committed after a
//    create or a delete as far as it can be.
//  - Find-first matches "?" and "*" in the last component of the name as a
//    glob would ("*" also matches dots), ignoring case.
//  - Errors: host_errors.cpp. With the library's critical-error handler
//    installed, a device error is recorded and the service returns as after
//    an Ignore (success, nothing done); without it the service fails as
//    MS-DOS fails it after a Fail answer: with its own code (dos_state.h),
//    and 53h ("fail on INT 24h") as the extended error.
#pragma once

#include "platform/services.h"
