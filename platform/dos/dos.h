// What the pieces of the DOS platform share: the cells that start-up and the
// critical-error handlers (startup.s, int24.s) fill in, and small helpers.
#pragma once

#include <stdint.h>

#include "core/messages.h"
#include "platform/program.h"

extern "C" {
// The DOS version found at start-up (AH=30h).
extern uint8_t dos_major;
extern uint8_t dos_minor;
// The break checking found at start-up, put back at every ending (the
// critical-error handlers put it back too before DOS ends the program).
extern uint8_t dos_saved_break;

// Filled in by the critical-error handlers; the flag says they ran.
extern volatile uint8_t lib_crit_flag, lib_crit_device, lib_crit_has_extended;
extern volatile uint16_t lib_crit_extended;
extern volatile uint8_t plat_crit_flag, plat_crit_device, plat_crit_has_extended;
extern volatile uint16_t plat_crit_extended;

// The handlers themselves (far entry points in our code segment).
void dos_library_int24();
void dos_platform_int24();
void dos_int23();  // break-key exit request: ignored
void dos_int1b();  // Ctrl+Break seen by the BIOS, while breaks are held: ignored

// INT 1Bh as the hold found it, and whether ours is in force instead
// (interrupts.cpp); the critical-error handlers' Abort puts it back too.
extern uint32_t dos_saved_int1b;
extern uint8_t dos_int1b_held;

// Called once by startup.s after the processor, DOS version and memory checks.
[[noreturn]] void dos_start();
}

// The offset of a near pointer: what a service takes in DX (DS = CS in a .COM).
inline uint16_t dos_offset_of(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// What an INT 21h function answered: None, or the DOS error code in AX when
// it set the carry flag.
inline DosError dos_outcome(bool carry, uint16_t ax) {
    return static_cast<DosError>(carry ? ax : 0);
}

// AH=35h and AH=25h: an interrupt vector as segment:offset (vectors.cpp).
uint32_t dos_get_vector(uint8_t number);
void dos_set_vector(uint8_t number, uint32_t vector);

// The vector of one of our own handlers: our code segment and its offset.
Int24Vector dos_own_vector(void (*handler)());

// Device information of a handle (IOCTL AX=4400h); 0 when DOS refuses
// (console.cpp).
uint16_t dos_device_info(uint16_t handle);

// Device information bits: a device's, and a disk file's drive (0 for A:).
enum : uint16_t {
    kDevConsoleIn = 0x01,
    kDevConsoleOut = 0x02,
    kDevIsDevice = 0x80,
    kInfoDrive = 0x3F,
};

// The BIOS data area at segment 40h: a byte and a word read, a byte written.
// Inline, as each is a few instructions.
inline uint8_t bios_data_byte(uint16_t offset) {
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

inline uint16_t bios_data_word(uint16_t offset) {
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

inline void bios_data_set_byte(uint16_t offset, uint8_t value) {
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

// A handle is the console device, for input (kDevConsoleIn) or output
// (kDevConsoleOut).
inline bool dos_is_console(uint16_t handle, uint16_t direction) {
    const uint16_t info = dos_device_info(handle);
    return (info & kDevIsDevice) != 0 && (info & direction) != 0;
}

// The standard handles that DOS opens for every program.
enum : uint16_t { kDosStdin = 0, kDosStdout = 1, kDosStderr = 2 };

// A line of core/messages.h as DOS prints it: N - 1 bytes, CR, LF and '$'
// for AH=09h (refusals.cpp).
template <unsigned N>
struct DosLine {
    char bytes[N + 2];
};

// Forgets a Ctrl+Break pressed before the run (keyboard.cpp).
void dos_start_break_watch();

// Clears the BIOS break flag; true when it was set (keyboard.cpp).
bool dos_take_break_flag();

// While held, break keys typed are taken from the keyboard before each line
// is printed, so that DOS does not echo them (console.cpp).
void dos_hold_break_keys(bool held);

// Puts INT 1Bh back when the hold still has it (interrupts.cpp).
void dos_put_back_int1b();
