/*
 * Restores the terminal first, because exit(0) never returns here.
 */
#include <stdlib.h>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

void plat_end_program() {
    terminal_restore();
    exit(0);
}
