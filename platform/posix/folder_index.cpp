#include "platform/posix/folder_index.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/string.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/dos_names.h"

namespace {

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

// The one listing kept while the lock holds: the folder it is of, and the
// names in it.
struct Listing {
    bool kept;  // the lock holds: keep a listing once made
    bool held;  // a listing is kept
    dev_t device;
    ino_t inode;
    char* names;  // each name with its NUL, one after the other
    size_t used, room;
    Name* index;
    size_t count, slots;
};
Listing listing = {false, false, 0, 0, nullptr, 0, 0, nullptr, 0, 0};

void drop_listing() {
    free(listing.names);
    free(listing.index);
    const bool kept = listing.kept;
    listing = {kept, false, 0, 0, nullptr, 0, 0, nullptr, 0, 0};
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

bool identify(int folder, dev_t& device, ino_t& inode) {
    struct stat st;
    if (fstatat(folder, "", &st, AT_EMPTY_PATH) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// Reads the whole folder, handing each name but "." and ".." to take.
template <typename Take>
bool read_folder(int folder, Take take) {
    const int fd = open_folder(folder);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    bool whole = true;
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (!take(entry->d_name)) whole = false;
        errno = 0;
    }
    if (errno != 0) whole = false;
    closedir(dir);
    return whole;
}

void note_spelling(Spellings& spellings, const char* name) {
    if (spellings.count < kMostSpellings && strlen(name) < sizeof spellings.names[0]) {
        strcpy(spellings.names[spellings.count], name);
    }
    ++spellings.count;
}

// The kept listing of the folder, made now if there is none: false when
// there is none to be had (another folder, or one that cannot be read).
bool kept_listing_of(int folder) {
    dev_t device = 0;
    ino_t inode = 0;
    if (!identify(folder, device, inode)) return false;
    if (listing.held) return listing.device == device && listing.inode == inode;
    if (!read_folder(folder, keep_name)) {
        drop_listing();
        return false;
    }
    listing.held = true;
    listing.device = device;
    listing.inode = inode;
    return true;
}

}  // namespace

bool entries_like(int folder, const char* wanted, Spellings& spellings) {
    spellings.count = 0;
    if (listing.kept && kept_listing_of(folder)) {
        const uint32_t hash = folded_hash(wanted);
        for (size_t i = 0; i < listing.count; ++i) {
            const char* name = listing.names + listing.index[i].at;
            if (listing.index[i].hash == hash && equal_ignoring_case(name, wanted)) note_spelling(spellings, name);
        }
        return true;
    }
    return read_folder(folder, [&](const char* name) {
        if (equal_ignoring_case(name, wanted)) note_spelling(spellings, name);
        return true;
    });
}

void folder_listing_kept(bool kept) {
    drop_listing();
    listing.kept = kept;
}

void folder_listing_added(int folder, const char* name) {
    dev_t device = 0;
    ino_t inode = 0;
    if (!listing.held || !identify(folder, device, inode) || device != listing.device || inode != listing.inode) {
        return;
    }
    for (size_t i = 0; i < listing.count; ++i) {
        if (strcmp(listing.names + listing.index[i].at, name) == 0) return;
    }
    if (!keep_name(name)) drop_listing();
}
