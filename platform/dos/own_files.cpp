// Standard input or output redirected onto one of the program's own files
// (QBASIC.EXE, QBASIC.BAK, QBASIC.$$$). DOS goes on writing through such a
// handle while the run renames, deletes and replaces the file under it, and
// writes the handle's directory entry back when the program ends: measured,
// `> QBASIC.$$$` left no QBASIC.EXE and lost clusters, `> QBASIC.BAK` two
// entries of one name, the original lost at the next run. So such a run
// changes nothing: start-up asks before the main flow runs.
//
// Which file a handle is open on: DOS keeps an entry for each open file in
// its system file table, with the place of the file's directory entry and
// its name (Ralf Brown's list). The handle's entry is compared with the entry
// of the program's own open of each name in the current folder. Where no
// such table can be read (DOSBox's is a dummy of zeros; on DOS 2, and on
// DOS 3, whose layouts differ, the layout read here does not prove itself),
// the handle is taken for the file when it is a file on the current drive
// with the size, date and time of the name's directory entry (on FreeDOS a
// file that `>` emptied keeps its old entry until it is closed, which only
// the table tells).
#include "core/file_names.h"
#include "platform/dos/dos.h"

namespace {

// ---- one wrapper per DOS call ----

// AH=19h: the current drive, 0 for A:.
uint8_t dos_current_drive() {
    uint16_t ax = 0x1900;
    asm volatile("int $0x21" : "+a"(ax));
    return static_cast<uint8_t>(ax & 0xFF);
}

// What tells one open file from another in the system file table entry of
// one of our handles, in the layout of DOS 4 and later, FreeDOS's too
// (entries of 3Bh bytes): the sector of its directory entry and the entry's
// place in it, then its name in FCB form, 16 bytes from 1Bh. The handle's
// own table at PSP:34h (its length at PSP:32h) gives the entry's index, and
// AH=52h the list of lists, whose dword at 04h starts the chain of tables
// (each: the next one's address, FFFFh ending the chain, the count of its
// entries, the entries). False when the handle has no entry there.
const uint16_t kEntrySize = 0x3B;
const uint16_t kEntryPlace = 0x1B;

bool dos_table_entry(uint16_t handle, char (&place)[16]) {
    bool found;
    uint16_t to = dos_offset_of(place);
    asm volatile(
        "pushw %%es\n\t"
        "lesw 0x34, %%si\n\t"
        "cmpw 0x32, %%bx\n\t"
        "jae 3f\n\t"
        "movzbw %%es:(%%bx,%%si), %%si\n\t"
        "cmpw $0xff, %%si\n\t"
        "je 3f\n\t"
        "movb $0x52, %%ah\n\t"
        "int $0x21\n\t"
        "lesw %%es:4(%%bx), %%bx\n"
        "1:\n\t"
        "cmpw %%es:4(%%bx), %%si\n\t"
        "jb 2f\n\t"
        "subw %%es:4(%%bx), %%si\n\t"
        "cmpw $0xffff, %%es:(%%bx)\n\t"
        "je 3f\n\t"
        "lesw %%es:(%%bx), %%bx\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "imulw %[size], %%si\n\t"
        "leaw 6 + %c[at](%%bx,%%si), %%si\n\t"
        "movw $16, %%cx\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "popw %%ds\n\t"
        "popw %%es\n\t"
        "pushw %%es\n\t"
        "rep movsb\n\t"
        "popw %%ds\n\t"
        "stc\n\t"
        "jmp 4f\n"
        "3:\n\t"
        "clc\n"
        "4:\n\t"
        "popw %%es"
        : "=@ccc"(found), "+b"(handle), "+D"(to)
        : [size] "i"(kEntrySize), [at] "i"(kEntryPlace)
        : "ax", "cx", "si", "memory");
    return found;
}

// ---- the logic ----

struct OwnName {
    char dotted[11];  // as DOS takes it, NUL-ended
    char fcb[11];     // as the system file table keeps it
};

// A name of eight and three letters in both forms: the FCB form pads the
// name and the extension with blanks.
constexpr OwnName own_name(const char (&dotted)[sizeof OwnName::dotted]) {
    OwnName name = {};
    unsigned at = 0;
    const char* p = dotted;
    for (; *p != '\0' && *p != '.'; ++p) name.fcb[at++] = *p;
    while (at < 8) name.fcb[at++] = ' ';
    if (*p == '.') ++p;
    for (; *p != '\0'; ++p) name.fcb[at++] = *p;
    while (at < sizeof name.fcb) name.fcb[at++] = ' ';
    for (unsigned i = 0; i < sizeof name.dotted; ++i) name.dotted[i] = dotted[i];
    return name;
}

// The main flow's three names.
constexpr OwnName kOwnNames[] = {own_name(names::kProgram), own_name(names::kBackup), own_name(names::kWorking)};

const uint16_t kInfoDrive = 0x3F;  // a disk file's drive, 0 for A:
const uint16_t kNameInPlace = 5;   // where the name starts in the 16 bytes

// The handle's size, date and time are those of the name's directory entry.
bool same_entry(uint16_t handle, const OwnName& name) {
    static FindRecord found;
    svc_set_dta(&found);
    if (svc_find_first(name.dotted, kAttrReadOnly | kAttrHidden | kAttrSystem) != DosError::None) return false;
    FileStamp stamp;
    uint32_t where = 0, size = 0, back = 0;
    if (svc_get_stamp(handle, stamp) != DosError::None || svc_seek(handle, kSeekCurrent, 0, where) != DosError::None)
        return false;
    const bool measured = svc_seek(handle, kSeekEnd, 0, size) == DosError::None;
    (void)svc_seek(handle, kSeekStart, static_cast<int32_t>(where), back);
    return measured && size == found.size && stamp.part[0] == found.time && stamp.part[1] == found.date;
}

enum class Verdict { kSame, kOther, kUnknown };

// The handle's table entry against that of our own open of the name, read
// the same way. Only an entry that carries the name it was opened by proves
// that this is the table's layout: DOSBox's dummy, DOS 3's other layouts and
// whatever DOS 2's PSP holds where DOS 3 has the handle table do not. A name
// that cannot be opened (not there, or no entry free) proves nothing either.
Verdict same_place(uint16_t handle, const OwnName& name) {
    uint16_t ours = 0;
    if (svc_open(name.dotted, 0, ours) != DosError::None) return Verdict::kUnknown;
    char mine[16], theirs[16];
    const bool proven =
        dos_table_entry(ours, mine) && __builtin_memcmp(mine + kNameInPlace, name.fcb, sizeof name.fcb) == 0;
    (void)svc_close(ours);
    if (!proven) return Verdict::kUnknown;
    if (!dos_table_entry(handle, theirs)) return Verdict::kOther;
    return __builtin_memcmp(mine, theirs, sizeof mine) == 0 ? Verdict::kSame : Verdict::kOther;
}

bool is_own_file(uint16_t handle) {
    // A handle DOS refuses reads as a file on A:, which nothing below then
    // finds anything of.
    const uint16_t info = dos_device_info(handle);
    if ((info & kDevIsDevice) != 0 || (info & kInfoDrive) != dos_current_drive()) return false;
    for (const OwnName& name : kOwnNames) {
        const Verdict verdict = same_place(handle, name);
        if (verdict == Verdict::kSame || (verdict == Verdict::kUnknown && same_entry(handle, name))) return true;
    }
    return false;
}

}  // namespace

bool plat_stream_is_own_file(uint8_t stream) {
    return is_own_file(stream);
}
