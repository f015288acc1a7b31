// The DOS file services on a POSIX host, one function per svc_* of
// platform/platform.h, with the same signatures and contract. They have names
// of their own so that a simulated platform can wrap them and inject faults.
//
// What DOS users expect, kept on a Linux disk:
//  - Only regular files, or links to them, are files. A directory, FIFO,
//    device or dangling link is never opened, created over or counted.
//  - Read-only means no owner write bit in the file's mode, and it holds
//    whoever runs the program, root included: opening such a file for
//    writing, creating over it and deleting it are refused with code 5.
//  - Names ignore case (dos_names.h).
//  - Handles are file descriptors of 5 and up, so none is taken for one of
//    the five that DOS opens for every program. 0, 1 and 2 are the host's
//    standard streams; 3 and 4 are never valid.
//  - Positions are 32-bit: a seek whose result lies beyond 2^31 - 1 is
//    refused with code 1 and leaves the position where it was.
//  - A file that was written is committed (fsync) before it is closed, and
//    the folder after a create or a delete.
//  - Find-first matches "?" and "*" in the last component of the name as a
//    glob would ("*" also matches dots), ignoring case.
//  - Errors: host_errors.cpp. With the library's critical-error handler
//    installed, a device error is recorded and the service returns as after
//    an Ignore (success, nothing done); without it the service fails with
//    code 53h ("fail on INT 24h").
#pragma once

#include <stdint.h>

#include "platform/platform.h"

uint8_t posix_svc_dos_major();
void posix_svc_set_dta(void* area);
uint8_t posix_svc_get_break();
void posix_svc_set_break(uint8_t on);
void posix_svc_get_int24(Int24Vector& vector);
void posix_svc_set_int24(const Int24Vector& vector);
void posix_svc_library_int24(Int24Vector& vector);

DosCode posix_svc_create(const char* name, uint16_t attributes, uint16_t& handle);
DosCode posix_svc_open(const char* name, uint8_t mode, uint16_t& handle);
DosCode posix_svc_close(uint16_t handle);
DosCode posix_svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
DosCode posix_svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done);
DosCode posix_svc_delete(const char* name);
DosCode posix_svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);
DosCode posix_svc_get_attributes(const char* name, uint16_t& attributes);
DosCode posix_svc_find_first(const char* name, uint16_t attributes);
DosCode posix_svc_get_stamp(uint16_t handle, FileStamp& stamp);
DosCode posix_svc_set_stamp(uint16_t handle, const FileStamp& stamp);
uint16_t posix_svc_extended_error();
bool posix_svc_critical_take(CriticalRecord& record);
