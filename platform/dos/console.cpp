// Screen and keyboard. Output goes through DOS standard output so that it can
// be redirected; the BIOS is used only to clear a screen that is really there.
#include "platform/dos/dos.h"

namespace {

const uint16_t kStdin = 0;
const uint16_t kStdout = 1;

// ---- one wrapper per DOS or BIOS call ----

// AH=06h DL=FFh: a character when one is waiting, never waits, checks no break.
bool dos_direct_console_input(uint8_t& code) {
    uint16_t ax = 0x0600;
    bool none;
    asm volatile("int $0x21" : "+a"(ax), "=@ccz"(none) : "d"(uint16_t{0x00FF}));
    code = static_cast<uint8_t>(ax & 0xFF);
    return !none;
}

// AH=07h: waits for a character; no echo, no break check.
uint8_t dos_console_input_no_echo() {
    uint16_t ax = 0x0700;
    asm volatile("int $0x21" : "+a"(ax));
    return static_cast<uint8_t>(ax & 0xFF);
}

// AX=0C00h: empties the keyboard buffer and reads nothing.
void dos_flush_keyboard() {
    asm volatile("int $0x21" : : "a"(uint16_t{0x0C00}) : "cc");
}

// INT 2Fh AX=1680h: lets a multitasker (Windows, OS/2, DOSBox) run others.
void dos_release_time_slice() {
    uint16_t ax = 0x1680;
    asm volatile("int $0x2f" : "+a"(ax) : : "cc");
}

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

// The BIOS data area at segment 40h: a byte and a word read, a byte written.
uint8_t bios_data_byte(uint16_t offset) {
    uint8_t value;
    asm volatile(
        "pushw %%es\n\t"
        "mov $0x40, %%ax\n\t"
        "mov %%ax, %%es\n\t"
        "movb %%es:(%%bx), %%al\n\t"
        "popw %%es"
        : "=a"(value)
        : "b"(offset)
        : "memory");
    return value;
}

uint16_t bios_data_word(uint16_t offset) {
    uint16_t value;
    asm volatile(
        "pushw %%es\n\t"
        "mov $0x40, %%ax\n\t"
        "mov %%ax, %%es\n\t"
        "movw %%es:(%%bx), %%ax\n\t"
        "popw %%es"
        : "=a"(value)
        : "b"(offset)
        : "memory");
    return value;
}

void bios_data_set_byte(uint16_t offset, uint8_t value) {
    asm volatile(
        "pushw %%es\n\t"
        "mov $0x40, %%dx\n\t"
        "mov %%dx, %%es\n\t"
        "movb %%al, %%es:(%%bx)\n\t"
        "popw %%es"
        :
        : "a"(value), "b"(offset)
        : "dx", "memory");
}

// BIOS data area cells.
const uint16_t kBiosTickCount = 0x6C;  // low word of the timer ticks since midnight
const uint16_t kBiosBreakFlag = 0x71;  // bit 7: Ctrl+Break was pressed
const uint16_t kBiosLastRow = 0x84;    // rows - 1, where an EGA or later keeps it
const uint8_t kBreakBit = 0x80;

// ---- the logic ----

// Set while breaks are held (fileops.cpp).
bool break_keys_held = false;

// A break key waiting in the BIOS buffer: Ctrl+C (ASCII 3) or what Ctrl+Break
// leaves there (0, 0).
bool is_break_key(uint16_t key) {
    return key == 0 || (key & 0xFF) == 3;
}

// Even with break checking off, DOS looks at the keyboard while it writes to
// the console and echoes "^C" for a break key it finds there, which reads as
// if the run had stopped. While breaks are held, break keys at the head of
// the buffer are taken first; any other key stays for the prompt after.
void drop_held_break_keys() {
    if (!break_keys_held) return;
    uint16_t key;
    while (bios_peek_key(key) && is_break_key(key)) bios_take_key();
}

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

// One byte of redirected input; its end ends the program, as the main flow
// expects of an input that runs out at a prompt.
uint8_t read_redirected_byte() {
    uint8_t byte = 0;
    uint16_t done = 0;
    if (svc_read(kStdin, &byte, 1, done) != 0 || done == 0) plat_end_program();
    return byte;
}

// INT 2Fh is the multiplex interrupt from DOS 3 on; under DOS 2 its vector
// may be empty.
void give_up_time_slice() {
    if (dos_major >= 3) dos_release_time_slice();
}

// True once for each Ctrl+Break since the last look: the BIOS sets the flag
// and leaves it set, so we clear it.
bool take_break_flag() {
    const uint8_t flag = bios_data_byte(kBiosBreakFlag);
    if ((flag & kBreakBit) == 0) return false;
    bios_data_set_byte(kBiosBreakFlag, static_cast<uint8_t>(flag & ~kBreakBit));
    return true;
}

}  // namespace

void dos_start_break_watch() {
    take_break_flag();
}

void plat_clear_screen() {
    if (!stdout_is_console()) return;
    uint8_t columns, page;
    bios_video_state(columns, page);
    uint8_t last_row = bios_data_byte(kBiosLastRow);
    if (last_row == 0) last_row = 24;  // a CGA or MDA BIOS keeps no row count
    bios_blank_window(last_row, static_cast<uint8_t>(columns - 1), 0x07);
    bios_cursor_home(page);
}

void dos_hold_break_keys(bool held) {
    break_keys_held = held;
}

void plat_print(const String& text) {
    drop_held_break_keys();
    write_stdout(text.bytes, text.length);
}

void plat_print_line(const String& line) {
    static const char kLineEnd[2] = {'\r', '\n'};
    drop_held_break_keys();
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
    if (!dos_direct_console_input(code)) {
        give_up_time_slice();
        return;
    }
    // Ctrl+Break empties the buffer and leaves one key, 0 then 0, or 3 where
    // the console driver turns it into Ctrl+C (MS-DOS and FreeDOS do): the
    // key read after the BIOS raised its break flag is the break's own.
    const bool after_break = take_break_flag();
    if (code != 0) {
        if (!(after_break && code == 3)) str_from_code(key, code);
        return;
    }
    // An extended key: 0, then its scan code; 0, 0 and a lone 0 are dropped.
    uint8_t scan = 0;
    if (!dos_direct_console_input(scan) || scan == 0) return;
    unsigned char pair[2] = {0, scan};
    str_assign_bytes(key, pair, 2);
}

void plat_wait_key(String& key) {
    str_release(key);
    if (!stdin_is_console()) {
        str_from_code(key, read_redirected_byte());
        return;
    }
    uint8_t code = dos_console_input_no_echo();
    if (code != 0) {
        str_from_code(key, code);
        return;
    }
    // Take the scan code too, so no half of the key is left behind.
    unsigned char pair[2] = {0, dos_console_input_no_echo()};
    str_assign_bytes(key, pair, 2);
}

bool plat_console_interactive() {
    return stdin_is_console() && stdout_is_console();
}

void plat_pause_short() {
    // About a quarter of a second: 5 ticks of the 18.2 Hz BIOS clock, read
    // from the BIOS data area. INT 1Ah AH=00h would do too, but it clears the
    // midnight flag that DOS needs to move its date on. At midnight the count
    // starts again from 0, which only ends this pause early.
    const uint16_t kTicks = 5;
    const uint16_t start = bios_data_word(kBiosTickCount);
    while (static_cast<uint16_t>(bios_data_word(kBiosTickCount) - start) < kTicks) give_up_time_slice();
}

void plat_flush_keyboard() {
    dos_flush_keyboard();
}
