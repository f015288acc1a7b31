#include "fuzz/seeds.h"

#include "fuzz/fuzz_input.h"

namespace {

// ---- FINDTEXT: the reads of decode_findtext, in order ----

struct FindTextInput {
    uint8_t text_mode = 1;  // the text is the rest of the input as it is
    bool longest_text = false;
    uint8_t pattern_mode = 0;  // a slice of the text
    uint16_t slice_offset = 0;
    uint8_t pattern_length = 0;
    uint32_t flips = 0;  // pattern bytes with bit 5 flipped
    uint32_t wild = 0;   // pattern bytes made "?"
    uint8_t near_miss = 0;
    uint8_t start_mode = 0;  // the raw start as it is
    uint16_t raw_start = 1;
    std::string text;
};

std::vector<uint8_t> encode(const FindTextInput& in) {
    FuzzInputWriter w;
    w.byte(in.text_mode).below(32768, 0).chance(4, in.longest_text);
    if (in.longest_text) w.below(8, 0);
    w.byte(in.pattern_mode).u16(in.slice_offset).chance(8, false).below(40, in.pattern_length);
    w.chance(2, in.flips == 0);
    if (in.flips != 0) w.u32(in.flips);
    w.chance(2, in.wild == 0);
    if (in.wild != 0) w.u32(in.wild);
    w.byte(in.near_miss).byte(in.start_mode).u16(in.raw_start).below(7, 3);  // no delta
    return w.rest(in.text.data(), in.text.size()).bytes();
}

// ---- SCANFILE: the reads of decode_scanfile, in order ----

struct Placement {
    uint8_t kind;
    uint16_t where;
    uint16_t flips;
};

struct ScanFileInput {
    bool block_long_pattern = false;  // a pattern of 4088 bytes and more
    uint8_t pattern_length_arg = 4;   // "*.TXT": 1 + 4 bytes, or 4088 + this
    std::vector<uint8_t> size;        // the reads that make the size (size mode first)
    int start_delta = 0;
    uint8_t start_mode = 5;  // start 1
    uint8_t fill_mode = 0;   // the fill byte throughout
    uint8_t fill_byte = 'x';
    uint8_t pattern_mode = 0;  // "*.TXT"
    std::vector<Placement> placements;
    bool missing_file = false;
    std::string material;
};

std::vector<uint8_t> encode(const ScanFileInput& in) {
    FuzzInputWriter w;
    if (in.block_long_pattern) {
        w.byte(1).below(72, in.pattern_length_arg);
    } else {
        w.byte(4).below(12, in.pattern_length_arg);
    }
    w.rest(in.size.data(), in.size.size());
    w.below(7, static_cast<uint32_t>(in.start_delta + 3)).byte(in.start_mode);
    w.byte(in.fill_mode).byte(in.fill_byte).byte(in.pattern_mode).chance(2, true).chance(2, true);
    w.below(5, static_cast<uint32_t>(in.placements.size()));
    for (const Placement& p : in.placements) w.byte(p.kind).u16(p.where).u16(p.flips).byte(0);
    w.chance(32, in.missing_file);
    return w.rest(in.material.data(), in.material.size()).bytes();
}

// The reads that make the size, the size mode first.
std::vector<uint8_t> small_size(uint8_t size) {
    return FuzzInputWriter().byte(0).below(64, size).bytes();
}

// blocks * 4096 + near - 13, for a five-byte pattern.
std::vector<uint8_t> around_blocks(uint8_t blocks, uint8_t near) {
    return FuzzInputWriter().byte(1).below(4, blocks).below(2 * 5 + 17, near).bytes();
}

std::vector<uint8_t> any_size(uint32_t size) {
    return FuzzInputWriter().byte(7).below(3 * 4096 + 256, size).bytes();
}

// For a pattern of a block or longer: its length + extra - 40.
std::vector<uint8_t> past_the_pattern(uint32_t extra) {
    return FuzzInputWriter().byte(0).below(400, extra).bytes();
}

}  // namespace

