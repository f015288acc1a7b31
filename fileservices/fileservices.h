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

// C names, so that a test wraps a routine at link time by its name (tests/sim).
extern "C" {
int16_t FILEEXISTS(const String& name);
void OPENFILE(const String& name, FileHandle& handle);
// The same for reading only: a file the caller may not write can be read.
void OPENFILEREAD(const String& name, FileHandle& handle);
// Refuses the standard handles 0 to 4 (52, nothing asked of DOS), unless the
// library itself opened that number (a parent had closed it) and has not
// closed it since.
void CLOSEFILE(const FileHandle& handle);
void READFILE(const FileHandle& handle, String& buffer);
void WRITEFILE(const FileHandle& handle, const String& data);
void SEEKFILE(const FileHandle& handle, const Position& offset);
// The size in bytes, the position left as it was; a size beyond 2^31 - 1
// fails with Overflow (6), a number of its own.
Position FILESIZE(const FileHandle& handle);
void COPYFILE(const String& source, const String& destination, String& buffer, int16_t& stage);
// The attribute bits of a file or directory (platform/services.h), and giving a file
// new ones.
int16_t FILEATTRIBUTES(const String& name);
void SETATTRIBUTES(const String& name, const int16_t& attributes);

int16_t FILEERROR();    // -1 when the Last-error number is not 0, else 0
int16_t ERRORNUMBER();  // the Last-error number
void SETERROR(const int16_t& number);
}
