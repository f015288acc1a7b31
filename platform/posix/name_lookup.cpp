#include "platform/posix/name_lookup.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/string.h"
#include "platform/host/dos_names.h"
#include "platform/host/look_alikes.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/folder_walk.h"

namespace {

// A folder whose entries take more room than this (what stat says of its
// size: on ext4 about 16 bytes an entry of a short name, on tmpfs 20) is
// asked for each spelling of a name instead of being listed: asking for the
// 512 spellings of QBASIC.EXE costs about what listing a few thousand
// entries does.
const off_t kListedUpTo = 64 * 1024;

// A name of more letters than this has too many spellings to ask for: its
// folder is listed, whatever its size (the run's own names have at most 9).
const int kMostLettersAsked = 10;

// Whether the folder has an entry of exactly this name (for a folder on the
// way, one that is or leads to a directory).
bool has_entry(int folder, const char* name, bool directory) {
    struct stat st;
    if (fstatat(folder, name, &st, directory ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return false;
    return !directory || S_ISDIR(st.st_mode);
}

int letters_in(const char* name) {
    int letters = 0;
    for (; *name != '\0'; ++name) {
        if (ascii_upper(*name) != ascii_lower(*name)) ++letters;
    }
    return letters;
}

// The spelling of name whose letters are capitals where the bits of
// capitals say (the first letter the lowest bit), small letters elsewhere.
void spelling_number(const char* name, unsigned capitals, char (&spelled)[256]) {
    int letter = 0;
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < sizeof spelled; ++i) {
        const char c = name[i];
        if (ascii_upper(c) == ascii_lower(c)) {
            spelled[i] = c;
            continue;
        }
        spelled[i] = (capitals >> letter) & 1 ? ascii_upper(c) : ascii_lower(c);
        ++letter;
    }
    spelled[i] = '\0';
}

// ---- The listing kept while the lock holds ---------------------------------

// FNV-1a of the name in capitals: names that differ only in case share it.
uint32_t folded_hash(const char* name) {
    uint32_t hash = 2166136261u;
    for (; *name != '\0'; ++name) {
        hash ^= static_cast<unsigned char>(ascii_upper(*name));
        hash *= 16777619u;
    }
    return hash;
}

struct Name {
    uint32_t hash;
    size_t at;  // where its text starts in the names
};

// At most this many names asked for in all their spellings are kept (a run
// asks for three).
const int kMostAsked = 8;

// What is kept of the run's folder while the lock holds: the folder it is
// of, and the names in it. Either the whole listing, or what the names asked
// for in all their spellings found (the names asked being those).
struct Listing {
    bool kept;   // the lock holds: keep what is found once found
    bool held;   // names of a folder are kept
    bool whole;  // ... all of its names
    FileIdentity folder;
    char* names;  // each name with its NUL, one after the other
    size_t used, room;
    Name* index;
    size_t count, slots;
    int asked;
    char asked_names[kMostAsked][256];
};
Listing listing = {};

void drop_listing() {
    free(listing.names);
    free(listing.index);
    const bool kept = listing.kept;
    listing = {};
    listing.kept = kept;
}

bool grow(void*& block, size_t& room, size_t wanted, size_t unit) {
    if (wanted <= room) return true;
    size_t bigger = room == 0 ? 256 : room;
    while (bigger < wanted) bigger *= 2;
    void* grown = realloc(block, bigger * unit);
    if (grown == nullptr) return false;
    block = grown;
    room = bigger;
    return true;
}

bool keep_name(const char* name) {
    const size_t length = strlen(name) + 1;
    void* names = listing.names;
    void* index = listing.index;
    const bool grown = grow(names, listing.room, listing.used + length, 1) &&
                       grow(index, listing.slots, listing.count + 1, sizeof(Name));
    listing.names = static_cast<char*>(names);
    listing.index = static_cast<Name*>(index);
    if (!grown) return false;
    memcpy(listing.names + listing.used, name, length);
    listing.index[listing.count++] = {folded_hash(name), listing.used};
    listing.used += length;
    return true;
}

// Reads the whole folder, handing each name to take: false when the folder
// cannot be read whole (take says false when it cannot keep a name).
template <typename Take>
bool read_folder(int folder, Take take) {
    bool taken = true;
    const int err = walk_folder(folder, ".", [&](int, const char* name) { return taken = take(name); });
    return err == 0 && taken;
}

bool kept_for(const FileIdentity& identity) {
    return listing.kept && listing.held && same_file(listing.folder, identity);
}

bool was_asked(const char* wanted) {
    for (int i = 0; i < listing.asked; ++i) {
        if (equal_ignoring_case(listing.asked_names[i], wanted)) return true;
    }
    return false;
}

// Whether what is kept tells which names of the folder equal wanted.
bool kept_knows(const FileIdentity& identity, const char* wanted) {
    return kept_for(identity) && (listing.whole || was_asked(wanted));
}

// The kept names that equal wanted without regard to case.
void kept_like(const char* wanted, Spellings& spellings) {
    spellings.count = 0;
    const uint32_t hash = folded_hash(wanted);
    for (size_t i = 0; i < listing.count; ++i) {
        const char* name = listing.names + listing.index[i].at;
        if (listing.index[i].hash == hash && equal_ignoring_case(name, wanted)) note_spelling(spellings, name);
    }
}

// The whole listing of the folder kept, made now if there is none: false
// when there is none to be had (another folder, or one that cannot be read).
bool kept_listing_of(int folder, const FileIdentity& identity) {
    if (listing.held && !same_file(listing.folder, identity)) return false;
    if (listing.held && listing.whole) return true;
    drop_listing();
    if (!read_folder(folder, keep_name)) {
        drop_listing();
        return false;
    }
    listing.held = true;
    listing.whole = true;
    listing.folder = identity;
    return true;
}

// The entries of the folder listed whose names equal wanted without regard
// to case; false (none given) when the folder cannot be read.
bool listed_like(int folder, const FileIdentity& identity, const char* wanted, Spellings& spellings) {
    spellings.count = 0;
    if (listing.kept && kept_listing_of(folder, identity)) {
        kept_like(wanted, spellings);
        return true;
    }
    return read_folder(folder, [&](const char* name) {
        if (equal_ignoring_case(name, wanted)) note_spelling(spellings, name);
        return true;
    });
}

// What asking for every spelling of wanted found, kept while the lock holds.
void keep_asked(const FileIdentity& identity, const char* wanted, const Spellings& found) {
    if (!listing.kept || strlen(wanted) >= sizeof listing.asked_names[0]) return;
    if (!kept_for(identity)) {
        drop_listing();
        listing.held = true;
        listing.folder = identity;
    }
    if (listing.whole || was_asked(wanted)) return;
    if (listing.asked == kMostAsked) {
        drop_listing();
        return;
    }
    for (int i = 0; i < found.count && i < kMostSpellings; ++i) {
        if (!keep_name(found.names[i])) {
            drop_listing();
            return;
        }
    }
    strcpy(listing.asked_names[listing.asked++], wanted);
}

// ---- Whether a folder ignores case ------------------------------------------

// What was found out of one folder this run (a folder's way with names does
// not change while a run works in it).
struct FolderKind {
    bool known = false;
    FileIdentity folder;
    bool ignores_case = false;
};
FolderKind kinds[4];
int next_kind = 0;

enum class CaseRule { kUnknown, kKept, kIgnored };

// How the folder takes case: the first entry it lists with a letter in its
// name, asked for with its first letter's case turned (a spelling nobody
// uses), is there too where the folder ignores case. That costs one read of
// the folder's start, whatever its size. A folder that keeps case and holds
// that very spelling as well is taken to ignore it: its listing, which is
// then what answers, tells its entries apart all the same. A folder that
// cannot be read, or holds no name with a letter, is not known yet.
CaseRule case_rule_of(int folder) {
    char turned[256] = "";
    (void)walk_folder(folder, ".", [&](int, const char* name) {
        if (letters_in(name) == 0 || strlen(name) >= sizeof turned) return true;
        strcpy(turned, name);
        char* first = turned;
        while (ascii_upper(*first) == ascii_lower(*first)) ++first;
        *first = ascii_upper(*first) == *first ? ascii_lower(*first) : ascii_upper(*first);
        return false;
    });
    if (turned[0] == '\0') return CaseRule::kUnknown;
    struct stat st;
    return fstatat(folder, turned, &st, AT_SYMLINK_NOFOLLOW) == 0 ? CaseRule::kIgnored : CaseRule::kKept;
}

bool ignores_case(int folder, const FileIdentity& identity) {
    for (const FolderKind& kind : kinds) {
        if (kind.known && same_file(kind.folder, identity)) return kind.ignores_case;
    }
    const CaseRule rule = case_rule_of(folder);
    if (rule == CaseRule::kUnknown) return false;
    FolderKind& kind = kinds[next_kind];
    next_kind = (next_kind + 1) % static_cast<int>(sizeof kinds / sizeof kinds[0]);
    kind.known = true;
    kind.folder = identity;
    kind.ignores_case = rule == CaseRule::kIgnored;
    return kind.ignores_case;
}

// ---- Which entries a name has ----------------------------------------------

// The entries a listing of the folder holds under the spellings of wanted,
// each there now (the listing may be older than the folder). False when the
// folder cannot be read.
bool listed_entries(int folder, const FileIdentity& identity, const char* wanted, bool directory, Spellings& entries) {
    Spellings listed;
    if (!listed_like(folder, identity, wanted, listed)) return false;
    entries.count = 0;
    for (int i = 0; i < listed.count && i < kMostSpellings; ++i) {
        if (has_entry(folder, listed.names[i], directory)) note_spelling(entries, listed.names[i]);
    }
    if (listed.count > kMostSpellings) entries.count = listed.count;
    return true;
}

// The entries the folder has under the spellings of wanted, each there now:
// a large folder is asked for each spelling, a small one listed. False when
// the folder could be neither listed nor asked.
bool entries_spelled_like(int folder, const FileIdentity& identity, const char* wanted, bool directory,
                          Spellings& entries) {
    if (kept_knows(identity, wanted)) {
        Spellings kept;
        kept_like(wanted, kept);
        entries.count = 0;
        // What is kept may be older than the folder: only what is there counts.
        for (int i = 0; i < kept.count && i < kMostSpellings; ++i) {
            if (has_entry(folder, kept.names[i], directory)) note_spelling(entries, kept.names[i]);
        }
        if (kept.count > kMostSpellings) entries.count = kept.count;
        return true;
    }
    struct stat st;
    if (fstatat(folder, "", &st, AT_EMPTY_PATH) != 0) return false;
    const int letters = letters_in(wanted);
    if (st.st_size <= kListedUpTo || letters > kMostLettersAsked) {
        return listed_entries(folder, identity, wanted, directory, entries);
    }
    entries.count = 0;
    for (unsigned capitals = 0; capitals < (1u << letters); ++capitals) {
        char spelled[256];
        spelling_number(wanted, capitals, spelled);
        if (has_entry(folder, spelled, directory)) note_spelling(entries, spelled);
    }
    keep_asked(identity, wanted, entries);
    return true;
}

}  // namespace

int spelling_in_folder(int folder, const char* wanted, bool directory, bool exact_first, char (&spelled)[256],
                       bool& absent) {
    strcpy(spelled, wanted);
    absent = false;
    FileIdentity identity;
    if (identity_of_descriptor(folder, identity) != 0) return 0;
    Spellings entries;
    if (ignores_case(folder, identity)) {
        // Every spelling finds the one entry, and a spelling the folder does
        // not keep may even be found after its entry went (a FUSE file
        // system keeps such a look for a while): only the listing tells
        // whether the name is there, and how the folder spells it.
        if (!listed_entries(folder, identity, wanted, directory, entries)) return 0;
        absent = entries.count == 0;
    } else {
        const bool exact = has_entry(folder, wanted, directory);
        if (exact && exact_first) return 0;
        if (!entries_spelled_like(folder, identity, wanted, directory, entries)) return 0;
        // An entry of the exact spelling that the entries found do not spell
        // is one more, made since a listing.
        if (exact && !is_listed(entries, wanted)) {
            if (entries.count == 0) return 0;
            return ENOTUNIQ;
        }
    }
    switch (look_alikes(entries)) {
        case LookAlikes::kAmbiguous: return ENOTUNIQ;
        case LookAlikes::kOne: strcpy(spelled, entries.names[0]); break;
        case LookAlikes::kNone: break;
    }
    return 0;
}

void keep_listings(bool kept) {
    drop_listing();
    listing.kept = kept;
}

void note_entry_named(int folder, const char* name) {
    FileIdentity identity;
    if (!listing.held || identity_of_descriptor(folder, identity) != 0 || !kept_for(identity)) return;
    for (size_t i = 0; i < listing.count; ++i) {
        if (strcmp(listing.names + listing.index[i].at, name) == 0) return;
    }
    if (!keep_name(name)) drop_listing();
}
