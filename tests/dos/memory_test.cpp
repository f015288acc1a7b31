// BRENNICK.COM in a memory block smaller than its 64 KB segment, with
// another program's block right above it: PARENT.COM gives it a block of the
// row's size, fills the rest of memory (its own block) with a pattern and
// reads it back afterwards. The need is measured against the block's end,
// not against SP, which DOSBox sets to FFFEh whatever the block: too small a
// block says "Not enough memory", and in one large enough the program patches
// with its stack inside the block. Neither touches the memory above.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_engines.h"
#include "tests/dos/engines/host_tools.h"
#include "tests/support/banner.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});

struct MemoryCase {
    std::string name{};  // also its folder and output file
    int kilobytes = 0;   // the block PARENT.COM leaves for the program
    bool patched = false;
};

// BRENNICK.COM needs its code, data and the stack reserve of com.ld
// (__stack_needed: some 26 KB from the PSP). 20 KB is short of it; 48 KB
// holds it, well below 64 KB.
const MemoryCase kCases[] = {
    {.name = "SMALL", .kilobytes = 20, .patched = false},
    {.name = "ENOUGH", .kilobytes = 48, .patched = true},
};

// What PARENT.COM finds above the block afterwards. DOSBox's loader itself
// writes a .COM's start frame at FFFAh of its segment whatever the block:
// that and nothing more.
std::string memory_above(Engine engine) {
    return engine == Engine::kDosbox ? "memory above intact but for the loader's frame\r\n" : "memory above intact\r\n";
}

struct Outcome {
    std::string output;
    std::string program;
    bool backup = false;
};

std::string expected_output(const MemoryCase& m, Engine engine) {
    if (!m.patched) return dos_lines({"Not enough memory"}) + memory_above(engine);
    return dos_lines(then_lines(banner_then({kCopyingLine, kCompleteLine}), kFinalWaitLines)) + memory_above(engine);
}

std::string run_line(const MemoryCase& m, const std::string& parent, const std::string& program) {
    return parent + " /M " + std::to_string(m.kilobytes) + " " + program;
}

std::map<std::string, Outcome> run_on_dosbox(const TempDir& root) {
    const std::string c = root.file("c");
    make_c_drive(c, {"OUT", "RC", "S"}, {{"BRENNICK.COM", BRENNICK_COM}, {"PARENT.COM", PARENT_COM}});
    write_file(c + "/KEYS", "\rx");
    std::string batch;
    int label = 0;
    for (const MemoryCase& m : kCases) {
        const std::string dir = c + "/S/" + m.name;
        mkdir(dir.c_str(), 0755);
        write_file(dir + "/QBASIC.EXE", kSmall);
        batch +=
            dos_lines({"CD \\S\\" + m.name}) + batch_run(run_line(m, "C:\\PARENT.COM", "C:\\BRENNICK.COM"), "C:\\KEYS",
                                                         "C:\\OUT\\" + m.name, "C:\\RC\\" + m.name, ++label);
    }
    batch += dos_lines({"CD \\"});
    run_dosbox({c, {}, batch});
    std::map<std::string, Outcome> outcomes;
    for (const MemoryCase& m : kCases) {
        struct stat st;
        outcomes[m.name] = {read_file(c + "/OUT/" + m.name), read_file(c + "/S/" + m.name + "/QBASIC.EXE"),
                            stat((c + "/S/" + m.name + "/QBASIC.BAK").c_str(), &st) == 0};
    }
    return outcomes;
}

SharedDosboxSession<std::map<std::string, Outcome>> dosbox_session(run_on_dosbox);

Outcome freedos_outcome(const MemoryCase& m) {
    TempDir root;
    const std::string data = root.file("data.img");
    make_floppy(data);
    floppy_put(data, "/QBASIC.EXE", kSmall);
    FreedosBoot boot;
    boot.folder = root.path();
    boot.files = {{"BRENNICK.COM", read_file(BRENNICK_COM)}, {"PARENT.COM", read_file(PARENT_COM)}, {"KEYS", "\rx"}};
    boot.batch = dos_lines({"B:"}) +
                 batch_run(run_line(m, "A:PARENT", "A:\\BRENNICK.COM"), "A:KEYS", "A:OUT.TXT", "A:RC.TXT", 1);
    boot.data_image = data;
    FreedosMachine machine(boot);
    machine.finish();
    bool backup = true;
    try {
        floppy_get(data, "/QBASIC.BAK");
    } catch (const std::runtime_error&) {
        backup = false;
    }
    return {machine.boot_file("OUT.TXT"), floppy_get(data, "/QBASIC.EXE"), backup};
}

using Row = EngineRow<MemoryCase>;

class SmallMemoryBlock : public ::testing::TestWithParam<Row> {};

TEST_P(SmallMemoryBlock, NeedIsMeasuredAgainstTheBlocksEnd) {
    if (GetParam().engine == Engine::kFreedos) SKIP_WITHOUT_FREEDOS();
    const MemoryCase& m = *GetParam().test_case;
    const Outcome o = GetParam().engine == Engine::kDosbox ? dosbox_session.outcomes().at(m.name) : freedos_outcome(m);
    EXPECT_EQ(o.output, expected_output(m, GetParam().engine));
    EXPECT_TRUE(o.program == (m.patched ? patched_at(kSmall, 1001) : kSmall));
    EXPECT_EQ(o.backup, m.patched);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, SmallMemoryBlock, ::testing::ValuesIn(engine_rows(Engine::kDosbox, kCases)),
                         row_name<MemoryCase>);
INSTANTIATE_TEST_SUITE_P(FreeDos, SmallMemoryBlock, ::testing::ValuesIn(engine_rows(Engine::kFreedos, kCases)),
                         row_name<MemoryCase>);

}  // namespace
