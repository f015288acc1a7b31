// File access by DOS file handle, a buffered file copy, and one Last-error number.
//
// The contract, shared by every routine here:
//  - Arguments are the caller's own variables, passed by reference.
//  - A routine never stops the program and never shows anything. It starts by
//    setting the Last-error number to 0; a failure sets it to a number from
//    1 to 127 (error_tables.h) and leaves the failure value in the caller's
//    variables: handle -1 (OPENFILE), result 0 (FILEEXISTS), result -1
//    (FILESIZE, FILEATTRIBUTES), the stage reached (COPYFILE).
//  - For the duration of each routine the library's critical-error handler is
//    in force, so a device error ends the routine at its error exit with a
//    number from the device-error table, never with a DOS prompt; the handler
//    in force before is back when the routine returns.
//  - FILEERROR, ERRORNUMBER and SETERROR only read or set the number.
//  - Routines never nest: one set of cells serves them all.
#pragma once

#include <stdint.h>

#include "core/string.h"

typedef int16_t FileHandle;
typedef int32_t Position;

static const int16_t kTrue = -1;
static const int16_t kFalse = 0;

// How far COPYFILE got, as it leaves it in the caller's stage; only the
// Last-error number tells whether it failed. At the destination stage the
// copy is whole, or the destination was not made, or it stays as far as it
// was written (a device error struck), or the part a short write left was
// deleted again.
enum CopyStage : int16_t {
    kCopyStageNone = 0,         // no file touched: the buffer was too short, or break checking not had or set
    kCopyStageSource = 1,       // no destination made
    kCopyStageDestination = 2,  // the destination reached (above)
    kCopyStagePartial = 3,      // a short write, and the part could not be closed, so it is still there
};

// The routines themselves, one line each, are listed in routines.def. C
// names, so that a test wraps a routine at link time by its name (tests/sim).
#define BRENNICK_ROUTINE(NAME, RESULT, PARAMETERS, ARGUMENTS) RESULT NAME PARAMETERS;
extern "C" {
#include "fileservices/routines.def"
}
#undef BRENNICK_ROUTINE
