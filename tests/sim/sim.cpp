#include "tests/sim/sim.h"

#include <signal.h>
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "core/dos_error.h"

namespace {

struct Sim {
    std::vector<SimFault> faults;
    std::vector<int> seen;                  // per fault: the calls it has counted
    std::map<uint16_t, std::string> files;  // the file of each handle the services gave out
    int calls[static_cast<int>(SimCall::kCount)] = {};
    int outside_library = 0;
    uint8_t dos_major = 5;
    uint32_t vector = kSimPlatformVector;
    bool critical = false;
    CriticalRecord record = {};
    bool have_extended = false;  // once a fault fired, AH=59h reports the extended code below
    uint16_t extended = 0;
    const FindRecord* dta = nullptr;
    std::string routines;  // the routines running, outermost first, joined by '>'
};

Sim sim;

bool library_in_force() {
    return sim.vector == kSimLibraryVector;
}

// What DOS 3 and later report for a device error: 13h + the device code for
// the codes it defines, else a general failure.
uint16_t device_extended(uint8_t device) {
    if (device > code_of(DeviceError::GeneralFailure)) return code_of(DosError::GeneralFailure);
    return static_cast<uint16_t>(code_of(DosError::WriteProtected) + device);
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
            sim.record.extended = fault->extended != 0 ? fault->extended : device_extended(device);
        }
        sim.have_extended = true;
        sim.extended = fault->extended != 0 ? fault->extended : fault->dos_code;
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

// A create or an open: a fault may strike first; the handle DOS hands out is
// remembered with its name, for the faults that strike that file later.
template <typename Real>
DosCode handing_out(SimCall call, const char* name, uint16_t& handle, Real real) {
    const SimFault* fault = strike(call, name);
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    uint16_t given = 0;
    DosCode code = real(given);
    if (code == 0 && given != 0) {
        handle = given;
        sim.files[given] = name;
    }
    return code;
}

}  // namespace

// The linker's --wrap names are not ours to choose.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {

uint8_t __wrap_svc_dos_major() {
    return sim.dos_major;
}

void __wrap_svc_get_int24(Int24Vector& vector) {
    vector.value = sim.vector;
}

void __wrap_svc_set_int24(const Int24Vector& vector) {
    sim.vector = vector.value;
}

void __wrap_svc_library_int24(Int24Vector& vector) {
    vector.value = kSimLibraryVector;
}

bool __wrap_svc_critical_take(CriticalRecord& record) {
    if (sim.critical) {
        sim.critical = false;
        record = sim.record;
        return true;
    }
    return __real_svc_critical_take(record);
}

void __wrap_svc_set_dta(FindRecord* area) {
    (void)strike(SimCall::SetDta);
    sim.dta = area;
    __real_svc_set_dta(area);
}

uint8_t __wrap_svc_get_break() {
    (void)strike(SimCall::GetBreak);
    return __real_svc_get_break();
}

void __wrap_svc_set_break(uint8_t on) {
    (void)strike(SimCall::SetBreak);
    __real_svc_set_break(on);
}

DosCode __wrap_svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    return handing_out(SimCall::Create, name, handle,
                       [&](uint16_t& made) { return __real_svc_create(name, attributes, made); });
}

DosCode __wrap_svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    return handing_out(SimCall::Open, name, handle,
                       [&](uint16_t& opened) { return __real_svc_open(name, mode, opened); });
}

DosCode __wrap_svc_close(uint16_t handle) {
    const SimFault* fault = strike(SimCall::Close, file_of(handle));
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    sim.files.erase(handle);
    return __real_svc_close(handle);
}

DosCode __wrap_svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    const SimFault* fault = strike(SimCall::Read, file_of(handle));
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_read(handle, buffer, shortened(fault, count), done);
}

DosCode __wrap_svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    const SimFault* fault = strike(SimCall::Write, file_of(handle));
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_write(handle, data, shortened(fault, count), done);
}

DosCode __wrap_svc_delete(const char* name) {
    const SimFault* fault = strike(SimCall::Delete, name);
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_delete(name);
}

DosCode __wrap_svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    const SimFault* fault = strike(SimCall::Seek, file_of(handle));
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_seek(handle, origin, offset, position);
}

DosCode __wrap_svc_get_attributes(const char* name, uint16_t& attributes) {
    const SimFault* fault = strike(SimCall::GetAttributes, name);
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_get_attributes(name, attributes);
}

DosCode __wrap_svc_set_attributes(const char* name, uint16_t attributes) {
    const SimFault* fault = strike(SimCall::SetAttributes, name);
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_set_attributes(name, attributes);
}

DosCode __wrap_svc_find_first(const char* name, uint16_t attributes) {
    const SimFault* fault = strike(SimCall::FindFirst, name);
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_find_first(name, attributes);
}

DosCode __wrap_svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    const SimFault* fault = strike(SimCall::GetStamp, file_of(handle));
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_get_stamp(handle, stamp);
}

DosCode __wrap_svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    const SimFault* fault = strike(SimCall::SetStamp, file_of(handle));
    if (fault != nullptr && fault->dos_code != 0) return fault->dos_code;
    return __real_svc_set_stamp(handle, stamp);
}

uint16_t __wrap_svc_extended_error() {
    (void)strike(SimCall::ExtendedError);
    if (sim.have_extended) return sim.extended;
    return __real_svc_extended_error();
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
