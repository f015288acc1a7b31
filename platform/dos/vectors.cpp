// Interrupt vectors: reading and setting one (AH=35h, AH=25h), and the vector
// of one of our own handlers.
#include "platform/dos/dos.h"

uint32_t dos_get_vector(uint8_t number) {
    uint16_t segment, offset;
    // AH=35h answers in ES:BX; the compiled code relies on ES = DS.
    asm volatile(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "mov %%es, %%ax\n\t"
        "popw %%es"
        : "=a"(segment), "=b"(offset)
        : "a"(static_cast<uint16_t>(0x3500 | number)));
    return (static_cast<uint32_t>(segment) << 16) | offset;
}

void dos_set_vector(uint8_t number, uint32_t vector) {
    // AH=25h takes the vector in DS:DX.
    asm volatile(
        "pushw %%ds\n\t"
        "mov %%cx, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"(static_cast<uint16_t>(0x2500 | number)), "c"(static_cast<uint16_t>(vector >> 16)),
          "d"(static_cast<uint16_t>(vector))
        : "memory");
}

Int24Vector dos_own_vector(void (*handler)()) {
    uint16_t segment;
    asm("mov %%cs, %0" : "=r"(segment));
    Int24Vector vector;
    vector.value = (static_cast<uint32_t>(segment) << 16) | dos_offset_of(reinterpret_cast<const void*>(handler));
    return vector;
}
