// CLOSEFILE and the handle numbers 0 to 4. They are the standard handles
// DOS opens for every program, and CLOSEFILE refuses them; but once a parent
// has closed 3 and 4, DOS gives those numbers to the program's own opens,
// and those the library opened it must close. No host open gives a number
// below 5, so the simulated platform hands an open out under a chosen low
// number (tests/sim), which stands for the real handle, and counts every
// close asked of the services.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fileservices/fileservices.h"
#include "tests/sim/sim.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

namespace {

class LowHandles : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir here{dir.path()};

    void SetUp() override {
        sim_reset();
        dir.write("QBASIC.EXE", "MZ a program");
    }

    // The next open is handed out under this number.
    static void next_open_as(int number) {
        SimFault fault;
        fault.call = SimCall::Open;
        fault.handed_out_as = number;
        sim_reset();
        sim_inject(fault);
    }
};

TEST_F(LowHandles, ThoseTheLibraryOpenedAreClosedTheOthersRefused) {
    TestString name("QBASIC.EXE");
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "OPENFILEREAD" : "OPENFILE");
        next_open_as(3);
        FileHandle handle = -1;
        if (read_only) {
            OPENFILEREAD(name, handle);
        } else {
            OPENFILE(name, handle);
        }
        ASSERT_EQ(handle, 3);
        const uint16_t real = sim_real_handle(3);
        ASSERT_NE(real, 3);

        CLOSEFILE(handle);
        EXPECT_EQ(ERRORNUMBER(), 0);
        EXPECT_EQ(sim_calls(SimCall::Close), 1);
        EXPECT_EQ(fcntl(real, F_GETFD), -1) << "the file is still open";

        // Closed, the number is the program's again: refused, DOS not asked.
        CLOSEFILE(handle);
        EXPECT_EQ(ERRORNUMBER(), 52);
        EXPECT_EQ(sim_calls(SimCall::Close), 1);
    }
    // A number the library never opened, beside one it did.
    next_open_as(4);
    FileHandle opened = -1;
    OPENFILE(name, opened);
    ASSERT_EQ(opened, 4);
    for (FileHandle h = 0; h <= 3; ++h) {
        CLOSEFILE(h);
        EXPECT_EQ(ERRORNUMBER(), 52) << h;
        EXPECT_EQ(sim_calls(SimCall::Close), 0) << h;
    }
    CLOSEFILE(opened);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(sim_calls(SimCall::Close), 1);
}

// An open that failed leaves nothing to remember: the number stays refused.
TEST_F(LowHandles, AFailedOpenLeavesTheNumberRefused) {
    TestString missing("MISSING.EXE");
    next_open_as(3);
    FileHandle handle = -1;
    OPENFILE(missing, handle);
    EXPECT_EQ(handle, -1);
    const FileHandle three = 3;
    CLOSEFILE(three);
    EXPECT_EQ(ERRORNUMBER(), 52);
    EXPECT_EQ(sim_calls(SimCall::Close), 0);
}

}  // namespace
