// Start and end of the program, after startup.s has checked the processor,
// the DOS version and the memory.
#include "platform/dos/dos.h"

namespace {

uint8_t saved_break;
Int24Vector original_int24;
uint32_t original_int1b;

}  // namespace

void dos_install_platform_int24() {
    svc_set_int24(dos_own_vector(dos_platform_int24));
}

void dos_restore_original_int24() {
    svc_set_int24(original_int24);
}

extern "C" void dos_start() {
    // Break checking is system-wide: it is switched off only for this run and
    // put back at every ending.
    saved_break = svc_get_break();
    svc_set_break(0);
    svc_get_int24(original_int24);
    dos_install_platform_int24();
    // DOS puts INT 23h back from the PSP at the end; INT 1Bh it leaves alone.
    dos_set_vector(0x23, dos_own_vector(dos_int23).value);
    original_int1b = dos_get_vector(0x1B);
    dos_set_vector(0x1B, dos_own_vector(dos_int1b).value);
    brennick_main();
}

void plat_end_program() {
    // DOS takes INT 24h back from the PSP anyway; putting it back here keeps
    // the ending the same whoever looks at the vector.
    dos_restore_original_int24();
    dos_set_vector(0x1B, original_int1b);
    svc_set_break(saved_break);
    asm volatile("int $0x21" : : "a"(uint16_t{0x4C00}));
    __builtin_unreachable();
}
