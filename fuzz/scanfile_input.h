// How scanfile_fuzz reads its input: a file's content and size around the
// 4096-byte block edges, a pattern, occurrences of it placed where one block
// ends and the next (which overlaps it by the pattern's length) begins, and a
// start position that is often at an edge. The seeds (seeds.cpp) are written
// in this layout.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct ScanFileCase {
    bool missing_file;  // the scan is asked for a file that is not there
    const uint8_t* content;
    long size;
    const uint8_t* pattern;
    long pattern_length;
    long start;
};

// The case's bytes live in buffers of this file, until the next call.
ScanFileCase decode_scanfile(const uint8_t* data, size_t size);
