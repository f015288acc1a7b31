// What the host keeps of the DOS machine its services stand in for: the
// INT 24h vector in force (only a value here), break checking, the disk
// transfer address, the extended error of the last failure and the record
// of the last device error; and the one way a failed host call is told.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// A failed host call (an errno value) in DOS terms, remembered as the
// extended error. A device error under the library's critical-error handler
// is recorded for svc_critical_take and the service then "succeeds" (0), as
// DOS does after an Ignore; without that handler it fails with 53h.
DosCode fail(int err);

// A failure that is a DOS code already.
DosCode fail_with(DosCode code);

// The disk transfer area that svc_set_dta named, or null.
unsigned char* dos_dta();
