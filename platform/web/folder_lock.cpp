// The folder lock. A page's folder offers no lock that another tab or
// program would see, so the run goes on without one.
#include "platform/program.h"

bool plat_lock_folder() {
    return true;
}

void plat_unlock_folder() {}
