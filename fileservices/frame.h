// The library's one set of cells and the steps every routine shares: the call
// frame around a routine, the check after each DOS service, recording a code,
// and name conversion. Internal to the file services.
#pragma once

#include <stdint.h>

#include "core/dos_error.h"
#include "core/string.h"
#include "fileservices/error_tables.h"
#include "platform/services.h"

// The call frame of one routine, for the length of a scope. Made at the
// routine's entry: saves the INT 24h vector in force, installs the library's
// handler, keeps the DOS major version and clears the number and the critical
// flag. Gone at its exit, on every path: puts the saved vector back.
class Frame {
public:
    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

// Called after every DOS service a routine requests inside its frame. True
// when a device error struck during that service: the handler's record is then
// the Last-error number and the routine must go to its error exit.
bool device_error_struck();

// Called after a service requested directly (the refinements' queries): a
// device error during it is recorded at once, and the flag is left raised
// for the next guarded call to act on, as the handler does on DOS.
void note_device_error();

// Makes a code the Last-error number: a DOS error code as a service returned
// it (or as a refinement left it), or one of the library's own.
void record_code(uint16_t code);
inline void record(LibraryCode code) {
    record_code(code_of(code));
}
inline void record(DosError code) {
    record_code(code_of(code));
}

// Closes a handle that a service handed out although a device error struck
// it, so that the error exit leaves nothing open. The number the device error
// recorded stands, whatever the close meets.
void close_abandoned(uint16_t handle);

// The handles below kDosStandardHandles are the program's standard ones,
// unless the library opened that number itself (DOS gives it to an open once
// a parent has closed it): those are remembered from the open to the close.
void remember_opened(uint16_t handle);
// True when the library opened the handle and had not closed it; it is
// forgotten now, since the caller closes it.
bool forget_opened(uint16_t handle);

int16_t last_error_number();
void set_last_error_number(int16_t number);
uint8_t frame_dos_major();

char* name_area();
FindRecord* find_record_area();