std::vector<FindTextSeed> findtext_seeds() {
    const std::string text = "Open *.txt or *.TXT: the ?.TXT files {[z]} \xe1\xc1";
    const std::string past_first = "past the first byte: x{ x\xe1";
    std::vector<FindTextSeed> seeds;
    FindTextInput in;
    in.text = text;

    in.slice_offset = 5;
    in.pattern_length = 5;
    seeds.push_back({"slice-found-from-start", encode(in), 45, "*.txt", 1, 6});

    in = FindTextInput();
    in.text = text;
    in.slice_offset = 14;
    in.pattern_length = 5;
    in.flips = 0x1C;
    in.wild = 0x04;
    in.start_mode = 1;  // at the slice
    seeds.push_back({"case-flipped-with-wildcards", encode(in), 45, "*.?xt", 15, 15});

    in = FindTextInput();
    in.text = text;
    in.pattern_mode = 0x11;  // one byte off, the last
    in.slice_offset = 14;
    in.pattern_length = 5;
    in.near_miss = 1;
    seeds.push_back({"near-miss-in-last-byte", encode(in), 45, "*.TXV", 1, 0});

    in = FindTextInput();
    in.text = text;
    in.slice_offset = 40;
    in.pattern_length = 30;
    in.start_mode = 2;  // at the text's end
    seeds.push_back({"pattern-longer-than-rest", encode(in), 45, "]} \xe1\xc1" + std::string(25, 'T'), 45, 0});

    in = FindTextInput();
    in.text_mode = 0;  // "*.TXT" over and over
    in.longest_text = true;
    in.text = "*.TXT";
    in.slice_offset = 0x7FFE;
    in.pattern_length = 1;
    in.start_mode = 2;
    seeds.push_back({"longest-text-start-at-end", encode(in), 32767, ".", 32767, 32767});

    // Bit 5 flipped in any byte: pairs that only a fold of non-letters would match.
    in = FindTextInput();
    in.text = text;
    in.pattern_mode = 0x20;
    in.slice_offset = 37;
    in.pattern_length = 2;
    in.flips = 0x3;
    seeds.push_back({"brackets-are-not-letters", encode(in), 45, "[{", 1, 0});
    in.slice_offset = 43;
    seeds.push_back({"high-bytes-are-not-letters", encode(in), 45, "\xc1\xe1", 1, 0});
    // The same past the first byte, which is compared apart from the others.
    in.text = past_first;
    in.flips = 0x2;
    in.slice_offset = 21;
    seeds.push_back({"bracket-past-the-first-byte", encode(in), 26, "x[", 1, 0});
    in.slice_offset = 24;
    seeds.push_back({"high-byte-past-the-first-byte", encode(in), 26, "x\xc1", 1, 0});

    in = FindTextInput();
    in.text = text;
    in.pattern_mode = 2;
    in.pattern_length = 3;
    in.raw_start = 0xFFFF;  // -1
    seeds.push_back({"start-below-one", encode(in), 45, "Ope", -1, 0});
    return seeds;
}

std::vector<ScanFileSeed> scanfile_seeds() {
    std::vector<ScanFileSeed> seeds;
    ScanFileInput in;

    in.size = around_blocks(1, 15);  // 4098 bytes
    in.placements = {{1, 4, 0x1C}};  // across the first block's end, small letters
    seeds.push_back({"across-first-block-edge", encode(in), false, 4098, "*.TXT", 1, 4094});

    in.placements = {{1, 2, 0}};  // the first block's last five bytes
    seeds.push_back({"last-bytes-of-first-block", encode(in), false, 4098, "*.TXT", 1, 4092});

    in = ScanFileInput();
    in.size = small_size(20);
    in.start_delta = 2;
    in.start_mode = 1;  // the delta
    in.fill_byte = '-';
    in.placements = {{0, 0, 0}, {0, 7, 0x1C}};
    seeds.push_back({"two-occurrences-start-two", encode(in), false, 20, "*.TXT", 2, 8});

    in = ScanFileInput();
    in.size = around_blocks(3, 20);  // 12295 bytes
    in.fill_mode = 1;                // the material over and over
    in.fill_byte = 0;
    in.pattern_mode = 4;          // "*.txt"
    in.placements = {{6, 6, 0}};  // just before the third block's start
    in.material = std::string("*.TX*.tx?.TXT\x00\xff", 15);
    seeds.push_back({"where-the-third-block-begins", encode(in), false, 12295, "*.txt", 1, 8182});

    in = ScanFileInput();
    in.block_long_pattern = true;
    in.pattern_length_arg = 20;      // 4108 bytes
    in.size = past_the_pattern(90);  // 4158 bytes
    in.fill_byte = 'a';
    in.pattern_mode = 2;           // "abab..."
    in.placements = {{3, 40, 0}};  // near the file's end
    std::string abab;
    for (int i = 0; i < 4108; ++i) abab += (i & 1) ? 'b' : 'a';
    seeds.push_back({"pattern-longer-than-a-block", encode(in), false, 4158, abab, 1, 49});

    in = ScanFileInput();
    in.size = small_size(0);
    in.start_mode = 1;
    in.fill_byte = 0;
    seeds.push_back({"empty-file-start-zero", encode(in), false, 0, "*.TXT", 0, 0});

    in.size = small_size(9);
    in.start_delta = -3;
    in.missing_file = true;
    seeds.push_back({"missing-file", encode(in), true, 9, "*.TXT", -3, -1});

    // A last block shorter than the others: the bytes the block before left
    // in a reused buffer ("XT" at offset 105) must not complete the "*.T" at
    // the file's end.
    in = ScanFileInput();
    in.size = any_size(4196);
    in.fill_mode = 1;
    in.material = std::string(4196, 'x');
    in.material.replace(105, 2, "XT");
    in.material.replace(4193, 3, "*.T");
    seeds.push_back({"short-last-block-sees-only-the-file", encode(in), false, 4196, "*.TXT", 1, 0});
    return seeds;
}
