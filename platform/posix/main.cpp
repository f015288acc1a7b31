// The entry point of the host program: its start (program.cpp), the refusal
// of a run redirected onto its own files (own_files.cpp), then the main flow,
// which never returns. It stays out of the platform's library, which
// the tests' own programs link with their own main.
#include "core/main_flow.h"
#include "platform/posix/own_files.h"
#include "platform/posix/start.h"
#include "platform/program.h"

int main() {
    start_host_program();
    if (refuse_own_redirection()) plat_end_program();
    brennick_main();
}
