// SCANFILE on a real file, written for each input into a folder of this
// process, against the reference search over the whole content. Sizes lie
// around the 4096-byte block edges; occurrences are placed where one block
// ends and the next (which overlaps it by the pattern's length) begins.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fileservices/fileservices.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/reference_search.h"
#include "patch/scan.h"

namespace {

const long kBlock = 4096;
const long kMaxSize = 4 * kBlock + 512;
const long kMaxPattern = kBlock + 64;

uint8_t content[kMaxSize];
uint8_t pattern_bytes[kMaxPattern];

char folder[32];
char file_name[64];
char missing_name[64];

// Each run removes its file, so a run that stops at a difference leaves at
// most an empty folder behind.
void remove_folder() {
    rmdir(folder);
}

void make_folder_once() {
    if (folder[0] != 0) return;
    strcpy(folder, "/tmp/brennick-fuzz-XXXXXX");
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    snprintf(file_name, sizeof file_name, "%s/SCAN.DAT", folder);
    snprintf(missing_name, sizeof missing_name, "%s/NONE.DAT", folder);
    atexit(remove_folder);
}

void write_file(long size) {
    const int fd = open(file_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    long done = 0;
    while (done < size) {
        const ssize_t n = write(fd, content + done, static_cast<size_t>(size - done));
        if (n <= 0) abort();
        done += n;
    }
    close(fd);
}

// Whether this process still has the scanned file open (another part of the
// process, the fuzzer itself, may open descriptors of its own meanwhile).
bool file_left_open() {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    bool found = false;
    char link[PATH_MAX];
    char entry_path[64];
    while (const dirent* entry = readdir(fds)) {
        snprintf(entry_path, sizeof entry_path, "/proc/self/fd/%s", entry->d_name);
        const ssize_t n = readlink(entry_path, link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = 0;
        if (strcmp(link, file_name) == 0) found = true;
    }
    closedir(fds);
    return found;
}

String view(const void* bytes, long length) {
    String s;
    s.length = static_cast<uint16_t>(length);
    s.capacity = static_cast<uint16_t>(length);
    s.bytes = static_cast<unsigned char*>(const_cast<void*>(bytes));
    return s;
}

uint8_t flip_case(uint8_t c) {
    const uint8_t lower = static_cast<uint8_t>(c | 0x20);
    return (lower >= 'a' && lower <= 'z') ? static_cast<uint8_t>(c ^ 0x20) : c;
}

long clamp(long value, long low, long high) {
    return value < low ? low : (value > high ? high : value);
}

// Copies the pattern into the content at offset as an occurrence of it:
// letters in either case, any byte where the pattern has "?"; with the top
// bit of wild_byte set, bit 5 of any byte flipped, which must not match.
void place(long offset, long size, long pattern_length, uint16_t flips, uint8_t wild_byte) {
    for (long i = 0; i < pattern_length; ++i) {
        if (offset + i < 0 || offset + i >= size) continue;
        uint8_t c = pattern_bytes[i];
        if (c == '?') c = static_cast<uint8_t>(wild_byte + i);
        if (flips >> (i % 16) & 1) c = (wild_byte & 0x80) ? static_cast<uint8_t>(c ^ 0x20) : flip_case(c);
        content[offset + i] = c;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size_of_input) {
    make_folder_once();
    FuzzInput in(data, size_of_input);

    // Pattern length: mostly short like the program's own, sometimes about a
    // block long (the overlap then nearly fills a block) or longer.
    long pattern_length;
    switch (in.byte() % 16) {
        case 0: pattern_length = 0; break;
        case 1: pattern_length = kBlock - 8 + static_cast<long>(in.below(72)); break;
        case 2: pattern_length = 1 + static_cast<long>(in.below(kBlock - 1)); break;
        case 3: pattern_length = 1 + static_cast<long>(in.below(300)); break;
        default: pattern_length = 1 + static_cast<long>(in.below(12)); break;
    }

    // File size: whole blocks give or take the pattern's length, or small.
    long size;
    const uint8_t size_mode = in.byte();
    if (pattern_length >= kBlock) {
        size = pattern_length + static_cast<long>(in.below(400)) - 40;
    } else if (size_mode % 8 == 0) {
        size = static_cast<long>(in.below(64));
    } else if (size_mode % 8 == 7) {
        size = static_cast<long>(in.below(3 * kBlock + 256));
    } else {
        const long blocks = static_cast<long>(in.below(4));
        size = blocks * kBlock + static_cast<long>(in.below(2 * pattern_length + 17)) - pattern_length - 8;
    }
    size = clamp(size, 0, kMaxSize);

    // Start position, often at an edge.
    long start;
    const long start_delta = static_cast<long>(in.below(7)) - 3;
    switch (in.byte() % 8) {
        case 0: start = static_cast<int32_t>(in.u32()); break;
        case 1: start = start_delta; break;
        case 2: start = size + start_delta; break;
        case 3: start = size - pattern_length + 1 + start_delta; break;
        case 4: start = static_cast<long>(in.below(static_cast<uint32_t>(size) + 2)); break;
        default: start = 1; break;
    }

    // Filler and pattern source.
    const uint8_t fill_mode = in.byte();
    const uint8_t fill_byte = in.byte();
    const uint8_t pattern_mode = in.byte();
    const uint16_t pattern_flips = in.chance(2) ? 0 : in.u16();
    const uint16_t pattern_wild = in.chance(2) ? 0 : in.u16();

    struct Placement {
        uint8_t kind;
        uint16_t where;
        uint16_t flips;
        uint8_t wild_byte;
    } placements[4];
    const unsigned placement_count = in.below(5);
    for (unsigned i = 0; i < placement_count; ++i) {
        placements[i].kind = in.byte();
        placements[i].where = in.u16();
        placements[i].flips = in.u16();
        placements[i].wild_byte = in.byte();
    }
    const bool missing_file = in.chance(32);

    // The content: the leftover input over and over, or one byte throughout.
    const uint8_t* material = in.rest();
    const long material_size = static_cast<long>(in.rest_size());
    for (long i = 0; i < size; ++i) {
        content[i] = (fill_mode % 4 != 0 && material_size > 0) ? material[i % material_size] : fill_byte;
    }

    static const char kKnown[] = "*.TXT*.txt?.TXT*?TXT";
    for (long i = 0; i < pattern_length; ++i) {
        switch (pattern_mode % 4) {
            case 0: pattern_bytes[i] = static_cast<uint8_t>(kKnown[(pattern_mode / 4 % 4 * 5 + i) % 20]); break;
            case 1: pattern_bytes[i] = size > 0 ? content[(pattern_mode * 37 + i) % size] : 'T'; break;
            case 2: pattern_bytes[i] = static_cast<uint8_t>(fill_byte + (i & 1)); break;
            default: pattern_bytes[i] = i < material_size ? material[i] : 'X'; break;
        }
        if (pattern_flips >> (i % 16) & 1) pattern_bytes[i] = flip_case(pattern_bytes[i]);
        if (pattern_wild >> (i % 16) & 1) pattern_bytes[i] = '?';
    }

    // Occurrences: anywhere, at a block edge, or where a later block begins
    // (each block starts the pattern's length before the end of the last).
    const long first = start < 1 ? 0 : start - 1;
    const long step = kBlock - pattern_length;
    for (unsigned i = 0; i < placement_count; ++i) {
        const Placement& p = placements[i];
        const long near = static_cast<long>(p.where % (2 * pattern_length + 5)) - pattern_length - 2;
        long offset;
        switch (p.kind % 4) {
            case 0: offset = size > 0 ? p.where % size : 0; break;
            case 1: offset = (1 + p.kind / 4 % 4) * kBlock + near; break;
            case 2: offset = step > 0 ? first + (1 + p.kind / 4 % 4) * step + near : near; break;
            default: offset = size - pattern_length + near % 3; break;
        }
        place(offset, size, pattern_length, p.flips, p.wild_byte);
    }

    const String pattern = view(pattern_bytes, pattern_length);
    Position start_variable = static_cast<Position>(start);

    if (missing_file) {
        const String name = view(missing_name, static_cast<long>(strlen(missing_name)));
        if (SCANFILE(name, pattern, start_variable) != -1) __builtin_trap();
        if (start_variable != start) __builtin_trap();
        if (ERRORNUMBER() == 0) __builtin_trap();
        return 0;
    }

    write_file(size);
    long expected_start = start;
    const long expected = reference::scan(content, size, pattern_bytes, pattern_length, expected_start);

    const String name = view(file_name, static_cast<long>(strlen(file_name)));
    const Position got = SCANFILE(name, pattern, start_variable);

    if (got != expected) __builtin_trap();
    if (start_variable != expected_start) __builtin_trap();
    // The last call was the close, and it worked; nothing was left open.
    if (ERRORNUMBER() != 0) __builtin_trap();
    if (file_left_open()) __builtin_trap();
    unlink(file_name);
    return 0;
}
