// Holding interrupts. Nothing on a page can stop the program in the middle
// of a step but the page going away; while the files are worked on, the page
// asks before it is closed or left (page.js).
#include <emscripten.h>

#include "platform/program.h"

EM_JS(void, web_hold, (int32_t held), {
    if (Module.onHold) Module.onHold(held != 0);
});

void plat_hold_interrupts() {
    web_hold(1);
}

void plat_release_interrupts() {
    web_hold(0);
}
