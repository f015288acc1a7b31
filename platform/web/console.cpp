// The screen is the page's 80-by-25 console (console.js): the bytes go to
// it as they are, and a line ends as DOS ends one, CR and LF.
#include <emscripten.h>

#include "platform/program.h"

EM_JS(void, web_screen_write, (const unsigned char* bytes, int32_t count),
      { Module.screen.write(HEAPU8.subarray(bytes, bytes + count)); });
EM_JS(void, web_screen_clear, (), { Module.screen.clear(); });

void plat_clear_screen() {
    web_screen_clear();
}

void plat_print(const String& text) {
    web_screen_write(text.bytes, text.length);
}

void plat_print_line(const String& line) {
    static const unsigned char kLineEnd[2] = {'\r', '\n'};
    web_screen_write(line.bytes, line.length);
    web_screen_write(kLineEnd, 2);
}

// A page has no standard error: its one screen is where the user looks.
void plat_print_error_line(const String& line) {
    plat_print_line(line);
}

// The program's own lines are all the page shows.
void plat_tell_why(WhyNot) {}

// A page reads no redirected input and writes no file of its output.
bool plat_stream_is_own_file(uint8_t) {
    return false;
}
