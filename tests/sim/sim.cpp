#include "tests/sim/sim.h"

#include <signal.h>
#include <strings.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "core/dos_error.h"

namespace {

struct Sim {
    std::vector<SimFault> faults;
    std::vector<int> seen;                      // per fault: the calls it has counted
    std::map<uint16_t, std::string> files;      // the file of each handle the services gave out
    std::map<uint16_t, uint16_t> real_handles;  // a number handed out instead -> the real handle
    int calls[static_cast<int>(SimCall::kCount)] = {};
    int outside_library = 0;
    uint8_t dos_major = 5;
    uint32_t vector = kSimPlatformVector;
    bool critical = false;
    CriticalRecord record = {};
    bool have_extended = false;  // once a fault fired, AH=59h reports the extended code below
    DosError extended = DosError::None;
    const FindRecord* dta = nullptr;
    std::string routines;  // the routines running, outermost first, joined by '>'
};

Sim sim;

bool library_in_force() {
    return sim.vector == kSimLibraryVector;
}

// Whether the call now made is inside the routine a fault names.
bool inside(const std::string& routine) {
    if (routine.empty()) return true;
    return sim.routines.compare(0, routine.size(), routine) == 0 &&
           (sim.routines.size() == routine.size() || sim.routines[routine.size()] == '>');
}

// Counts the call for every fault it concerns (its kind, and its file where
// the fault names one) and returns the fault that strikes it, if any. A stop
// only marks the moment: the process stops, and when it goes on, so does the
// call.
const SimFault* strike(SimCall call, const char* file = nullptr) {
    ++sim.calls[static_cast<int>(SimCall::Any)];
    ++sim.calls[static_cast<int>(call)];
    if (!library_in_force()) ++sim.outside_library;
    std::vector<const SimFault*> striking;
    for (size_t i = 0; i < sim.faults.size(); ++i) {
        const SimFault& fault = sim.faults[i];
        if (fault.call != SimCall::Any && fault.call != call) continue;
        if (!fault.file.empty() && (file == nullptr || strcasecmp(file, fault.file.c_str()) != 0)) continue;
        if (!inside(fault.routine)) continue;
        if (++sim.seen[i] == fault.nth) striking.push_back(&fault);
    }
    for (const SimFault* fault : striking) {
        if (fault->stop) raise(SIGSTOP);
    }
    for (const SimFault* fault : striking) {
        if (fault->stop) continue;
        // DOS calls the handler in force; only the library's records and flags.
        if (fault->device_code >= 0 && library_in_force()) {
            uint8_t device = static_cast<uint8_t>(fault->device_code & 0xFF);
            sim.critical = true;
            sim.record.device_code = device;
            sim.record.has_extended = sim.dos_major >= 3 ? 1 : 0;
            sim.record.extended = fault->extended != DosError::None ? fault->extended : extended_of_device(device);
        }
        sim.have_extended = true;
        sim.extended = fault->extended != DosError::None ? fault->extended : fault->dos_code;
        return fault;
    }
    return nullptr;
}

// The file a handle is open on, for faults aimed at a file.
const char* file_of(uint16_t handle) {
    auto it = sim.files.find(handle);
    return it == sim.files.end() ? nullptr : it->second.c_str();
}

uint16_t shortened(const SimFault* fault, uint16_t count) {
    if (fault == nullptr || fault->short_count < 0 || fault->short_count >= count) return count;
    return static_cast<uint16_t>(fault->short_count);
}

}  // namespace

void sim_reset() {
    sim = Sim();
    CriticalRecord stale;
    (void)__real_svc_critical_take(stale);
}

void sim_inject(const SimFault& fault) {
    sim.faults.push_back(fault);
    sim.seen.push_back(0);
}

void sim_set_dos_major(uint8_t major) {
    sim.dos_major = major;
}

void sim_set_vector(uint32_t vector) {
    sim.vector = vector;
}

uint32_t sim_vector() {
    return sim.vector;
}

int sim_calls(SimCall call) {
    return sim.calls[static_cast<int>(call)];
}

int sim_calls_outside_library() {
    return sim.outside_library;
}

const FindRecord* sim_dta() {
    return sim.dta;
}

uint16_t sim_real_handle(uint16_t handle) {
    auto it = sim.real_handles.find(handle);
    return it == sim.real_handles.end() ? handle : it->second;
}

void sim_enter_routine(const char* name) {
    if (!sim.routines.empty()) sim.routines += '>';
    sim.routines += name;
}

void sim_leave_routine() {
    const size_t last = sim.routines.rfind('>');
    sim.routines.resize(last == std::string::npos ? 0 : last);
}

const SimFault* sim_strike(SimCall call, const char* file) {
    return strike(call, file);
}

// ---- The services, wrapping the host's ----

