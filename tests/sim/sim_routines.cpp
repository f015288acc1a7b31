// The routines of the file services (fileservices/routines.def) and
// SCANFILE, wrapped at link time (-Wl,--wrap, see CMakeLists.txt, which reads
// their names from that list and from the lines below) only to tell the
// simulation which one is running: a fault can then strike "the seek
// SCANFILE's SEEKFILE makes" instead of the nth seek of the whole run, and a
// change to how many calls another routine makes moves no fault.
#include "fileservices/fileservices.h"
#include "patch/scan.h"
#include "tests/sim/sim.h"

namespace {

// The routine, for the length of a scope.
struct Inside {
    explicit Inside(const char* name) { sim_enter_routine(name); }
    ~Inside() { sim_leave_routine(); }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
};

}  // namespace

// NAME: the routine (a C name); the rest: its signature, and its arguments
// passed on.
#define SIM_ROUTINE(NAME, RESULT, PARAMETERS, ARGUMENTS) \
    extern "C" RESULT __real_##NAME PARAMETERS;          \
    extern "C" RESULT __wrap_##NAME PARAMETERS;          \
    RESULT __wrap_##NAME PARAMETERS {                    \
        const Inside inside(#NAME);                      \
        return __real_##NAME ARGUMENTS;                  \
    }

// The linker's --wrap names are not ours to choose.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,bugprone-macro-parentheses)
#define BRENNICK_ROUTINE SIM_ROUTINE
#include "fileservices/routines.def"
#undef BRENNICK_ROUTINE
// The scan is the program's, not the library's, and makes its calls through
// the routines above.
SIM_ROUTINE(SCANFILE, Position, (const String& name, const String& pattern, Position& start), (name, pattern, start))
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,bugprone-macro-parentheses)
