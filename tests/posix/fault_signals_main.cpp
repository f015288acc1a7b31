// A program started as the host program starts (start_host_program: the
// terminal in raw mode, the signal handlers in force) that faults once a key
// is typed, as BRENNICK_FAULT_SIGNAL says: a write to a page it may only
// read ("segv"), a stack that runs out ("stack"), abort() ("abort"), or a
// SIGSEGV sent to itself ("sent-segv"). It says "ready" when it waits.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/start.h"

namespace {

volatile int keep_going = 1;

// A page of its own, made read-only before it is written.
alignas(4096) char page[4096];

// Frames that no compiler folds away, until the stack runs out.
int deeper(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (keep_going == 0) return frame[0];
    return deeper(depth + 1) + frame[0];
}

}  // namespace

int main() {
    start_host_program();
    const char* fault = getenv("BRENNICK_FAULT_SIGNAL");
    if (fault == nullptr) return 2;
    if (write(STDOUT_FILENO, "ready\n", 6) != 6) return 2;
    char key = 0;
    if (read(STDIN_FILENO, &key, 1) != 1) return 2;
    if (strcmp(fault, "segv") == 0) {
        if (mprotect(page, sizeof page, PROT_READ) != 0) return 2;
        *static_cast<volatile char*>(page) = key;
    } else if (strcmp(fault, "stack") == 0) {
        return deeper(0);
    } else if (strcmp(fault, "abort") == 0) {
        abort();
    } else if (strcmp(fault, "sent-segv") == 0) {
        kill(getpid(), SIGSEGV);
    }
    return 3;  // the fault did not end the program
}
