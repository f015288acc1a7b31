// How a failure of Windows is told to the core: its Win32 error code,
// through the one table of host_errors.cpp, in both hosts' terms
// (platform/host/answers.h).
#pragma once

#include <windows.h>

#include "platform/host/answers.h"
#include "platform/host/reasons.h"

// The look-up's own code for a DOS name that two entries of a folder
// answer to (look_alikes.h): an application's code (bit 29), refused as
// access denied.
const DWORD kErrorAmbiguousName = 0x20000001;

// The DOS view of a Win32 error code.
HostError host_error(DWORD err);

// What a service answers for a Win32 call that failed with err
// (dos_state.h's answer_for_host_error).
DosError answer_for_win32(DWORD err, Reason why = Reason::kSystem);
