// The main-flow harness: BRENNICK.COM's own core and DOS platform, linked
// with fail21.s, which makes chosen deletes and renames fail. The linker's
// --wrap puts this file's entry between the platform's start-up and the
// main flow, to read the rules from the command tail and hook INT 21h.
//
//     PLACES 41:QBASIC.BAK:C05 56:QBASIC.$$$:D02
//
// fails the delete of QBASIC.BAK with DOS code 5 and the rename of
// QBASIC.$$$ with device error 2 (drive not ready) raised through INT 24h.
//
// "PLACES MIDNIGHT" instead runs the short pause of the untrapped-error
// prompt across midnight of the BIOS clock and prints the DOS date before
// and after ("date 2026-12-22 2026-12-23"): a pause that read the clock
// through INT 1Ah would take the midnight flag that DOS needs to move its
// date on. A control comes first, a line of the same form: midnight passed
// in a wait of the harness's own ("control 2026-12-21 2026-12-22"), which
// shows whether the kernel moves its date on at all.
//
// It also measures the stack: the free space between the end of the data and
// the stack is painted before the main flow runs, and at the end of the
// program the line "stack used N of R" tells how deep the stack went below
// the top of the segment and what the linker script reserves for it.
#include "platform/dos/dos.h"
#include "tests/dos/programs/decimal.h"

extern "C" {
extern char __bss_end[];
extern char STACK_RESERVE[];  // a linker-script number: its "address" is the value
[[noreturn]] void __real_plat_end_program();
[[noreturn]] void __wrap_plat_end_program();
void fail21_entry();
extern uint32_t fail_old21;
extern unsigned char fail_rules[];
[[noreturn]] void __real_brennick_main();
[[noreturn]] void __wrap_brennick_main();
}

namespace {

const uint8_t kPaint = 0xA5;
const uint16_t kTop = 0xFFFE;  // where DOS puts SP for a .COM with a whole segment

void print(const char* text) {
    uint16_t length = 0, done = 0;
    while (text[length] != '\0') ++length;
    svc_write(1, text, length, done);
}

void print_number(uint16_t value) {
    char digits[12];
    print(decimal(value, digits));
}

uint16_t stack_pointer() {
    uint16_t sp;
    asm volatile("mov %%sp, %0" : "=r"(sp));
    return sp;
}

// Everything from the end of the data up to a little below the current
// stack pointer.
void paint_stack() {
    uint16_t from = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__bss_end));
    uint16_t count = static_cast<uint16_t>(stack_pointer() - 64 - from);
    asm volatile("rep stosb" : "+D"(from), "+c"(count) : "a"(kPaint) : "memory");
}

// The lowest byte the stack reached: the first one above the data that is
// no longer paint.
uint16_t stack_low_water() {
    const volatile uint8_t* p = reinterpret_cast<const volatile uint8_t*>(__bss_end);
    while (*p == kPaint) ++p;
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// AH=2Ah: the DOS date.
void dos_date(uint16_t& year, uint8_t& month, uint8_t& day) {
    uint16_t ax = 0x2A00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx));
    year = cx;
    month = static_cast<uint8_t>(dx >> 8);
    day = static_cast<uint8_t>(dx & 0xFF);
}

void print_date() {
    uint16_t year;
    uint8_t month, day;
    dos_date(year, month, day);
    print(" ");
    print_number(year);
    print(month < 10 ? "-0" : "-");
    print_number(month);
    print(day < 10 ? "-0" : "-");
    print_number(day);
}

// The BIOS clock (0040:006Ch) two ticks before its midnight (1800B0h ticks),
// the midnight flag (0040:0070h) clear.
void clock_to_just_before_midnight() {
    asm volatile(
        "pushw %%es\n\t"
        "mov $0x40, %%ax\n\t"
        "mov %%ax, %%es\n\t"
        "cli\n\t"
        "movl $0x1800AE, %%es:0x6C\n\t"
        "movb $0, %%es:0x70\n\t"
        "sti\n\t"
        "popw %%es"
        :
        :
        : "ax", "memory");
}

