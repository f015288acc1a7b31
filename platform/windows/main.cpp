// The entry point of the Windows program: its start (program.cpp), then the
// main flow, which never returns. It stays out of the platform's library,
// which the tests' own programs link with their own main.
#include "core/main_flow.h"
#include "platform/windows/start.h"

int main() {
    start_host_program();
    brennick_main();
}
