// The seed corpora of the fuzz targets, each seed an input in the target's
// layout (findtext_input.h, scanfile_input.h) together with the case it is
// meant to decode to, so that a change of the layout shows in a test
// (seeds_test.cpp) instead of silently turning the seeds into other cases.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct FindTextSeed {
    std::string name;
    std::vector<uint8_t> input;
    // What it decodes to.
    long text_length;
    std::string pattern;
    long start;
    long found;  // FINDTEXT's answer
};

struct ScanFileSeed {
    std::string name;
    std::vector<uint8_t> input;
    // What it decodes to.
    bool missing_file;
    long size;
    std::string pattern;
    long start;
    long found;  // SCANFILE's answer
};

std::vector<FindTextSeed> findtext_seeds();
std::vector<ScanFileSeed> scanfile_seeds();
