// What the pieces of the web platform share: the machine state its DOS
// services keep, and the one way an answer of the page's folder
// (folder.js) is told.
//
// The folder answers each call with a number: 0, or a DOS error code (1 to
// 18, and 20h for a file that another writer holds), or a device error, its
// device code with kWebDeviceError added (a write into the user's folder
// that the browser refused at the commit, say). A call that gives a
// handle, a count or a position gives that number, or the negated answer.
#pragma once

#include <stdint.h>

#include "platform/program.h"
#include "platform/services.h"

static const int32_t kWebDeviceError = 0x1000;

// The "INT 24h vectors" are only values here: the platform's own handler in
// force at start, and the library's, whose presence turns device errors
// into records instead of failures.
static const uint32_t kWebPlatformInt24 = 0xF000FF53;
static const uint32_t kWebLibraryInt24 = 0x0B7E0024;

static const uint8_t kWebDosMajor = 5;  // the DOS whose editor the program patches

struct WebMachine {
    uint32_t int24;         // the INT 24h vector in force
    uint8_t break_on;       // break checking, which nothing on a page reads
    FindRecord* dta;        // the disk transfer area, or null
    DosError extended;      // the extended error of the last failure
    bool critical;          // a device error under the library's handler, not yet taken
    CriticalRecord record;  // what that handler recorded of it
    int16_t device_code;    // -1, or a device error met under the platform's own handler
};

WebMachine& web_machine();

// The service's answer for what the folder answered. A device error under
// the library's handler is recorded for svc_critical_take and the service
// answers None, as DOS does after an Ignore; under the platform's handler it
// is kept for the delete or rename that asked (web_take_device_error), and
// the service fails. A file that another writer holds is AccessDenied, with
// a sharing violation as the extended error, as DOS reports one.
DosError web_answer(int32_t answer);

// The device code kept by web_answer outside the library, or -1; cleared.
int16_t web_take_device_error();
