// The program's answer to failures inside the file services: a copy or a
// patch that fails is never reported as a patch, and the folder is left with
// the original under its own name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/mainflow/expected.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kProgram = BRENNICK_FAULTY;

// A 3000-byte file: the copy through its 2048-byte buffer makes service calls
// in a fixed order. Opens: 1 the copy's source, 2 the scan, 3 the patch.
// Writes: 1 and 2 the copy, 3 the patch. Closes: 1 the copy's destination,
// 2 its source, 3 the scan, 4 the patch. Seeks: 1 to 4 the scan, 5 the patch.
const std::string kOriginal = sample_program(3000, {{2100, "*.TXT"}});

struct Case {
    const char* fault;
    std::string result_line;
};

TEST(MainFlowFaults, FailuresRestoreTheOriginal) {
    const Case cases[] = {
        {"read:1:device=2", kCopyFailed},    // drive not ready while copying
        {"write:2:short=100", kCopyFailed},  // the disk fills up during the copy
        {"create:1:dos=4", kCopyFailed},     // no handle left for the working copy
        {"write:1:device=0", kCopyFailed},   // write-protected disk
        {"open:2:dos=5", kCopyFailed},       // the working copy cannot be opened to be scanned
        {"open:3:dos=5", kPatchFailed},      // ... nor to be patched
        {"seek:5:device=2", kPatchFailed},   // the scan measures with 3 seeks and reads with 1
        {"write:3:short=2", kPatchFailed},   // half the patch written
        {"write:3:device=10", kPatchFailed}, {"close:4:device=12", kPatchFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        dir.write("QBASIC.EXE", kOriginal);
        setenv("BRENNICK_FAULT", c.fault, 1);
        RunResult r = run_program(kProgram, dir.path(), "\r\r");
        unsetenv("BRENNICK_FAULT");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, kBanner + kCopying + c.result_line + kFinalWait);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"QBASIC.EXE"}));
        EXPECT_TRUE(dir.read("QBASIC.EXE") == kOriginal) << "the original, byte for byte";
    }
}

// Without a fault the simulated run is the real one: the fault table above
// proves something only if this passes.
TEST(MainFlowFaults, NoFaultPatches) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, kBanner + kCopying + kComplete + kFinalWait);
    EXPECT_EQ(dir.read("QBASIC.EXE"), patched_at(kOriginal, 2100));
    EXPECT_EQ(dir.read("QBASIC.BAK"), kOriginal);
}

}  // namespace
