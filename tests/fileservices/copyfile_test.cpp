// COPYFILE on real files, through the real POSIX services: a real full disk
// and a real write-protected disk come from small tmpfs mounts when the tests
// run as root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "fileservices/fileservices.h"
#include "platform/services.h"
#include "tests/fileservices/open_handles.h"
#include "tests/support/files.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"
#include "tests/support/tmpfs.h"

namespace {

// Runs COPYFILE between files in a temporary folder and checks what the caller gets back, a stage
// and an error number, against what is then on the disk. The tests go through one helper that
// builds the arguments and gathers both results. Successful copies are checked for contents,
// modification time and write permission, failed ones for what they leave at the destination.
// Break checking and the critical error handler are settings outside the copy, so their tests set
// a value first and read it back afterwards.
struct timespec modification_time(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

// The outcome of one copy, taken from the caller's variables.
struct Outcome {
    // Kept with the number because neither is enough alone: a full success and a failure at the
    // destination both give kCopyStageDestination, and only number 0 tells them apart.
    int16_t stage;
    int16_t number;
};

class CopyFile : public ::testing::Test {
protected:
    // Declared before the change of folder, which needs its path; members are destroyed in reverse
    // order, so the folder outlives the stay in it.
    TempDir dir;
    ScopedChdir here{dir.path()};

    Outcome copy(const std::string& from, const std::string& to, size_t buffer_length = 2048) {
        TestString source(from);
        TestString destination(to);
        TestString buffer(blanks(buffer_length));
        // A value none of the tests expects, so a COPYFILE that never set the stage would show.
        int16_t stage = -7;
        COPYFILE(source, destination, buffer, stage);
        // The number is read straight after the copy, before another library routine can replace
        // it.
        return {stage, ERRORNUMBER()};
    }
};

TEST_F(CopyFile, CopiesEveryLength) {
    // Around the chunk length: an exact multiple ends on the read that brings nothing.
    for (size_t length : {1u, 100u, 2047u, 2048u, 2049u, 4096u, 10000u}) {
        SCOPED_TRACE(length);
        const std::string bytes = sample_bytes(length);
        dir.write("SOURCE.BIN", bytes);
        Outcome outcome = copy("SOURCE.BIN", "COPY.BIN");
        EXPECT_EQ(outcome.stage, kCopyStageDestination);
        EXPECT_EQ(outcome.number, 0);
        EXPECT_EQ(dir.read("COPY.BIN"), bytes);
    }
}

TEST_F(CopyFile, TheSmallestBufferThatHoldsAName) {
    const std::string bytes = sample_bytes(1000);
    dir.write("SOURCE.BIN", bytes);
    // At 65 bytes a chunk, the 1000 bytes go through as fifteen full chunks and a last one of 25.
    Outcome outcome = copy("SOURCE.BIN", "COPY.BIN", 65);
    EXPECT_EQ(outcome.stage, kCopyStageDestination);
    EXPECT_EQ(outcome.number, 0);
    EXPECT_EQ(dir.read("COPY.BIN"), bytes);

    dir.write("OTHER.BIN", "x");
    outcome = copy("SOURCE.BIN", "OTHER.BIN", 64);
    // A buffer one byte shorter is refused before either file is reached, hence no stage and an
    // untouched destination.
    EXPECT_EQ(outcome.stage, kCopyStageNone);
    EXPECT_EQ(outcome.number, 83);
    EXPECT_EQ(dir.read("OTHER.BIN"), "x");  // not touched
}

TEST_F(CopyFile, EmptySourceGivesAnEmptyCopyWithItsTime) {
    dir.write("EMPTY.BIN", "");
    // Access time first, then modification time. They differ so that a copy taking the wrong one
    // fails, and the odd nanoseconds show any rounding.
    struct timespec when[2] = {{1000000000, 123456789}, {700000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("EMPTY.BIN").c_str(), when, 0), 0);
    Outcome outcome = copy("EMPTY.BIN", "COPY.BIN");
    EXPECT_EQ(outcome.stage, kCopyStageDestination);
    EXPECT_EQ(outcome.number, 0);
    ASSERT_TRUE(dir.exists("COPY.BIN"));
    EXPECT_EQ(dir.read("COPY.BIN"), "");
    struct timespec copied = modification_time(dir.file("COPY.BIN"));
    EXPECT_EQ(copied.tv_sec, 700000000);
    EXPECT_EQ(copied.tv_nsec, 987654321);
}

TEST_F(CopyFile, EmptiesAnExistingDestinationAndMakesItOrdinary) {
    dir.write("SOURCE.BIN", "short");
    // Longer than the new contents, so a destination that was not emptied first would keep a tail
    // of old bytes.
    dir.write("COPY.BIN", sample_bytes(5000));
    ASSERT_EQ(chmod(dir.file("SOURCE.BIN").c_str(), 0444), 0);
    Outcome outcome = copy("SOURCE.BIN", "COPY.BIN");
    EXPECT_EQ(outcome.number, 0);
    EXPECT_EQ(dir.read("COPY.BIN"), "short");
    struct stat st;
    ASSERT_EQ(stat(dir.file("COPY.BIN").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "the source's read-only attribute was carried over";
}

TEST_F(CopyFile, FailuresAndTheirStages) {
    dir.write("SOURCE.BIN", sample_bytes(3000));
    dir.write("LOCKED.BIN", "keep");
    ASSERT_EQ(chmod(dir.file("LOCKED.BIN").c_str(), 0444), 0);
    struct Row {
        const char* what;
        std::string from;
        std::string to;
        int16_t stage;
        int16_t number;
    } rows[] = {
        {"missing source", "MISSING.BIN", "NEW.BIN", kCopyStageSource, 53},
        {"source in a missing folder", "NODIR/SOURCE.BIN", "NEW.BIN", kCopyStageSource, 76},
        {"empty source name", "", "NEW.BIN", kCopyStageSource, 64},
        {"source name of 65 bytes", std::string(65, 'S'), "NEW.BIN", kCopyStageSource, 64},
        {"read-only destination", "SOURCE.BIN", "LOCKED.BIN", kCopyStageDestination, 87},
        {"destination in a missing folder", "SOURCE.BIN", "NODIR/NEW.BIN", kCopyStageDestination, 76},
        {"empty destination name", "SOURCE.BIN", "", kCopyStageDestination, 64},
        {"destination name of 65 bytes", "SOURCE.BIN", std::string(65, 'D'), kCopyStageDestination, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int before = open_handles();
        Outcome outcome = copy(row.from, row.to);
        EXPECT_EQ(outcome.stage, row.stage);
        EXPECT_EQ(outcome.number, row.number);
        EXPECT_EQ(FILEERROR(), -1);
        EXPECT_EQ(open_handles(), before) << "a file was left open";
        EXPECT_FALSE(dir.exists("NEW.BIN"));
    }
    EXPECT_EQ(dir.read("LOCKED.BIN"), "keep");
}

TEST_F(CopyFile, LeavesBreakCheckingAsItFoundIt) {
    dir.write("SOURCE.BIN", sample_bytes(10));
    // Starting from 1 shows that the setting is put back, starting from 0 that it is not simply
    // turned on. Each is tried on a copy that succeeds and on one that ends early.
    for (uint8_t setting : {1, 0}) {
        SCOPED_TRACE(setting);
        svc_set_break(setting);
        EXPECT_EQ(copy("SOURCE.BIN", "COPY.BIN").number, 0);
        EXPECT_EQ(svc_get_break(), setting);
        EXPECT_EQ(copy("MISSING.BIN", "COPY.BIN").number, 53);
        EXPECT_EQ(svc_get_break(), setting);
    }
}

TEST_F(CopyFile, PutsBackTheCriticalErrorHandler) {
    dir.write("SOURCE.BIN", sample_bytes(10));
    Int24Vector platform;
    // Saved before the loop, whose last pass sets it again and so leaves the platform's handler in
    // force for later tests.
    svc_get_int24(platform);
    // Whatever handler was in force before, and then the platform's own again.
    for (uint32_t previous : {0x12345678u, platform.value}) {
        SCOPED_TRACE(previous);
        svc_set_int24(Int24Vector{previous});
        copy("SOURCE.BIN", "COPY.BIN");
        copy("MISSING.BIN", "COPY.BIN");
        Int24Vector after;
        svc_get_int24(after);
        EXPECT_EQ(after.value, previous);
    }
}

TEST_F(CopyFile, OntoADiskThatFillsUp) {
    Tmpfs disk(dir.file("DISK"), "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    // The disk holds 65536 bytes, so the copy starts well and runs out of room partway.
    dir.write("SOURCE.BIN", sample_bytes(100000));  // more than the disk holds
    Outcome outcome = copy("SOURCE.BIN", "DISK/COPY.BIN");
    // Not the partial stage, since the incomplete copy could be deleted again.
    EXPECT_EQ(outcome.stage, kCopyStageDestination);
    EXPECT_EQ(outcome.number, 61);
    EXPECT_FALSE(dir.exists("DISK/COPY.BIN")) << "the partial copy was left behind";
}

TEST_F(CopyFile, OntoAWriteProtectedDisk) {
    Tmpfs disk(dir.file("DISK"), "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    if (!disk.write_protect()) GTEST_SKIP() << "could not make the tmpfs read-only";
    dir.write("SOURCE.BIN", sample_bytes(100));
    Int24Vector before, after;
    svc_get_int24(before);
    svc_set_int24(Int24Vector{0x12345678u});
    Outcome outcome = copy("SOURCE.BIN", "DISK/COPY.BIN");
    // Read before the saved handler goes back on the next line, or the check would see that one.
    // The restore comes before the expectations, so it happens whatever they find.
    svc_get_int24(after);
    svc_set_int24(before);
    // A device error while the destination is created: the error exit, with
    // the number of a write-protected disk.
    EXPECT_EQ(outcome.stage, kCopyStageDestination);
    EXPECT_EQ(outcome.number, 70);
    EXPECT_EQ(after.value, 0x12345678u);
    EXPECT_FALSE(dir.exists("DISK/COPY.BIN"));
}

}  // namespace
