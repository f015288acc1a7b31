// Start and end of the program, after startup.s has checked the processor,
// the DOS version and the memory.
#include "core/main_flow.h"
#include "platform/dos/dos.h"

namespace {

Int24Vector original_int24;

// AH=4Ch: ends the program with the exit code.
[[noreturn]] void dos_exit(uint8_t code) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
    __builtin_unreachable();
}

// The platform's own critical-error handler, in force between library routines.
void dos_install_platform_int24() {
    svc_set_int24(dos_own_vector(dos_platform_int24));
}

void dos_restore_original_int24() {
    svc_set_int24(original_int24);
}

}  // namespace

uint8_t dos_saved_break;

extern "C" void dos_start() {
    // Break checking is system-wide: it is switched off only for this run and
    // put back at every ending.
    dos_saved_break = svc_get_break();
    svc_set_break(0);
    svc_get_int24(original_int24);
    dos_install_platform_int24();
    // For the whole run only vectors that DOS itself puts back from the PSP
    // (22h-24h) are changed; INT 1Bh only while breaks are held, and every
    // ending puts it back, DOS's own too (int24.s).
    dos_set_vector(0x23, dos_own_vector(dos_int23).value);
    dos_start_break_watch();
    brennick_main();
}

void plat_end_program() {
    // DOS takes INT 24h back from the PSP anyway; putting it back here keeps
    // the ending the same whoever looks at the vector.
    dos_restore_original_int24();
    dos_put_back_int1b();
    svc_set_break(dos_saved_break);
    dos_exit(0);
}
