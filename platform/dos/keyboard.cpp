// The keyboard: keys read through DOS (no echo, no break check) or one byte
// of redirected input, the BIOS break flag, the short pause and the slices of
// time given back to a multitasker while waiting.
#include "platform/dos/dos.h"

namespace {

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

// BIOS data area cells.
const uint16_t kBiosTickCount = 0x6C;  // low word of the timer ticks since midnight
const uint16_t kBiosBreakFlag = 0x71;  // bit 7: Ctrl+Break was pressed
const uint8_t kBreakBit = 0x80;

// ---- the logic ----

bool stdin_is_console() {
    return dos_is_console(kDosStdin, kDevConsoleIn);
}

// One byte of redirected input; its end ends the program, as the main flow
// expects of an input that runs out at a prompt.
uint8_t read_redirected_byte() {
    uint8_t byte = 0;
    uint16_t done = 0;
    if (svc_read(kDosStdin, &byte, 1, done) != DosError::None || done == 0) plat_end_program();
    return byte;
}

// INT 2Fh is the multiplex interrupt from DOS 3 on; under DOS 2 its vector
// may be empty.
void give_up_time_slice() {
    if (dos_major >= 3) dos_release_time_slice();
}

}  // namespace

// True once for each Ctrl+Break since the last look: the BIOS sets the flag
// and leaves it set, so we clear it. The kernel's console input and output
// look at it too: left set, it shows "^C" and ends a wait for a key.
bool dos_take_break_flag() {
    const uint8_t flag = bios_data_byte(kBiosBreakFlag);
    if ((flag & kBreakBit) == 0) return false;
    bios_data_set_byte(kBiosBreakFlag, static_cast<uint8_t>(flag & ~kBreakBit));
    return true;
}

void dos_start_break_watch() {
    dos_take_break_flag();
}

void plat_poll_key(String& key) {
    str_clear(key);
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
    const bool after_break = dos_take_break_flag();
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
    str_clear(key);
    if (!stdin_is_console()) {
        str_from_code(key, read_redirected_byte());
        return;
    }
    uint8_t code = dos_console_input_no_echo();
    if (code != 0) {
        str_from_code(key, code);
    } else {
        // Take the scan code too, so no half of the key is left behind.
        unsigned char pair[2] = {0, dos_console_input_no_echo()};
        str_assign_bytes(key, pair, 2);
    }
    // A Ctrl+Break that ended the wait leaves no "^C" behind.
    dos_take_break_flag();
}

bool plat_console_interactive() {
    return stdin_is_console() && dos_is_console(kDosStdout, kDevConsoleOut);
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
    dos_take_break_flag();  // a Ctrl+Break typed ahead goes with the keys
}
