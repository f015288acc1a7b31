// How findtext_fuzz reads its input: a text (up to the longest a String
// holds), a pattern that is often a slice of that text with letters
// case-flipped or turned into "?", and a start that is often near an edge: 0,
// negative, the text's end or just past it. The seeds (seeds.cpp) are written
// in this layout.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FindTextCase {
    const uint8_t* text;
    long text_length;
    const uint8_t* pattern;
    long pattern_length;
    long start;  // within the range of a 16-bit start
};

// The case's bytes live in buffers of this file, until the next call.
FindTextCase decode_findtext(const uint8_t* data, size_t size);
