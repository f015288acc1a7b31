// The end of the host program (its start is main.cpp, the entry point, kept
// out of the platform's library so that test programs can have their own).
#include <stdlib.h>

#include "platform/posix/host_files.h"
#include "platform/posix/terminal.h"
#include "platform/program.h"

void plat_end_program() {
    host_delete_put_off();
    terminal_restore();
    exit(0);
}
