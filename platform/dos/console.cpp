// The screen. Output goes through DOS standard output so that it can be
// redirected; the BIOS is used only to clear a screen that is really there.
#include "platform/dos/dos.h"

namespace {

// ---- one wrapper per DOS or BIOS call ----

// INT 16h AH=01h: the next key in the BIOS buffer, left there; false when none.
bool bios_peek_key(uint16_t& key) {
    uint16_t ax = 0x0100;
    bool none;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "cc");
    key = ax;
    return !none;
}

// INT 16h AH=00h: takes the next key from the BIOS buffer.
void bios_take_key() {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
}

// INT 10h AH=0Fh: the text width (AH) and the active page (BH).
void bios_video_state(uint8_t& columns, uint8_t& page) {
    uint16_t ax = 0x0F00, bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "cc");
    columns = static_cast<uint8_t>(ax >> 8);
    page = static_cast<uint8_t>(bx >> 8);
}

// INT 10h AH=06h AL=0: blanks the window from row 0, column 0 to the given
// corner in the attribute given. Some BIOSes destroy BP here.
void bios_blank_window(uint8_t last_row, uint8_t last_column, uint8_t attribute) {
    asm volatile(
        "push %%bp\n\t"
        "int $0x10\n\t"
        "pop %%bp"
        :
        : "a"(uint16_t{0x0600}), "b"(static_cast<uint16_t>(attribute << 8)), "c"(uint16_t{0}),
          "d"(static_cast<uint16_t>((last_row << 8) | last_column))
        : "cc", "memory");
}

// INT 10h AH=02h: the cursor to row 0, column 0 of a page.
void bios_cursor_home(uint8_t page) {
    asm volatile("int $0x10" : : "a"(uint16_t{0x0200}), "b"(static_cast<uint16_t>(page << 8)), "d"(uint16_t{0}) : "cc");
}

const uint16_t kBiosLastRow = 0x84;  // BIOS data area: rows - 1, where an EGA or later keeps it

// ---- the logic ----

// Set while breaks are held (interrupts.cpp).
bool break_keys_held = false;

// A break key waiting in the BIOS buffer: Ctrl+C (ASCII 3) or what Ctrl+Break
// leaves there (0, 0).
bool is_break_key(uint16_t key) {
    return key == 0 || (key & 0xFF) == 3;
}

// Even with break checking off, DOS looks at the keyboard and at the BIOS
// break flag while it writes to the console and echoes "^C" for a break it
// finds there, which reads as if the run had stopped. While breaks are held,
// break keys at the head of the buffer are taken first, and the flag
// cleared; any other key stays for the prompt after.
void drop_held_break_keys() {
    if (!break_keys_held) return;
    uint16_t key;
    while (bios_peek_key(key) && is_break_key(key)) bios_take_key();
    dos_take_break_flag();
}

void write_handle(uint16_t handle, const void* bytes, uint16_t count) {
    if (count == 0) return;
    uint16_t done = 0;
    svc_write(handle, bytes, count, done);
}

void write_line(uint16_t handle, const String& line) {
    static const char kLineEnd[2] = {'\r', '\n'};
    drop_held_break_keys();
    write_handle(handle, line.bytes, line.length);
    write_handle(handle, kLineEnd, 2);
}

}  // namespace

uint16_t dos_device_info(uint16_t handle) {
    uint16_t ax = 0x4400;
    uint16_t dx;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=d"(dx), "=@ccc"(carry) : "b"(handle));
    return carry ? 0 : dx;
}

void plat_clear_screen() {
    if (!dos_is_console(kDosStdout, kDevConsoleOut)) return;
    uint8_t columns, page;
    bios_video_state(columns, page);
    uint8_t last_row = bios_data_byte(kBiosLastRow);
    if (last_row == 0) last_row = 24;  // a CGA or MDA BIOS keeps no row count
    bios_blank_window(last_row, static_cast<uint8_t>(columns - 1), 0x07);
    bios_cursor_home(page);
}

void dos_hold_break_keys(bool held) {
    // A break typed since the last line was held too: it goes before the
    // hold ends, so that the next wait for a key still waits.
    drop_held_break_keys();
    break_keys_held = held;
}

void plat_print(const String& text) {
    drop_held_break_keys();
    write_handle(kDosStdout, text.bytes, text.length);
}

void plat_print_line(const String& line) {
    write_line(kDosStdout, line);
}

void plat_print_error_line(const String& line) {
    write_line(kDosStderr, line);
}

// The program's own lines are all a DOS user reads.
void plat_tell_why(WhyNot) {}
