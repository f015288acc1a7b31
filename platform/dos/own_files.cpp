// Standard input or output redirected onto one of the program's own files
// (QBASIC.EXE, QBASIC.BAK, QBASIC.$$$). DOS goes on writing through such a
// handle while the run renames, deletes and replaces the file under it, and
// writes the handle's directory entry back when the program ends: measured,
// `> QBASIC.$$$` left no QBASIC.EXE and lost clusters, `> QBASIC.BAK` two
// entries of one name, the original lost at the next run. So such a run
// changes nothing: start-up asks before the main flow runs.
//
// The file decides, not the drive letter it was named by: one folder can be
// reached through two letters (a folder DOSBox mounts twice; SUBST, JOIN and
// ASSIGN on DOS), and `> D:QBASIC.$$$` run in C: may be the working copy.
//
// Which file a handle is open on: DOS keeps an entry for each open file in
// its system file table, with its drive, the place of its directory entry
// and its name (Ralf Brown's list). The handle's entry is compared with the
// entry of the program's own open of each name in the current folder: DOS
// made both from the names it resolved, so another letter for the same
// folder makes no difference (measured on FreeDOS: a file opened through a
// SUBST drive of B:'s has the entry it has through B:, drive B included).
// Where no such table can be read (DOSBox's is
// a dummy of zeros; on DOS 2, and on DOS 3, whose layouts differ, the layout
// read here does not prove itself), the handle is taken for the file when it
// has the size, date and time of the name's directory entry: in the current
// folder when the program's own open of the name lies on the handle's drive,
// else in that drive's current folder, where `> D:QBASIC.$$$` puts it (on
// FreeDOS a file that `>` emptied keeps its old entry until it is closed,
// which only the table tells).
#include "core/file_names.h"
#include "platform/dos/dos.h"

namespace {

// ---- one wrapper per DOS call ----

// A system file table entry up to the name, in the layout of DOS 4 and
// later, FreeDOS's too (entries of 3Bh bytes).
#pragma pack(push, 1)
struct TableEntry {
    uint16_t handles;           // 00h: how many handles refer to it
    uint16_t open_mode;         // 02h
    uint8_t attributes;         // 04h
    uint16_t device_info;       // 05h: what IOCTL 4400h reports; for a file its drive in bits 0-5
    uint32_t driver;            // 07h: the drive's parameter block, or the device's header
    uint16_t first_cluster;     // 0Bh
    uint16_t time;              // 0Dh
    uint16_t date;              // 0Fh
    uint32_t size;              // 11h
    uint32_t position;          // 15h
    uint16_t relative_cluster;  // 19h
    uint32_t entry_sector;      // 1Bh: the sector of its directory entry
    uint8_t entry_index;        // 1Fh: the entry's place in that sector
    char name[11];              // 20h: its name in FCB form
};
#pragma pack(pop)
static_assert(sizeof(TableEntry) == 0x2B, "the entry's fields up to the end of the name");
const uint16_t kEntrySize = 0x3B;

// The system file table entry of one of our handles: the handle's own table
// at PSP:34h (its length at PSP:32h) gives the entry's index, and AH=52h the
// list of lists, whose dword at 04h starts the chain of tables (each: the
// next one's address, FFFFh ending the chain, the count of its entries, the
// entries). False when the handle has no entry there.
bool dos_table_entry(uint16_t handle, TableEntry& entry) {
    bool found;
    uint16_t to = dos_offset_of(&entry);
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
        "leaw 6(%%bx,%%si), %%si\n\t"
        "movw %[length], %%cx\n\t"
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
        : [size] "i"(kEntrySize), [length] "i"(sizeof(TableEntry))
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

uint8_t drive_of(uint16_t device_info) {
    return static_cast<uint8_t>(device_info & kInfoDrive);
}

// Both entries stand for one directory entry of one drive: the drive, and
// the entry's sector, its place there and the name, which end what is read.
bool same_file(const TableEntry& mine, const TableEntry& theirs) {
    const unsigned kPlace = __builtin_offsetof(TableEntry, entry_sector);
    return drive_of(mine.device_info) == drive_of(theirs.device_info) &&
           __builtin_memcmp(&mine.entry_sector, &theirs.entry_sector, sizeof(TableEntry) - kPlace) == 0;
}

// The handle's size, date and time are those of the directory entry that
// find-first finds for the name (a path). The handle is looked at first: a
// handle DOS refuses leads to no search on a drive it did not name.
bool same_entry(uint16_t handle, const char* name) {
    FileStamp stamp;
    uint32_t where = 0, size = 0, back = 0;
    if (svc_get_stamp(handle, stamp) != DosError::None || svc_seek(handle, kSeekCurrent, 0, where) != DosError::None)
        return false;
    const bool measured = svc_seek(handle, kSeekEnd, 0, size) == DosError::None;
    (void)svc_seek(handle, kSeekStart, static_cast<int32_t>(where), back);
    if (!measured) return false;
    static FindRecord found;
    svc_set_dta(&found);
    if (svc_find_first(name, kAttrReadOnly | kAttrHidden | kAttrSystem) != DosError::None) return false;
    return size == found.size && stamp.part[0] == found.time && stamp.part[1] == found.date;
}

// The handle, a file on the drive given, is open on the name of the current
// folder. The table decides where our own open of the name proves its
// layout: only an entry that carries the name it was opened by does
// (DOSBox's dummy, DOS 3's other layouts and whatever DOS 2's PSP holds
// where DOS 3 has the handle table do not). Elsewhere size, date and time
// do, in the folder the name would be in for that drive.
bool is_file_of_name(uint16_t handle, uint8_t drive, const OwnName& name) {
    uint16_t ours = 0;
    bool ours_on_drive = false;
    if (svc_open(name.dotted, 0, ours) == DosError::None) {
        TableEntry mine, theirs;
        const bool proven = dos_table_entry(ours, mine) && __builtin_memcmp(mine.name, name.fcb, sizeof name.fcb) == 0;
        ours_on_drive = drive_of(dos_device_info(ours)) == drive;
        (void)svc_close(ours);
        if (proven) return dos_table_entry(handle, theirs) && same_file(mine, theirs);
    }
    // Not open here (not there, or no handle free), or on another drive: the
    // name in the handle drive's current folder, "D:QBASIC.$$$".
    char on_drive[2 + sizeof name.dotted] = {static_cast<char>('A' + drive), ':'};
    for (unsigned i = 0; i < sizeof name.dotted; ++i) on_drive[2 + i] = name.dotted[i];
    return same_entry(handle, ours_on_drive ? name.dotted : on_drive);
}

bool is_own_file(uint16_t handle) {
    // A handle DOS refuses reads as a file on A:, which nothing below then
    // finds anything of.
    const uint16_t info = dos_device_info(handle);
    if ((info & kDevIsDevice) != 0) return false;
    for (const OwnName& name : kOwnNames) {
        if (is_file_of_name(handle, drive_of(info), name)) return true;
    }
    return false;
}

}  // namespace

bool plat_stream_is_own_file(uint8_t stream) {
    return is_own_file(stream);
}
