// Library codes and the two tables that turn them, and the device error codes
// that a critical error reports, into the Last-error number.
#pragma once

#include <stdint.h>

// Codes 1 to 18 are the DOS error codes as DOS returns them; those named here
// are the ones the routines treat specially.
static const uint16_t kCodeNone = 0;
static const uint16_t kCodeInvalidFunction = 1;  // DOS
static const uint16_t kCodeFileNotFound = 2;     // DOS
static const uint16_t kCodeAccessDenied = 5;     // DOS
static const uint16_t kCodeInvalidHandle = 6;    // DOS; also a handle the library itself refuses

// Codes 19 to 32 are the library's own.
static const uint16_t kCodeBadName = 19;         // length 0, or more than 64 bytes
static const uint16_t kCodeExists = 20;          // access denied and the name exists
static const uint16_t kCodeShortWrite = 21;      // fewer bytes written than given
static const uint16_t kCodeTooManyFiles = 22;    // creation denied and the name does not exist
static const uint16_t kCodeShortRead = 23;       // fewer bytes read than asked
static const uint16_t kCodeBufferTooShort = 27;  // empty read/write buffer, or a copy buffer of 64 bytes or fewer
static const uint16_t kCodeNoFunction = 29;      // invalid function
static const uint16_t kCodeLockViolation = 30;
static const uint16_t kCodeSharingViolation = 31;
static const uint16_t kCodeReadOnly = 32;  // access denied on a read-only file

// Extended error codes (INT 21h AH=59h) that a critical error can carry.
static const uint16_t kExtendedSharingViolation = 0x20;
static const uint16_t kExtendedLockViolation = 0x21;

// The Last-error number for a library code; every code above 33 counts as 33.
int16_t error_number(uint16_t code);

// The Last-error number for a device error code as INT 24h receives it: only
// the low 8 bits count, and every code above 13 counts as 13.
int16_t device_error_number(uint16_t device_code);
