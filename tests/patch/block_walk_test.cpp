// The walk through the file, counted at the services: one seek and one read
// a block, each block after the first starting the pattern's length before
// the end of the one before it.
#include <gtest/gtest.h>

#include <string>

#include "fileservices/fileservices.h"
#include "patch/scan.h"
#include "tests/sim/sim.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

namespace {

TEST(ScanFile, OneSeekAndOneReadPerBlock) {
    // Blocks start at 0, 4091, 8182, ... for a five-byte pattern.
    const struct {
        Position size;
        int blocks;
    } cases[] = {
        {5, 1},     {4096, 1}, {4097, 2}, {4096 + 4091, 2}, {8188, 3}, {4096 + 2 * 4091, 3}, {4096 + 2 * 4091 + 1, 4},
        {20000, 5},
    };
    TempDir dir;
    ScopedChdir in_dir(dir.path());
    std::string name = "WALK.BIN", pattern = "*.TXT";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        dir.write(name, std::string(static_cast<size_t>(c.size), 'x'));
        sim_reset();
        Position start = 1;
        EXPECT_EQ(SCANFILE(view(name), view(pattern), start), 0);
        EXPECT_EQ(sim_calls(SimCall::Read), c.blocks);
        EXPECT_EQ(sim_calls(SimCall::Seek), c.blocks + 3) << "three more to measure the file";
        EXPECT_EQ(sim_calls(SimCall::Open), 1);
        EXPECT_EQ(sim_calls(SimCall::Close), 1);
    }
}

}  // namespace
