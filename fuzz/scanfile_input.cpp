#include "fuzz/scanfile_input.h"

#include "fuzz/fuzz_input.h"

namespace {

const long kBlock = 4096;
const long kMaxSize = 4 * kBlock + 512;
const long kMaxPattern = kBlock + 64;

uint8_t content[kMaxSize];
uint8_t pattern_bytes[kMaxPattern];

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

ScanFileCase decode_scanfile(const uint8_t* data, size_t size_of_input) {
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

    return ScanFileCase{missing_file, content, size, pattern_bytes, pattern_length, start};
}
