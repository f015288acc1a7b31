// The host program on the simulated services: the fault named in
// BRENNICK_FAULT strikes one service call, so that the program's answer to
// failures that no real disk here produces can be watched from outside.
//
//   BRENNICK_FAULT=KIND:NTH:WHAT=VALUE   KIND: open, close, read, write, seek, create
//                                        WHAT: device (a device error code), dos (a DOS
//                                        error code) or short (bytes moved at most)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/sim/sim.h"

namespace {

SimCall call_named(const std::string& name) {
    if (name == "open") return SimCall::Open;
    if (name == "close") return SimCall::Close;
    if (name == "read") return SimCall::Read;
    if (name == "write") return SimCall::Write;
    if (name == "seek") return SimCall::Seek;
    if (name == "create") return SimCall::Create;
    std::fprintf(stderr, "unknown call kind %s\n", name.c_str());
    std::exit(2);
}

int number(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') {
        std::fprintf(stderr, "not a number: %s\n", text.c_str());
        std::exit(2);
    }
    return static_cast<int>(value);
}

SimFault parse(const std::string& text) {
    size_t first = text.find(':'), second = text.find(':', first + 1), equals = text.find('=', second + 1);
    if (first == std::string::npos || second == std::string::npos || equals == std::string::npos) {
        std::fprintf(stderr, "BRENNICK_FAULT must read KIND:NTH:WHAT=VALUE\n");
        std::exit(2);
    }
    SimFault fault;
    fault.call = call_named(text.substr(0, first));
    fault.nth = number(text.substr(first + 1, second - first - 1));
    const std::string what = text.substr(second + 1, equals - second - 1);
    const int value = number(text.substr(equals + 1));
    if (what == "device") {
        fault.device_code = value;
    } else if (what == "dos") {
        fault.dos_code = static_cast<DosCode>(value);
    } else if (what == "short") {
        fault.short_count = value;
    } else {
        std::fprintf(stderr, "unknown fault %s\n", what.c_str());
        std::exit(2);
    }
    return fault;
}

}  // namespace

int main() {
    sim_reset();
    if (const char* fault = std::getenv("BRENNICK_FAULT")) sim_inject(parse(fault));
    brennick_main();
}