// The control: the same midnight passed in a wait of the harness's own,
// which reads the tick count alone (no INT 1Ah, no time given away). The
// DOS date then moves on only if the kernel minds the BIOS midnight flag
// itself when it reads its clock; some do not.
void wait_across_midnight() {
    clock_to_just_before_midnight();
    const uint16_t kTickCount = 0x6C, kTicks = 5;
    const uint16_t start = bios_data_word(kTickCount);
    while (static_cast<uint16_t>(bios_data_word(kTickCount) - start) < kTicks) {
    }
}

[[noreturn]] void pause_across_midnight() {
    print("control");
    print_date();
    wait_across_midnight();
    print_date();
    print("\r\ndate");
    print_date();
    clock_to_just_before_midnight();
    plat_pause_short();
    print_date();
    print("\r\n");
    plat_end_program();
}

const uint16_t kRules = 2;
const uint16_t kRuleSize = 18;
const uint16_t kNameMax = 12;

uint8_t psp_byte(uint16_t offset) {
    uint8_t value;
    asm("movb (%1), %0" : "=q"(value) : "b"(offset) : "memory");
    return value;
}

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<uint8_t>(c & 0xDF);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The extended error DOS gives with each device code the tests use.
uint16_t extended_for(uint8_t device) {
    switch (device) {
        case 0: return 0x13;   // write protect
        case 2: return 0x15;   // not ready
        default: return 0x1F;  // general failure
    }
}

// One rule "FF:NAME:Kvv" from the tail at offset at; false when malformed.
bool parse_rule(uint16_t& at, uint16_t end, unsigned char* rule) {
    if (at + 3 > end) return false;
    const int high = hex_digit(psp_byte(at)), low = hex_digit(psp_byte(at + 1));
    if (high < 0 || low < 0 || psp_byte(at + 2) != ':') return false;
    rule[0] = static_cast<unsigned char>(high * 16 + low);
    at += 3;
    uint16_t length = 0;
    while (at < end && psp_byte(at) != ':' && length < kNameMax) rule[5 + length++] = psp_byte(at++);
    rule[5 + length] = 0;
    if (at + 4 > end || psp_byte(at) != ':') return false;
    rule[1] = psp_byte(at + 1);
    const int vhigh = hex_digit(psp_byte(at + 2)), vlow = hex_digit(psp_byte(at + 3));
    if (vhigh < 0 || vlow < 0) return false;
    rule[2] = static_cast<unsigned char>(vhigh * 16 + vlow);
    const uint16_t extended = extended_for(rule[2]);
    rule[3] = static_cast<unsigned char>(extended & 0xFF);
    rule[4] = static_cast<unsigned char>(extended >> 8);
    at += 4;
    return true;
}

}  // namespace

void __wrap_brennick_main() {
    const uint16_t end = static_cast<uint16_t>(0x81 + psp_byte(0x80));
    uint16_t at = 0x81;
    paint_stack();
    while (at < end && psp_byte(at) == ' ') ++at;
    if (at < end && psp_byte(at) == 'M') pause_across_midnight();
    for (uint16_t rule = 0; rule < kRules; ++rule) {
        while (at < end && psp_byte(at) == ' ') ++at;
        if (at >= end) break;
        if (!parse_rule(at, end, fail_rules + rule * kRuleSize)) {
            static const char kBad[] = "PLACES: bad rule\r\n";
            uint16_t done = 0;
            svc_write(1, kBad, sizeof kBad - 1, done);
            plat_end_program();
        }
    }
    fail_old21 = dos_get_vector(0x21);
    dos_set_vector(0x21, dos_own_vector(fail21_entry).value);
    __real_brennick_main();
}

void __wrap_plat_end_program() {
    const uint16_t used = static_cast<uint16_t>(kTop - stack_low_water());
    print("stack used ");
    print_number(used);
    print(" of ");
    print_number(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(STACK_RESERVE)));
    print("\r\n");
    __real_plat_end_program();
}
