// The host program on the simulated services, started as the product is:
// the faults named in BRENNICK_FAULT strike chosen calls, so that the
// program's answer to failures that no real disk here produces can be
// watched from outside, and a run can be stopped at a known step of its work.
//
//   BRENNICK_FAULT=FAULT[,FAULT...]
//     FAULT: [ROUTINE/]KIND[@FILE]:NTH:WHAT=VALUE or [ROUTINE/]KIND[@FILE]:NTH:stop
//     ROUTINE: only calls made inside that routine count: one the main flow
//           calls (one of fileservices/routines.def, or SCANFILE), or one
//           inside it named after it
//           (SCANFILE>SEEKFILE): SEEKFILE/seek:1 is the main flow's own
//           SEEKFILE, which places the patch, not one of the scan's
//     KIND: open, close, read, write, seek, create (the file services' calls),
//           op-delete, op-rename (the main flow's own delete and rename)
//     FILE: only calls on that file count (by name, or by a handle open on
//           it; a rename counts for its old name): COPYFILE/write@QBASIC.$$$:2
//           is the copy's second write to the working copy
//     NTH: the nth of the calls that count (1 = the first)
//     WHAT: device (a device error code), dos (a DOS error code) or short
//           (bytes moved at most); stop: the process stops itself (SIGSTOP)
//           at that call, before it is done
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/main_flow.h"
#include "platform/posix/start.h"
#include "platform/program.h"
#include "tests/sim/sim.h"

namespace {

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "BRENNICK_FAULT: %s\n", why.c_str());
    std::exit(2);
}

SimCall call_named(const std::string& name) {
    if (name == "open") return SimCall::Open;
    if (name == "close") return SimCall::Close;
    if (name == "read") return SimCall::Read;
    if (name == "write") return SimCall::Write;
    if (name == "seek") return SimCall::Seek;
    if (name == "create") return SimCall::Create;
    if (name == "op-delete") return SimCall::PlatDelete;
    if (name == "op-rename") return SimCall::PlatRename;
    usage("unknown call kind " + name);
}

int number(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') usage("not a number: " + text);
    return static_cast<int>(value);
}

SimFault parse(const std::string& text) {
    size_t first = text.find(':'), second = text.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) usage("a fault reads KIND:NTH:WHAT=VALUE");
    SimFault fault;
    std::string kind = text.substr(0, first);
    size_t slash = kind.find('/');
    if (slash != std::string::npos) {
        fault.routine = kind.substr(0, slash);
        kind.erase(0, slash + 1);
    }
    size_t at = kind.find('@');
    if (at != std::string::npos) {
        fault.file = kind.substr(at + 1);
        kind.resize(at);
    }
    fault.call = call_named(kind);
    fault.nth = number(text.substr(first + 1, second - first - 1));
    const std::string rest = text.substr(second + 1);
    if (rest == "stop") {
        fault.stop = true;
        return fault;
    }
    size_t equals = rest.find('=');
    if (equals == std::string::npos) usage("a fault reads KIND:NTH:WHAT=VALUE");
    const std::string what = rest.substr(0, equals);
    const int value = number(rest.substr(equals + 1));
    if (what == "device") {
        fault.device_code = value;
    } else if (what == "dos") {
        fault.dos_code = static_cast<DosError>(value);
    } else if (what == "short") {
        fault.short_count = value;
    } else {
        usage("unknown fault " + what);
    }
    return fault;
}

}  // namespace

int main() {
    sim_reset();
    if (const char* faults = std::getenv("BRENNICK_FAULT")) {
        std::string list = faults;
        for (size_t start = 0; start <= list.size();) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            if (comma > start) sim_inject(parse(list.substr(start, comma - start)));
            start = comma + 1;
        }
    }
    start_host_program();
    brennick_main();
}
