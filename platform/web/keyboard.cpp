// The keyboard is the page's (console.js turns a key pressed on the console
// into a DOS key). The program gives the browser its turn while it waits:
// a poll that finds no key waits for the next one, which the main flow's
// loop of polls would do all the same, and never spins.
#include <emscripten.h>

#include "platform/program.h"

// The next key: its character code, or kWebExtendedKey plus the scan code of
// a function, cursor or editing key; -1 when the keys have ended (a test's
// keys, which run out as a redirected input does; the page's never do).
EM_ASYNC_JS(int32_t, web_next_key, (), { return await Module.keys.next(); });
EM_JS(void, web_flush_keys, (), { Module.keys.flush(); });

namespace {

const int32_t kWebExtendedKey = 0x10000;

void take_key(String& key) {
    str_clear(key);
    const int32_t next = web_next_key();
    if (next < 0) plat_end_program();
    if (next < kWebExtendedKey) {
        str_from_code(key, static_cast<uint8_t>(next));
        return;
    }
    const unsigned char pair[2] = {0, static_cast<unsigned char>(next - kWebExtendedKey)};
    str_assign_bytes(key, pair, 2);
}

}  // namespace

void plat_poll_key(String& key) {
    take_key(key);
}

void plat_wait_key(String& key) {
    take_key(key);
}

bool plat_console_interactive() {
    return true;
}

void plat_pause_short() {
    emscripten_sleep(250);
}

void plat_flush_keyboard() {
    web_flush_keys();
}
