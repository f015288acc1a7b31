// The main flow's own delete and rename under the simulation: the real POSIX
// ones, wrapped at link time (-Wl,--wrap with their C++ symbol names, see
// CMakeLists.txt), with the faults of sim.h. A device error here is what the
// platform's own handler reports: the step fails with that device code, and
// with the code MS-DOS returns after Fail, as the host's own do
// (code_after_fail).
#include "core/dos_error.h"
#include "platform/posix/host_errors.h"
#include "platform/program.h"
#include "tests/sim/sim.h"

#include <string>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
OpOutcome __real_plat_delete(const String& name);
OpOutcome __real_plat_rename(const String& from, const String& to);
OpOutcome __wrap_plat_delete(const String& name);
OpOutcome __wrap_plat_rename(const String& from, const String& to);
}

namespace {

// The outcome a fault stands for, or false when the real call is to be made.
bool faulted(const SimFault* fault, DosFunction function, OpOutcome& outcome) {
    if (fault == nullptr) return false;
    if (fault->device_code >= 0) {
        outcome = {code_after_fail(function), static_cast<int16_t>(fault->device_code & 0xFF)};
        return true;
    }
    if (fault->dos_code != DosError::None) {
        outcome = {fault->dos_code, -1};
        return true;
    }
    return false;
}

std::string dos_name(const String& name) {
    return std::string(reinterpret_cast<const char*>(name.bytes), name.length);
}

}  // namespace

OpOutcome __wrap_plat_delete(const String& name) {
    OpOutcome outcome;
    if (faulted(sim_strike(SimCall::PlatDelete, dos_name(name).c_str()), DosFunction::Delete, outcome)) return outcome;
    return __real_plat_delete(name);
}

OpOutcome __wrap_plat_rename(const String& from, const String& to) {
    OpOutcome outcome;
    if (faulted(sim_strike(SimCall::PlatRename, dos_name(from).c_str()), DosFunction::Rename, outcome)) return outcome;
    return __real_plat_rename(from, to);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
