// Screen and keyboard. Output goes through DOS standard output so that it can
// be redirected; the BIOS is used only to clear a screen that is really there.
#include "platform/dos/dos.h"

namespace {

const uint16_t kStdin = 0;
const uint16_t kStdout = 1;

bool stdin_is_console() {
    uint16_t info = dos_device_info(kStdin);
    return (info & kDevIsDevice) != 0 && (info & kDevConsoleIn) != 0;
}

bool stdout_is_console() {
    uint16_t info = dos_device_info(kStdout);
    return (info & kDevIsDevice) != 0 && (info & kDevConsoleOut) != 0;
}

void write_stdout(const void* bytes, uint16_t count) {
    if (count == 0) return;
    uint16_t done = 0;
    svc_write(kStdout, bytes, count, done);
}

// AH=06h DL=FFh: a character when one is waiting, never waits, checks no break.
bool direct_console_input(uint8_t& code) {
    uint16_t ax = 0x0600;
    bool none;
    asm volatile("int $0x21" : "+a"(ax), "=@ccz"(none) : "d"(uint16_t{0x00FF}));
    code = static_cast<uint8_t>(ax & 0xFF);
    return !none;
}

// AH=07h: waits for a character; no echo, no break check.
uint8_t console_input_no_echo() {
    uint16_t ax = 0x0700;
    asm volatile("int $0x21" : "+a"(ax));
    return static_cast<uint8_t>(ax & 0xFF);
}

// One byte of redirected input; its end ends the program, as the main flow
// expects of an input that runs out at a prompt.
uint8_t read_redirected_byte() {
    uint8_t byte = 0;
    uint16_t done = 0;
    if (svc_read(kStdin, &byte, 1, done) != 0 || done == 0) plat_end_program();
    return byte;
}

// Lets a multitasker (Windows, OS/2, DOSBox) run others while we wait. INT 2Fh
// is the multiplex interrupt from DOS 3 on; under DOS 2 its vector may be empty.
void give_up_time_slice() {
    if (dos_major < 3) return;
    uint16_t ax = 0x1680;
    asm volatile("int $0x2f" : "+a"(ax) : : "cc");
}

uint16_t bios_ticks() {
    uint16_t cx, dx;
    asm volatile("int $0x1a" : "=c"(cx), "=d"(dx) : "a"(uint16_t{0x0000}) : "cc");
    return dx;
}

}  // namespace

void plat_clear_screen() {
    if (!stdout_is_console()) return;
    // Current video page and width (AH=0Fh); the row count from the BIOS data
    // area (0040:0084, rows - 1) where an EGA or later keeps it, else 25 rows.
    uint16_t ax = 0x0F00, bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "cc");
    uint8_t columns = static_cast<uint8_t>(ax >> 8);
    uint8_t page = static_cast<uint8_t>(bx >> 8);
    uint8_t last_row;
    asm volatile(
        "pushw %%es\n\t"
        "mov $0x40, %%bx\n\t"
        "mov %%bx, %%es\n\t"
        "movb %%es:0x84, %0\n\t"
        "popw %%es"
        : "=q"(last_row)
        :
        : "bx");
    if (last_row == 0) last_row = 24;
    uint16_t window_end = static_cast<uint16_t>((last_row << 8) | static_cast<uint8_t>(columns - 1));
    // AH=06h AL=0 blanks the window in the attribute in BH.
    asm volatile(
        "push %%bp\n\t"
        "int $0x10\n\t"
        "pop %%bp"
        :
        : "a"(uint16_t{0x0600}), "b"(uint16_t{0x0700}), "c"(uint16_t{0}), "d"(window_end)
        : "cc", "memory");
    asm volatile("int $0x10" : : "a"(uint16_t{0x0200}), "b"(static_cast<uint16_t>(page << 8)), "d"(uint16_t{0}) : "cc");
}

void plat_print(const String& text) {
    write_stdout(text.bytes, text.length);
}

void plat_print_line(const String& line) {
    static const char kLineEnd[2] = {'\r', '\n'};
    write_stdout(line.bytes, line.length);
    write_stdout(kLineEnd, 2);
}

void plat_poll_key(String& key) {
    str_release(key);
    if (!stdin_is_console()) {
        // AH=06h cannot tell the end of a redirected input: MS-DOS then says
        // "no key" for ever and DOSBox 0.74 hands back an undefined byte.
        str_from_code(key, read_redirected_byte());
        return;
    }
    uint8_t code;
    if (!direct_console_input(code)) {
        give_up_time_slice();
        return;
    }
    // Ctrl+Break empties the buffer and leaves one key, 0 then 0 (or 3 where
    // a console driver turns it into Ctrl+C): the next key read is its own.
    const bool after_break = break_pressed != 0;
    break_pressed = 0;
    if (code != 0) {
        if (!(after_break && code == 3)) str_from_code(key, code);
        return;
    }
    // An extended key: 0, then its scan code; 0, 0 and a lone 0 are dropped.
    uint8_t scan = 0;
    if (!direct_console_input(scan) || scan == 0) return;
    unsigned char pair[2] = {0, scan};
    str_assign_bytes(key, pair, 2);
}

void plat_wait_key(String& key) {
    str_release(key);
    if (!stdin_is_console()) {
        str_from_code(key, read_redirected_byte());
        return;
    }
    uint8_t code = console_input_no_echo();
    if (code != 0) {
        str_from_code(key, code);
        return;
    }
    // Take the scan code too, so no half of the key is left behind.
    unsigned char pair[2] = {0, console_input_no_echo()};
    str_assign_bytes(key, pair, 2);
}

bool plat_console_interactive() {
    return stdin_is_console() && stdout_is_console();
}

void plat_pause_short() {
    // About a quarter of a second: 5 ticks of the 18.2 Hz BIOS clock. The
    // count wraps at midnight, which the unsigned difference absorbs.
    const uint16_t kTicks = 5;
    uint16_t start = bios_ticks();
    while (static_cast<uint16_t>(bios_ticks() - start) < kTicks) give_up_time_slice();
}

void plat_flush_keyboard() {
    asm volatile("int $0x21" : : "a"(uint16_t{0x0C00}) : "cc");
}
