// BRENNICK.COM in a memory block smaller than its 64 KB segment, with
// another program's block right above it: PARENT.COM gives it a block of the
// row's size, fills the rest of memory (its own block) with a pattern and
// reads it back afterwards. The need is measured against the block's end,
// not against SP, which DOSBox sets to FFFEh whatever the block: too small a
// block says "Not enough memory", and in one large enough the program patches
// with its stack inside the block. Neither touches the memory above.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});

struct MemoryCase {
    std::string name{};
    int kilobytes = 0;  // the block PARENT.COM leaves for the program
    bool patched = false;
};

// BRENNICK.COM needs its code, data and the stack reserve of com.ld
// (__stack_needed: some 26 KB from the PSP). 20 KB is short of it; 48 KB
// holds it, well below 64 KB.
const MemoryCase kCases[] = {
    {.name = "BlockShortOfTheStackReserve", .kilobytes = 20, .patched = false},
    {.name = "BlockThatHoldsTheStackReserve", .kilobytes = 48, .patched = true},
};

// What PARENT.COM finds above the block afterwards. DOSBox's loader itself
// writes a .COM's start frame at FFFAh of its segment whatever the block:
// that and nothing more.
std::string memory_above(Engine engine) {
    return engine == Engine::kDosbox ? "memory above intact but for the loader's frame\r\n" : "memory above intact\r\n";
}

std::string expected_output(const MemoryCase& m, Engine engine) {
    if (!m.patched) return dos_lines({lines::kNoMemory}) + memory_above(engine);
    return dos_lines(then_lines(banner_then({lines::kCopying, lines::kComplete}), kFinalWaitLines)) +
           memory_above(engine);
}

// PARENT.COM runs BRENNICK.COM in the block, its keys and output
// redirected; read back are the output and the folder.
DosRow row_of(const MemoryCase& m) {
    return {.name = m.name,
            .folder = {{"QBASIC.EXE", kSmall}},
            .programs = {{"BRENNICK.COM", BRENNICK_COM}, {"PARENT.COM", PARENT_COM}},
            .inputs = {{"KEYS", "\rx"}},
            .batch =
                [&m](const DosNames& at) {
                    return at.run(
                        at.command("PARENT.COM") + " /M " + std::to_string(m.kilobytes) + " " + at.path("BRENNICK.COM"),
                        at.row_file("KEYS"), at.row_file("OUT"));
                },
            .outputs = {"OUT"}};
}

class SmallMemoryBlock : public DosTableTest<MemoryCase, kCases, row_of> {};

TEST_P(SmallMemoryBlock, NeedIsMeasuredAgainstTheBlocksEnd) {
    const MemoryCase& m = test_case();
    const DosOutcome& o = outcome();
    EXPECT_EQ(o.file("OUT"), expected_output(m, GetParam().engine));
    EXPECT_TRUE(o.folder.files.at("QBASIC.EXE") == (m.patched ? patched_at(kSmall, 1001) : kSmall));
    EXPECT_EQ(o.folder.files.count("QBASIC.BAK") != 0, m.patched);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, SmallMemoryBlock, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kCases)),
                         row_name<MemoryCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, SmallMemoryBlock, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<MemoryCase>);

}  // namespace
