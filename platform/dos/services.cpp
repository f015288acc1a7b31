// The DOS services of platform/services.h: one INT 21h function each, the
// registers it takes named in its constraints, the carry flag turned into
// None or the error in AX.
#include "platform/dos/dos.h"

uint8_t svc_dos_major() {
    uint16_t ax = 0x3000;
    asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "cc");
    // AL holds the major version and AH the minor one: DOS 3.30 answers AX=1E03h, and the mask
    // leaves 3.
    return static_cast<uint8_t>(ax & 0xFF);
}

// DOS keeps only the address, so the record must stay in place for as long as a search may write
// to it.
void svc_set_dta(FindRecord* record) {
    asm volatile("int $0x21" : : "a"(uint16_t{0x1A00}), "d"(dos_offset_of(record)) : "memory");
}

uint8_t svc_get_break() {
    uint16_t dx;
    asm volatile("int $0x21" : "=d"(dx) : "a"(uint16_t{0x3300}) : "cc");
    return static_cast<uint8_t>(dx & 0xFF);
}

void svc_set_break(uint8_t on) {
    asm volatile("int $0x21" : : "a"(uint16_t{0x3301}), "d"(uint16_t{on}) : "cc");
}

void svc_get_int24(Int24Vector& vector) {
    vector.value = dos_get_vector(0x24);
}

void svc_set_int24(const Int24Vector& vector) {
    dos_set_vector(0x24, vector.value);
}

// Only builds the value; nothing changes until it is passed to svc_set_int24.
void svc_library_int24(Int24Vector& vector) {
    vector = dos_own_vector(dos_library_int24);
}

// An existing file of that name is cut to length zero. On failure handle keeps its old value,
// because AX then holds an error code.
DosError svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    uint16_t ax = 0x3C00;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "c"(attributes), "d"(dos_offset_of(name)) : "memory");
    if (!carry) handle = ax;
    return dos_outcome(carry, ax);
}

DosError svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    uint16_t ax = static_cast<uint16_t>(0x3D00 | mode);
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "d"(dos_offset_of(name)) : "memory");
    if (!carry) handle = ax;
    return dos_outcome(carry, ax);
}

DosError svc_close(uint16_t handle) {
    uint16_t ax = 0x3E00;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "b"(handle) : "memory");
    return dos_outcome(carry, ax);
}

DosError svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    uint16_t ax = 0x3F00;
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(carry)
                 : "b"(handle), "c"(count), "d"(dos_offset_of(buffer))
                 : "memory");
    // On failure AX is an error code and must not pass for a byte count. A file read that succeeds
    // with done below count has met the end of the file.
    done = carry ? 0 : ax;
    return dos_outcome(carry, ax);
}

DosError svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    uint16_t ax = 0x4000;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "b"(handle), "c"(count), "d"(dos_offset_of(data)) : "memory");
    // A full disk does not set carry: the call succeeds with done below count, so the two must be
    // compared. A count of 0 sets the file's length to the current position.
    done = carry ? 0 : ax;
    return dos_outcome(carry, ax);
}

DosError svc_delete(const char* name) {
    uint16_t ax = 0x4100;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "d"(dos_offset_of(name)) : "memory");
    return dos_outcome(carry, ax);
}

DosError svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    uint16_t ax = static_cast<uint16_t>(0x4200 | origin);
    uint16_t dx = static_cast<uint16_t>(offset);
    bool carry;
    // CX:DX carries the signed offset: -2 is FFFFFFFEh, so CX=FFFFh and DX=FFFEh. DX is an output
    // too, since the new position comes back in DX:AX: DX=1 and AX=0200h make 10200h.
    asm volatile("int $0x21"
                 : "+a"(ax), "+d"(dx), "=@ccc"(carry)
                 : "b"(handle), "c"(static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16))
                 : "memory");
    if (!carry) position = (static_cast<uint32_t>(dx) << 16) | ax;
    return dos_outcome(carry, ax);
}

DosError svc_get_attributes(const char* name, uint16_t& attributes) {
    uint16_t ax = 0x4300;
    uint16_t cx;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=@ccc"(carry) : "d"(dos_offset_of(name)) : "memory");
    if (!carry) attributes = cx;
    return dos_outcome(carry, ax);
}

DosError svc_set_attributes(const char* name, uint16_t attributes) {
    uint16_t ax = 0x4301;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "c"(attributes), "d"(dos_offset_of(name)) : "memory");
    return dos_outcome(carry, ax);
}

// The match goes to the record last given to svc_set_dta, so that call must come first.
DosError svc_find_first(const char* name, uint16_t attributes) {
    uint16_t ax = 0x4E00;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(carry) : "c"(attributes), "d"(dos_offset_of(name)) : "memory");
    return dos_outcome(carry, ax);
}

DosError svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    uint16_t ax = 0x5700;
    uint16_t time, date;
    bool carry;
    asm volatile("int $0x21" : "+a"(ax), "=c"(time), "=d"(date), "=@ccc"(carry) : "b"(handle));
    if (!carry) {
        stamp.part[0] = time;
        stamp.part[1] = date;
        // A DOS stamp has two words, so the third only gets a defined value; svc_set_stamp ignores
        // it.
        stamp.part[2] = 0;
    }
    return dos_outcome(carry, ax);
}

DosError svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    uint16_t ax = 0x5701;
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(carry)
                 : "b"(handle), "c"(static_cast<uint16_t>(stamp.part[0])), "d"(static_cast<uint16_t>(stamp.part[1]))
                 : "memory");
    return dos_outcome(carry, ax);
}

// BP, DS and ES are saved on the stack around the call, because compiled code needs them unchanged
// afterwards. Ask before any other DOS call, which could replace the stored error.
DosError svc_extended_error() {
    uint16_t ax = 0x5900;
    uint16_t bx = 0;  // the version of the call; BX comes back as class and action
    // AH=59h destroys CX, DX, SI, DI, BP, DS and ES besides its answers.
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "push %%bp\n\t"
        "int $0x21\n\t"
        "pop %%bp\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+a"(ax), "+b"(bx)
        :
        : "cx", "dx", "si", "di", "cc", "memory");
    return static_cast<DosError>(ax);
}

bool svc_critical_take(CriticalRecord& record) {
    if (lib_crit_flag == 0) return false;
    record.device_code = lib_crit_device;
    record.has_extended = lib_crit_has_extended;
    record.extended = static_cast<DosError>(lib_crit_extended);
    // Cleared after the fields are copied, so a record is handed out once; until the flag is set
    // again, further calls return false and leave their argument alone.
    lib_crit_flag = 0;
    return true;
}
