#include "patch/scan.h"

#include <stddef.h>

namespace {

const Position kBlockSize = 4096;
// A block that could not be positioned or read: no position computed from it
// can be trusted, so the scan gives what it gives for a file it cannot open.
const Position kCannotRead = -1;

inline bool byte_matches(unsigned char pattern_byte, unsigned char text_byte) {
    return pattern_byte == '?' || ascii_upper(pattern_byte) == ascii_upper(text_byte);
}

// A pattern as long as a block or longer cannot be found block by block (the
// next block would not start past the one before). Such a pattern is compared
// candidate by candidate instead, a block-sized piece at a time, which ends
// and still gives the leftmost occurrence.
Position scan_long_pattern(const FileHandle& handle, const String& pattern, Position first_offset, Position file_size,
                           String& block) {
    for (Position candidate = first_offset; candidate <= file_size - pattern.length; ++candidate) {
        bool matched = true;
        for (Position done = 0; matched && done < pattern.length; done += kBlockSize) {
            Position left = pattern.length - done;
            uint16_t piece_length = static_cast<uint16_t>(left < kBlockSize ? left : kBlockSize);
            String piece;
            piece.bytes = pattern.bytes + done;
            piece.length = piece.capacity = piece_length;
            str_blanks(block, piece_length);
            Position offset = candidate + done;
            SEEKFILE(handle, offset);
            if (FILEERROR() != 0) return kCannotRead;
            READFILE(handle, block);
            if (FILEERROR() != 0) return kCannotRead;
            const int16_t from_start = 1;
            matched = FINDTEXT(from_start, block, piece) == 1;
        }
        if (matched) return candidate + 1;
    }
    return 0;
}

// The first candidate from p on (1-based, at most last) whose byte, masked,
// equals wanted; last + 1 when there is none. Tests a machine word of
// candidates at a time: the byte-wise zero test below is exact, so every
// candidate is still looked at, just several in one go.
int32_t next_candidate(const unsigned char* text, int32_t p, int32_t last, unsigned char mask, unsigned char wanted) {
    typedef size_t Word;
    const Word ones = static_cast<Word>(-1) / 0xFF;  // 0x0101...01
    const Word highs = ones * 0x80;
    const Word masks = ones * mask;
    const Word wanteds = ones * wanted;
    while (p + static_cast<int32_t>(sizeof(Word)) - 1 <= last) {
        Word word;
        __builtin_memcpy(&word, text + (p - 1), sizeof word);
        const Word diff = (word & masks) ^ wanteds;  // a zero byte where a candidate fits
        if (((diff - ones) & ~diff & highs) != 0) break;
        p += static_cast<int32_t>(sizeof(Word));
    }
    while (p <= last && (text[p - 1] & mask) != wanted) ++p;
    return p;
}

}  // namespace

int16_t FINDTEXT(const int16_t& start, const String& text, const String& pattern) {
    if (start < 1) return 0;
    if (text.length == 0) return 0;
    if (start > static_cast<int32_t>(text.length)) return 0;
    if (pattern.length == 0) return start;
    // Candidates while the pattern fits whole in the text from p on.
    const int32_t last = static_cast<int32_t>(text.length) - pattern.length + 1;
    // The pattern's first byte decides most candidates, so it is tested on its
    // own, in one masked compare: a letter matches both its cases when bit 5
    // is ignored, any other byte only itself, and "?" everything.
    const unsigned char first = pattern.bytes[0];
    const bool first_is_wild = first == '?';
    const unsigned char first_folded = ascii_upper(first);
    const unsigned char first_mask = (first_folded >= 0x41 && first_folded <= 0x5A) ? 0xDF : 0xFF;
    for (int32_t p = start; p <= last; ++p) {
        if (!first_is_wild) {
            p = next_candidate(text.bytes, p, last, first_mask, first_folded);
            if (p > last) break;
        }
        const unsigned char* at = text.bytes + (p - 1);
        uint16_t i = 1;
        while (i < pattern.length && byte_matches(pattern.bytes[i], at[i])) ++i;
        if (i == pattern.length) return static_cast<int16_t>(p);
    }
    return 0;
}

Position SCANFILE(const String& name, const String& pattern, Position& start) {
    Position result = -1;
    int16_t hit = 0;
    FileHandle handle = 0;

    OPENFILE(name, handle);
    if (FILEERROR() != 0) return result;

    StringBuffer<kBlockSize> block_storage;
    String& block = str_bind(block_storage);
    Position block_start = 0;
    bool failed = false;

    const Position file_size = FILESIZE(handle);
    // A size that cannot be had is a scan that failed, not a text not there.
    if (file_size < 0) failed = true;
    if (file_size >= 1 && pattern.length <= file_size) {
        const Position block_length = kBlockSize > file_size ? file_size : kBlockSize;
        str_blanks(block, static_cast<uint16_t>(block_length));
        if (start < 1) start = 1;
        if (start <= file_size) {
            block_start = start - 1;
            if (pattern.length >= kBlockSize && file_size > kBlockSize) {
                Position found = scan_long_pattern(handle, pattern, block_start, file_size, block);
                // Report it the way a block hit is reported: the block start plus the hit.
                if (found == kCannotRead) {
                    failed = true;
                } else if (found != 0) {
                    block_start = found - 1;
                    hit = 1;
                }
            } else {
                for (;;) {
                    Position current_length = block_length;
                    if (file_size - block_start < block_length) {
                        current_length = file_size - block_start;
                        str_blanks(block, static_cast<uint16_t>(current_length));
                    }
                    SEEKFILE(handle, block_start);
                    if (FILEERROR() == 0) READFILE(handle, block);
                    if (FILEERROR() != 0) {
                        failed = true;
                        break;
                    }
                    const int16_t from_start = 1;
                    hit = FINDTEXT(from_start, block, pattern);
                    if (hit != 0) break;
                    if (block_start + current_length == file_size) break;
                    // Blocks overlap by the pattern's length, so an occurrence that runs
                    // past the end of one block lies whole in the next.
                    block_start = block_start + block_length - pattern.length;
                }
            }
        }
    }

    CLOSEFILE(handle);
    if (failed) {
        result = kCannotRead;
    } else {
        result = hit != 0 ? block_start + hit : 0;
    }
    str_clear(block);
    return result;
}
