// The folder lock. One program runs at a time on DOS; a multitasker's second
// window sees the same files, but DOS offers no lock that every version knows.
#include "platform/program.h"

bool plat_lock_folder() {
    return true;
}

void plat_unlock_folder() {}
