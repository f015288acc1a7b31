// The routines of the file services and SCANFILE, wrapped at link time
// (-Wl,--wrap with their C++ symbol names, see CMakeLists.txt) only to tell
// the simulation which one is running: a fault can then strike "the seek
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

// NAME: the routine; SYMBOL: its C++ symbol; the rest: its signature, and
// its arguments passed on.
#define SIM_ROUTINE(NAME, SYMBOL, RESULT, PARAMETERS, ARGUMENTS) \
    extern "C" RESULT __real_##SYMBOL PARAMETERS;                \
    extern "C" RESULT __wrap_##SYMBOL PARAMETERS;                \
    RESULT __wrap_##SYMBOL PARAMETERS {                          \
        const Inside inside(NAME);                               \
        return __real_##SYMBOL ARGUMENTS;                        \
    }

// The linker's --wrap names are not ours to choose.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,bugprone-macro-parentheses)
SIM_ROUTINE("FILEEXISTS", _Z10FILEEXISTSRK6String, int16_t, (const String& name), (name))
SIM_ROUTINE("OPENFILE", _Z8OPENFILERK6StringRs, void, (const String& name, FileHandle& handle), (name, handle))
SIM_ROUTINE("CLOSEFILE", _Z9CLOSEFILERKs, void, (const FileHandle& handle), (handle))
SIM_ROUTINE("READFILE", _Z8READFILERKsR6String, void, (const FileHandle& handle, String& buffer), (handle, buffer))
SIM_ROUTINE("WRITEFILE", _Z9WRITEFILERKsRK6String, void, (const FileHandle& handle, const String& data), (handle, data))
SIM_ROUTINE("SEEKFILE", _Z8SEEKFILERKsRKi, void, (const FileHandle& handle, const Position& offset), (handle, offset))
SIM_ROUTINE("FILESIZE", _Z8FILESIZERKs, Position, (const FileHandle& handle), (handle))
SIM_ROUTINE("COPYFILE", _Z8COPYFILERK6StringS1_RS_Rs, void,
            (const String& source, const String& destination, String& buffer, int16_t& stage),
            (source, destination, buffer, stage))
SIM_ROUTINE("FILEATTRIBUTES", _Z14FILEATTRIBUTESRK6String, int16_t, (const String& name), (name))
SIM_ROUTINE("SETATTRIBUTES", _Z13SETATTRIBUTESRK6StringRKs, void, (const String& name, const int16_t& attributes),
            (name, attributes))
SIM_ROUTINE("SCANFILE", _Z8SCANFILERK6StringS1_Ri, Position,
            (const String& name, const String& pattern, Position& start), (name, pattern, start))
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,bugprone-macro-parentheses)
