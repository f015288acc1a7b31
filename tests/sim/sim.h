// A simulated platform for the file services: the real POSIX services, with
// faults that no real disk here can produce (device errors, DOS codes such as
// a sharing violation, short transfers) injected at chosen calls, a chosen DOS
// version, and an INT 24h vector kept here so that tests can see which
// handler is in force at each call and after a routine. A fault can also stop
// the process at a chosen call (SIGSTOP, before the call is done), so that a
// test can signal it at a known point of its work.
//
// brennick_sim wraps every svc_* of the host (-Wl,--wrap, set by its
// CMakeLists.txt for whatever links it, from the list in platform/services.def): a call of svc_X comes here first,
// and __real_svc_X is the host's own. Link brennick_sim_file_ops as well to
// reach the main flow's own delete and rename (plat_delete, plat_rename),
// and brennick_sim_routines to let faults name the routine they strike in
// (the file services' routines and SCANFILE, as the main flow calls them).
#pragma once

#include <stdint.h>

#include <string>

#include "platform/program.h"
#include "platform/services.h"

// The kinds of call, one for each service (platform/services.def) and the
// main flow's delete and rename. The frame's own vector, version and
// critical-flag services are never struck and not counted.
enum class SimCall : uint8_t {
    Any,
#define BRENNICK_SERVICE(KIND, RESULT, NAME, PARAMETERS, ARGUMENTS) KIND,
#include "platform/services.def"
#undef BRENNICK_SERVICE
    PlatDelete,  // the main flow's own delete and rename (brennick_sim_file_ops)
    PlatRename,
    kCount,
};

struct SimFault {
    SimCall call = SimCall::Any;         // the kind of call it strikes, or Any
    std::string file;                    // only calls on this file (by name, or by a handle open on it); "": all
    int nth = 1;                         // the nth call of that kind (on that file; 1 = the first)
    int device_code = -1;                // >= 0: a device error, the code as DI holds it (low byte counts)
    DosError extended = DosError::None;  // DOS 3+: the extended error then reported (None: the device's own)
    DosError dos_code = DosError::None;  // not None: the call fails with this code instead of being done
    int short_count = -1;                // >= 0: a read or write moves at most this many bytes
    bool stop = false;                   // the process stops itself (SIGSTOP) before the call is done
    // >= 0: a create or an open it strikes is done, and its handle handed out
    // under this number instead (0 to 4, which no host open gives), which
    // stands for the real handle in every later call until it is closed.
    int handed_out_as = -1;
    // Only calls made inside this routine (brennick_sim_routines): the one the
    // caller called ("SCANFILE"), or one called inside it ("SCANFILE>SEEKFILE");
    // a routine inside it is inside it too. "": calls anywhere.
    std::string routine;
};

// Vectors of the two handlers this simulation knows.
static const uint32_t kSimPlatformVector = 0xF000E0A0u;
static const uint32_t kSimLibraryVector = 0x0100BEEFu;

void sim_reset();  // no faults, DOS 5, counts cleared, the platform's handler in force
void sim_inject(const SimFault& fault);
void sim_set_dos_major(uint8_t major);
void sim_set_vector(uint32_t vector);  // the handler in force from now on
uint32_t sim_vector();                 // the handler in force now

int sim_calls(SimCall call);      // counted calls of that kind (Any: all) since the reset
int sim_calls_outside_library();  // counted calls made while the library's handler was not in force
const FindRecord* sim_dta();      // the last disk transfer address set
// The real handle behind a number a fault handed out instead (handed_out_as),
// while it is open; the number itself otherwise.
uint16_t sim_real_handle(uint16_t handle);

// Counts a call of that kind, on the named file (or none), and gives the
// fault that strikes it, if any (after stopping the process, for a stop
// fault). For platform layers of the simulation; the services here call it
// themselves.
const SimFault* sim_strike(SimCall call, const char* file);

// A routine of the file services (or SCANFILE) starts and ends: the calls
// between are made inside it. For brennick_sim_routines.
void sim_enter_routine(const char* name);
void sim_leave_routine();

// The host's own services behind the wrapping, for tests that must bypass it.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
#define BRENNICK_SERVICE(KIND, RESULT, NAME, PARAMETERS, ARGUMENTS) RESULT __real_##NAME PARAMETERS;
#include "platform/services.def"
#undef BRENNICK_SERVICE
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
