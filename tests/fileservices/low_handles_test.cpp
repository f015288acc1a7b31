// CLOSEFILE and the handle numbers 0 to 4. They are the standard handles
// DOS opens for every program, and CLOSEFILE refuses them; but once a parent
// has closed 3 and 4, DOS gives those numbers to the program's own opens,
// and those the library opened it must close. No host open gives a number
// below 5, so svc_open and svc_close are wrapped here (-Wl,--wrap): an open
// may be handed out under a chosen low number, which stands for the real
// descriptor, and every close asked of the services is counted.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fileservices/fileservices.h"
#include "platform/services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

namespace {

uint16_t g_next_low = 0;                     // the number the next open is given (0: its own)
std::map<uint16_t, uint16_t> g_low_handles;  // low number -> the real handle
std::map<uint16_t, int> g_closes;            // closes asked, by the number asked for

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
DosError __real_svc_open(const char* name, uint8_t mode, uint16_t& handle);
DosError __real_svc_close(uint16_t handle);

DosError __wrap_svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    uint16_t real = 0;
    const DosError code = __real_svc_open(name, mode, real);
    if (code != DosError::None) return code;
    if (g_next_low == 0) {
        handle = real;
    } else {
        g_low_handles[g_next_low] = real;
        handle = g_next_low;
        g_next_low = 0;
    }
    return code;
}

DosError __wrap_svc_close(uint16_t handle) {
    ++g_closes[handle];
    auto low = g_low_handles.find(handle);
    if (low == g_low_handles.end()) return __real_svc_close(handle);
    const uint16_t real = low->second;
    g_low_handles.erase(low);
    return __real_svc_close(real);
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

class LowHandles : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir here{dir.path()};

    void SetUp() override {
        g_next_low = 0;
        g_low_handles.clear();
        g_closes.clear();
        dir.write("QBASIC.EXE", "MZ a program");
    }
};

TEST_F(LowHandles, ThoseTheLibraryOpenedAreClosedTheOthersRefused) {
    TestString name("QBASIC.EXE");
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "OPENFILEREAD" : "OPENFILE");
        g_closes.clear();
        g_next_low = 3;
        FileHandle handle = -1;
        if (read_only) {
            OPENFILEREAD(name, handle);
        } else {
            OPENFILE(name, handle);
        }
        ASSERT_EQ(handle, 3);
        const uint16_t real = g_low_handles.at(3);

        CLOSEFILE(handle);
        EXPECT_EQ(ERRORNUMBER(), 0);
        EXPECT_EQ(g_closes[3], 1);
        EXPECT_EQ(fcntl(real, F_GETFD), -1) << "the file is still open";

        // Closed, the number is the program's again: refused, DOS not asked.
        CLOSEFILE(handle);
        EXPECT_EQ(ERRORNUMBER(), 52);
        EXPECT_EQ(g_closes[3], 1);
    }
    // A number the library never opened, beside one it did.
    g_closes.clear();
    g_next_low = 4;
    FileHandle opened = -1;
    OPENFILE(name, opened);
    ASSERT_EQ(opened, 4);
    for (FileHandle h = 0; h <= 3; ++h) {
        CLOSEFILE(h);
        EXPECT_EQ(ERRORNUMBER(), 52) << h;
        EXPECT_EQ(g_closes[static_cast<uint16_t>(h)], 0) << h;
    }
    CLOSEFILE(opened);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(g_closes[4], 1);
}

// An open that failed leaves nothing to remember: the number stays refused.
TEST_F(LowHandles, AFailedOpenLeavesTheNumberRefused) {
    TestString missing("MISSING.EXE");
    g_next_low = 3;
    FileHandle handle = -1;
    OPENFILE(missing, handle);
    EXPECT_EQ(handle, -1);
    const FileHandle three = 3;
    CLOSEFILE(three);
    EXPECT_EQ(ERRORNUMBER(), 52);
    EXPECT_EQ(g_closes[3], 0);
}

}  // namespace