namespace {

// The file a service's call is on, for faults aimed at a file: the name it
// is given first, or the file its handle (a first uint16_t) is open on.
const char* target() {
    return nullptr;
}
template <typename First, typename... Rest>
const char* target(const First&, const Rest&...) {
    return nullptr;
}
template <typename... Rest>
const char* target(const char* const& name, const Rest&...) {
    return name;
}
template <typename... Rest>
const char* target(const uint16_t& handle, const Rest&...) {
    return file_of(handle);
}

// The host's own service (real) on the arguments, a handle (which comes
// first) as the real one behind a number handed out instead.
template <auto real, typename... Rest>
auto on_host(Rest&... rest) -> decltype(real(rest...)) {
    return real(rest...);
}
template <auto real, typename... Rest>
auto on_host(uint16_t& handle, Rest&... rest) -> decltype(real(handle, rest...)) {
    return real(sim_real_handle(handle), rest...);
}

// How the simulation does a service of that kind. Unless a kind says
// otherwise below, a fault may strike the call, a fault's DOS code is the
// answer of a service that returns one, and else the host's own service
// does it.
template <SimCall kCall>
struct Service {
    template <auto real, typename... Arguments>
    static auto run(Arguments&... arguments) -> decltype(real(arguments...)) {
        const SimFault* fault = strike(kCall, target(arguments...));
        if constexpr (std::is_same_v<decltype(real(arguments...)), DosError>) {
            if (fault != nullptr && fault->dos_code != DosError::None) return fault->dos_code;
        }
        return on_host<real>(arguments...);
    }
};

// The frame's own version, vector and critical-flag services: never struck.
template <>
struct Service<SimCall::DosMajor> {
    template <auto>
    static uint8_t run() {
        return sim.dos_major;
    }
};

template <>
struct Service<SimCall::GetInt24> {
    template <auto>
    static void run(Int24Vector& vector) {
        vector.value = sim.vector;
    }
};

template <>
struct Service<SimCall::SetInt24> {
    template <auto>
    static void run(const Int24Vector& vector) {
        sim.vector = vector.value;
    }
};

template <>
struct Service<SimCall::LibraryInt24> {
    template <auto>
    static void run(Int24Vector& vector) {
        vector.value = kSimLibraryVector;
    }
};

template <>
struct Service<SimCall::CriticalTake> {
    template <auto real>
    static bool run(CriticalRecord& record) {
        if (sim.critical) {
            sim.critical = false;
            record = sim.record;
            return true;
        }
        return real(record);
    }
};

template <>
struct Service<SimCall::SetDta> {
    template <auto real>
    static void run(FindRecord* area) {
        (void)strike(SimCall::SetDta);
        sim.dta = area;
        real(area);
    }
};

// A create or an open: a fault may strike first; the handle DOS hands out is
// remembered with its name, for the faults that strike that file later.
template <SimCall kCall>
struct HandingOut {
    template <auto real, typename Detail>
    static DosError run(const char* name, Detail detail, uint16_t& handle) {
        const SimFault* fault = strike(kCall, name);
        if (fault != nullptr && fault->dos_code != DosError::None) return fault->dos_code;
        uint16_t given = 0;
        DosError code = real(name, detail, given);
        if (code == DosError::None && given != 0) {
            if (fault != nullptr && fault->handed_out_as >= 0) {
                const uint16_t number = static_cast<uint16_t>(fault->handed_out_as);
                sim.real_handles[number] = given;
                given = number;
            }
            handle = given;
            sim.files[given] = name;
        }
        return code;
    }
};

template <>
struct Service<SimCall::Create> : HandingOut<SimCall::Create> {};
template <>
struct Service<SimCall::Open> : HandingOut<SimCall::Open> {};

template <>
struct Service<SimCall::Close> {
    template <auto real>
    static DosError run(uint16_t handle) {
        const SimFault* fault = strike(SimCall::Close, file_of(handle));
        if (fault != nullptr && fault->dos_code != DosError::None) return fault->dos_code;
        const uint16_t host_handle = sim_real_handle(handle);
        sim.files.erase(handle);
        sim.real_handles.erase(handle);
        return real(host_handle);
    }
};

// A read or a write: a fault may also shorten the transfer.
template <SimCall kCall>
struct Transfer {
    template <auto real, typename Data>
    static DosError run(uint16_t handle, Data data, uint16_t count, uint16_t& done) {
        const SimFault* fault = strike(kCall, file_of(handle));
        if (fault != nullptr && fault->dos_code != DosError::None) return fault->dos_code;
        return real(sim_real_handle(handle), data, shortened(fault, count), done);
    }
};

template <>
struct Service<SimCall::Read> : Transfer<SimCall::Read> {};
template <>
struct Service<SimCall::Write> : Transfer<SimCall::Write> {};

template <>
struct Service<SimCall::ExtendedError> {
    template <auto real>
    static DosError run() {
        (void)strike(SimCall::ExtendedError);
        if (sim.have_extended) return sim.extended;
        return real();
    }
};

}  // namespace

// One wrapper for each service of the list, doing it as its kind says above.
// The linker's --wrap names are not ours to choose.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,bugprone-macro-parentheses)
extern "C" {
#define BRENNICK_SERVICE(KIND, RESULT, NAME, PARAMETERS, ARGUMENTS)   \
    RESULT __wrap_##NAME PARAMETERS {                                 \
        return Service<SimCall::KIND>::run<&__real_##NAME> ARGUMENTS; \
    }
#include "platform/services.def"
#undef BRENNICK_SERVICE
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,bugprone-macro-parentheses)
