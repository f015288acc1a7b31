// Start and end of the program on the page. The page calls main once per
// run, in a module of its own (run.js); the end tells the page and then waits
// for ever, so that nothing of the program runs after it.
#include <emscripten.h>

#include "core/main_flow.h"
#include "platform/program.h"

EM_ASYNC_JS(void, web_end, (), {
    Module.onEnd();
    await new Promise(function(){});
});

int main() {
    brennick_main();
}

void plat_end_program() {
    web_end();
    __builtin_unreachable();
}
