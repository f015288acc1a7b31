// brennick.exe with chosen failures of the main flow's own deletes and
// renames, and a stop at a chosen write: the real Windows platform, started
// as the product is, with plat_delete, plat_rename and svc_write wrapped at
// link time (-Wl,--wrap), so that the program's answer to failures that no
// disk under wine makes on cue can be watched from outside, and a run can
// be held at a known step of its work.
//
//   BRENNICK_FAULT=KIND:NTH:WHAT=VALUE[,...]
//     KIND: op-delete or op-rename; NTH: the nth such call (1 = the first)
//     fails without being done, as DOS fails it: WHAT dos (a DOS error code)
//     or device (a device error code, beside the code DOS gives after Fail)
//   BRENNICK_STOP=NTH, BRENNICK_STOPPED=EVENT, BRENNICK_GO=EVENT
//     at the nth write of the file services the program sets the named event
//     STOPPED, and waits for GO before it writes
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/main_flow.h"
#include "platform/host/answers.h"
#include "platform/program.h"
#include "platform/services.h"
#include "platform/windows/start.h"

// The linker's names for the wrapped functions and the real ones.
extern "C" {
OpOutcome __real_plat_delete(const String& name);                                              // NOLINT
OpOutcome __real_plat_rename(const String& from, const String& to);                            // NOLINT
DosError __real_svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done);  // NOLINT
}

namespace {

struct Fault {
    bool rename;
    int nth;
    bool device;
    int value;
};

std::vector<Fault> faults;
int deletes = 0, renames = 0, writes = 0;

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "BRENNICK_FAULT: %s\n", why.c_str());
    std::exit(2);
}

int number(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') usage("not a number: " + text);
    return static_cast<int>(value);
}

Fault parse(const std::string& text) {
    const size_t first = text.find(':'), second = text.find(':', first + 1), equals = text.find('=');
    if (first == std::string::npos || second == std::string::npos || equals == std::string::npos) {
        usage("a fault reads KIND:NTH:WHAT=VALUE");
    }
    const std::string kind = text.substr(0, first), what = text.substr(second + 1, equals - second - 1);
    if (kind != "op-delete" && kind != "op-rename") usage("unknown call kind " + kind);
    if (what != "dos" && what != "device") usage("unknown fault " + what);
    return {kind == "op-rename", number(text.substr(first + 1, second - first - 1)), what == "device",
            number(text.substr(equals + 1))};
}

// The fault that strikes this call, if any.
bool struck(bool rename, int count, DosFunction function, OpOutcome& outcome) {
    for (const Fault& fault : faults) {
        if (fault.rename != rename || fault.nth != count) continue;
        outcome = fault.device ? OpOutcome{code_after_fail(function), static_cast<int16_t>(fault.value)}
                               : OpOutcome{static_cast<DosError>(fault.value), -1};
        return true;
    }
    return false;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

extern "C" {

OpOutcome __wrap_plat_delete(const String& name) {  // NOLINT
    OpOutcome outcome;
    if (struck(false, ++deletes, DosFunction::Delete, outcome)) return outcome;
    return __real_plat_delete(name);
}

OpOutcome __wrap_plat_rename(const String& from, const String& to) {  // NOLINT
    OpOutcome outcome;
    if (struck(true, ++renames, DosFunction::Rename, outcome)) return outcome;
    return __real_plat_rename(from, to);
}

DosError __wrap_svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {  // NOLINT
    const std::string stop = variable("BRENNICK_STOP");
    if (!stop.empty() && ++writes == number(stop)) {
        const std::string stopped_name = variable("BRENNICK_STOPPED"), go_name = variable("BRENNICK_GO");
        HANDLE stopped =
            OpenEventW(EVENT_MODIFY_STATE, FALSE, std::wstring(stopped_name.begin(), stopped_name.end()).c_str());
        HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, std::wstring(go_name.begin(), go_name.end()).c_str());
        if (stopped != nullptr) SetEvent(stopped);
        if (go != nullptr) WaitForSingleObject(go, INFINITE);
    }
    return __real_svc_write(handle, data, count, done);
}
}

int main() {
    const std::string list = variable("BRENNICK_FAULT");
    for (size_t start = 0; start < list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) faults.push_back(parse(list.substr(start, comma - start)));
        start = comma + 1;
    }
    start_host_program();
    brennick_main();
}
