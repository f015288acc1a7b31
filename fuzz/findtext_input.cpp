#include "fuzz/findtext_input.h"

#include <string.h>

#include "core/string.h"
#include "fuzz/fuzz_input.h"

namespace {

const long kMaxLength = kStringMax;
// The reference tries every candidate in full; this keeps one run quick.
const long kMaxWork = 2000000;

uint8_t text_bytes[kMaxLength];
uint8_t pattern_bytes[kMaxLength];

uint8_t flip_case(uint8_t c) {
    const uint8_t lower = static_cast<uint8_t>(c | 0x20);
    return (lower >= 'a' && lower <= 'z') ? static_cast<uint8_t>(c ^ 0x20) : c;
}

long build_text(FuzzInput& in, long wanted_length, bool repeat) {
    const uint8_t* material = in.rest();
    const long available = static_cast<long>(in.rest_size());
    if (!repeat) {
        const long length = available < kMaxLength ? available : kMaxLength;
        if (length > 0) memcpy(text_bytes, material, static_cast<size_t>(length));
        return length;
    }
    // A long text from a short input: its bytes over and over, "*.txt" when
    // there are none.
    static const uint8_t kFiller[] = {'*', '.', 't', 'x', 't'};
    const uint8_t* source = available > 0 ? material : kFiller;
    const long source_length = available > 0 ? available : static_cast<long>(sizeof kFiller);
    for (long i = 0; i < wanted_length; ++i) text_bytes[i] = source[i % source_length];
    return wanted_length;
}

}  // namespace

FindTextCase decode_findtext(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);

    // Every decision is read first; the bytes left over make the text.
    const uint8_t text_mode = in.byte();
    long wanted_length = in.below(kMaxLength + 1);
    if (in.chance(4)) wanted_length = kMaxLength - static_cast<long>(in.below(8));
    const uint8_t pattern_mode = in.byte();
    const long slice_offset = in.u16();
    long pattern_length = in.chance(8) ? in.below(kMaxLength + 1) : in.below(40);
    const uint32_t flip_mask = in.chance(2) ? 0 : in.u32();
    const uint32_t wild_mask = in.chance(2) ? 0 : in.u32();
    const uint8_t near_miss = in.byte();
    const uint8_t start_mode = in.byte();
    const int16_t raw_start = static_cast<int16_t>(in.u16());
    const long start_delta = static_cast<long>(in.below(7)) - 3;

    const long text_length = build_text(in, wanted_length, text_mode % 8 == 0);

    // The pattern: a slice of the text from slice_offset (what is missing past
    // the text's end is filled with "T"), or given bytes.
    const long offset = text_length > 0 ? slice_offset % text_length : 0;
    if (pattern_mode % 4 == 3) {
        for (long i = 0; i < pattern_length; ++i) pattern_bytes[i] = static_cast<uint8_t>(flip_mask >> (i % 4 * 8));
    } else {
        for (long i = 0; i < pattern_length; ++i) {
            pattern_bytes[i] = offset + i < text_length ? text_bytes[offset + i] : 'T';
        }
    }
    for (long i = 0; i < pattern_length; ++i) {
        // Flip bit 5 of letters only, or of any byte (which makes the pairs
        // that must not match: "[" and "{", 0xC1 and 0xE1).
        if (flip_mask >> (i % 32) & 1) {
            pattern_bytes[i] =
                (pattern_mode & 0x20) ? static_cast<uint8_t>(pattern_bytes[i] ^ 0x20) : flip_case(pattern_bytes[i]);
        }
        if (wild_mask >> (i % 32) & 1) pattern_bytes[i] = '?';
    }
    if (pattern_length > 0 && pattern_mode % 4 == 1) {
        long at = near_miss % pattern_length;
        if (pattern_mode & 0x10) at = pattern_length - 1;
        pattern_bytes[at] = static_cast<uint8_t>(pattern_bytes[at] + 1 + near_miss % 3);
    }
    if (pattern_length <= text_length && text_length > 0 && pattern_length * text_length > kMaxWork) {
        pattern_length = kMaxWork / text_length;
    }

    long start = raw_start;
    switch (start_mode % 4) {
        case 0: break;
        case 1: start = offset + 1 + start_delta; break;
        case 2: start = text_length + start_delta; break;
        default: start = start_delta; break;
    }
    if (start < INT16_MIN) start = INT16_MIN;
    if (start > INT16_MAX) start = INT16_MAX;

    return FindTextCase{text_bytes, text_length, pattern_bytes, pattern_length, start};
}
