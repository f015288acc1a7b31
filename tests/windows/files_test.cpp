// The file services (fileservices/) on real files under wine, through the
// real Windows services: the same rows as on Linux, in Windows' terms (a
// read-only file is one with the read-only attribute), and the rows of
// Windows' own attributes (hidden and system), which a Linux disk has not.
#include <gtest/gtest.h>

#include <string>

#include "fileservices/fileservices.h"
#include "platform/host/handles.h"
#include "platform/services.h"
#include "tests/support/sample.h"
#include "tests/support/test_string.h"
#include "tests/windows/support.h"

namespace {

// How many handles the services hold open.
int open_handles() {
    int count = 0;
    for (uint16_t handle = 0; handle < kHandleLimit; ++handle) {
        if (own_handle(handle)) ++count;
    }
    return count;
}

class FileServices : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir here{dir.path()};

    // Opens a file of the folder with OPENFILE and checks that it worked.
    FileHandle open(const std::string& name) {
        TestString n(name);
        FileHandle handle = 0;
        OPENFILE(n, handle);
        EXPECT_EQ(ERRORNUMBER(), 0) << name;
        return handle;
    }

    // The folder's data file, data.bin, written with these bytes and opened.
    FileHandle open_data(const std::string& bytes) {
        dir.write("data.bin", bytes);
        return open("data.bin");
    }
};

TEST_F(FileServices, FileExistsAnswersAndNumbers) {
    for (const char* name : {"there.txt", "readonly.txt", "hidden.txt", "system.txt"}) dir.write(name, "x");
    set_attributes(dir.file("readonly.txt"), FILE_ATTRIBUTE_READONLY);
    set_attributes(dir.file("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
    set_attributes(dir.file("system.txt"), FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(CreateDirectoryW(wide(dir.file("folder")).c_str(), nullptr));
    const std::string name64 = std::string(60, 'N') + ".BIN";
    ASSERT_EQ(name64.size(), 64u);
    dir.write(name64, "x");
    struct Row {
        std::string name;
        int16_t result;
        int16_t number;
    } rows[] = {
        {"there.txt", -1, 0},
        {"THERE.TXT", -1, 0},           // names are DOS names: case does not count
        {"missing.txt", 0, 0},          // not there is an answer, not a failure
        {"nodir\\there.txt", 0, 76},    // path not found
        {"nodir/there.txt", 0, 76},     // either separator
        {"", 0, 64},                    // bad name
        {std::string(65, 'A'), 0, 64},  // one byte too long
        {name64, -1, 0},                // exactly 64 bytes is searched for
        {std::string(64, 'M'), 0, 0},   // searched for, and not there
        {"readonly.txt", -1, 0},        // read-only, hidden and system files count
        {"hidden.txt", -1, 0},
        {"system.txt", -1, 0},
        {"folder", 0, 0},  // a directory does not
        {"CON", 0, 0},     // nor a DOS device name, which is a name in the folder like any other
        {"*.txt", -1, 0},  // a wildcard finds any that matches
        {"*.none", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SETERROR(99);  // shows that the routine sets the number itself
        TestString name(row.name);
        EXPECT_EQ(FILEEXISTS(name), row.result);
        EXPECT_EQ(ERRORNUMBER(), row.number);
        EXPECT_EQ(FILEERROR(), row.number != 0 ? -1 : 0);
    }
}

TEST_F(FileServices, OpenFileGivesAHandleForReadingAndWriting) {
    FileHandle handle = open_data("abcdef");
    ASSERT_GT(handle, 4);
    TestString patch("XY");
    WRITEFILE(handle, patch);
    EXPECT_EQ(ERRORNUMBER(), 0);
    SEEKFILE(handle, 0);
    TestString buffer(blanks(6));
    READFILE(handle, buffer);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(buffer.bytes(), "XYcdef");
    CLOSEFILE(handle);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(dir.read("data.bin"), "XYcdef");  // neither created nor truncated
}

TEST_F(FileServices, OpenFileFailuresStoreMinusOne) {
    dir.write("readonly.bin", "abc");
    set_attributes(dir.file("readonly.bin"), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateDirectoryW(wide(dir.file("folder")).c_str(), nullptr));
    struct Row {
        std::string name;
        int16_t number;
    } rows[] = {
        {"readonly.bin", 75},  // refused access, whoever runs it
        {"missing.bin", 53},  {"nodir\\missing.bin", 76}, {"", 64}, {std::string(65, 'A'), 64},
        {"folder", 75},  // a directory is not a file: never opened
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestString name(row.name);
        FileHandle handle = 1;  // never read: the routine writes it
        OPENFILE(name, handle);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(ERRORNUMBER(), row.number);
        EXPECT_EQ(FILEERROR(), -1);
    }
    EXPECT_EQ(dir.read("readonly.bin"), "abc");
}

TEST_F(FileServices, CloseFileRefusesTheStandardHandles) {
    for (FileHandle handle : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(handle);
        CLOSEFILE(handle);
        EXPECT_EQ(ERRORNUMBER(), 52);
    }
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(GetStdHandle(STD_OUTPUT_HANDLE), &flags)) << "standard output was closed";
    FileHandle bad = -1;
    CLOSEFILE(bad);
    EXPECT_EQ(ERRORNUMBER(), 52);  // refused by the services, not the library
}

TEST_F(FileServices, CloseFileClosesOnceAndKeepsTheVariable) {
    FileHandle handle = open_data("abc");
    const FileHandle kept = handle;
    HANDLE file = reinterpret_cast<HANDLE>(host_handle(static_cast<uint16_t>(handle)));
    CLOSEFILE(handle);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(handle, kept);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(file, &flags)) << "the Windows handle is still open";
    CLOSEFILE(handle);
    EXPECT_EQ(ERRORNUMBER(), 52);
}

TEST_F(FileServices, ReadFileFillsTheBufferAndAShortReadKeepsTheTail) {
    const std::string bytes = sample_bytes(100);
    FileHandle handle = open_data(bytes);
    TestString buffer(blanks(16));
    READFILE(handle, buffer);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(buffer.bytes(), bytes.substr(0, 16));
    READFILE(handle, buffer);  // goes on where the last read ended
    EXPECT_EQ(buffer.bytes(), bytes.substr(16, 16));
    SEEKFILE(handle, 90);
    TestString tail("ABCDEFGHIJKLMNOP");
    READFILE(handle, tail);
    EXPECT_EQ(ERRORNUMBER(), 62);
    EXPECT_EQ(tail.bytes(), bytes.substr(90) + "KLMNOP");
    CLOSEFILE(handle);
}

TEST_F(FileServices, ReadAndWriteRefuseAnEmptyBufferAndABadHandle) {
    FileHandle handle = open_data("abcdef");
    SEEKFILE(handle, 2);
    TestString empty("");
    WRITEFILE(handle, empty);
    EXPECT_EQ(ERRORNUMBER(), 83);
    READFILE(handle, empty);
    EXPECT_EQ(ERRORNUMBER(), 83);
    CLOSEFILE(handle);
    EXPECT_EQ(dir.read("data.bin"), "abcdef");  // not truncated at the position
    TestString buffer(blanks(4));
    for (FileHandle bad : {-1, 300}) {
        SCOPED_TRACE(bad);
        READFILE(bad, buffer);
        EXPECT_EQ(ERRORNUMBER(), 52);
        WRITEFILE(bad, buffer);
        EXPECT_EQ(ERRORNUMBER(), 52);
        EXPECT_EQ(FILESIZE(bad), -1);
        EXPECT_EQ(ERRORNUMBER(), 52);
        SEEKFILE(bad, 0);
        EXPECT_EQ(ERRORNUMBER(), 52);
    }
}

TEST_F(FileServices, WriteFileWritesAtThePosition) {
    FileHandle handle = open_data("0123456789");
    SEEKFILE(handle, 4);
    TestString patch(std::string("*.* \0", 5));
    WRITEFILE(handle, patch);
    EXPECT_EQ(ERRORNUMBER(), 0);
    SEEKFILE(handle, 12);  // past the end: the gap is filled when written
    TestString tail("!");
    WRITEFILE(handle, tail);
    CLOSEFILE(handle);
    EXPECT_EQ(dir.read("data.bin"), std::string("0123*.* \0"
                                                "9\0\0!",
                                                13));
}

TEST_F(FileServices, FileSizeKeepsThePositionAndRefusesWhatAPositionCannotHold) {
    const std::string bytes = sample_bytes(5000);
    FileHandle handle = open_data(bytes);
    TestString buffer(blanks(10));
    READFILE(handle, buffer);
    EXPECT_EQ(FILESIZE(handle), 5000);
    EXPECT_EQ(ERRORNUMBER(), 0);
    READFILE(handle, buffer);
    EXPECT_EQ(buffer.bytes(), bytes.substr(10, 10));
    CLOSEFILE(handle);

    // Sparse where the disk allows: 2 GB and 10 bytes.
    HANDLE huge = CreateFileW(wide(dir.file("huge.bin")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(huge, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = 0x80000000LL + 10;
    ASSERT_TRUE(SetFilePointerEx(huge, end, nullptr, FILE_BEGIN) && SetEndOfFile(huge));
    CloseHandle(huge);
    handle = open("huge.bin");
    EXPECT_EQ(FILESIZE(handle), -1);
    EXPECT_EQ(FILEERROR(), -1);
    EXPECT_EQ(ERRORNUMBER(), 6);      // Overflow, a number of its own
    EXPECT_EQ(FILESIZE(handle), -1);  // the position did not wrap either
    CLOSEFILE(handle);
}

// The outcome of one copy, taken from the caller's variables.
struct Outcome {
    int16_t stage;
    int16_t number;
};

Outcome copy(const std::string& from, const std::string& to, size_t buffer_length = 2048) {
    TestString source(from);
    TestString destination(to);
    TestString buffer(blanks(buffer_length));
    int16_t stage = -7;
    COPYFILE(source, destination, buffer, stage);
    return {stage, ERRORNUMBER()};
}

// (CopyFile is a name of windows.h's.)
using FileCopy = FileServices;

TEST_F(FileCopy, CopiesEveryLength) {
    // Around the chunk length: an exact multiple ends on the read that brings nothing.
    for (size_t length : {0u, 1u, 100u, 2047u, 2048u, 2049u, 4096u, 10000u}) {
        SCOPED_TRACE(length);
        const std::string bytes = sample_bytes(length);
        dir.write("SOURCE.BIN", bytes);
        Outcome outcome = copy("SOURCE.BIN", "COPY.BIN");
        EXPECT_EQ(outcome.stage, kCopyStageDestination);
        EXPECT_EQ(outcome.number, 0);
        EXPECT_EQ(dir.read("COPY.BIN"), bytes);
    }
    Outcome outcome = copy("SOURCE.BIN", "NEW.BIN", 64);
    EXPECT_EQ(outcome.stage, kCopyStageNone);
    EXPECT_EQ(outcome.number, 83);
    EXPECT_FALSE(dir.exists("NEW.BIN"));
    outcome = copy("SOURCE.BIN", "NEW.BIN", 65);  // the smallest buffer that holds a name
    EXPECT_EQ(outcome.number, 0);
    EXPECT_EQ(dir.read("NEW.BIN"), sample_bytes(10000));
}

TEST_F(FileCopy, TheCopyHasTheSourcesTimeAndIsAnOrdinaryFile) {
    dir.write("SOURCE.BIN", "short");
    dir.write("COPY.BIN", sample_bytes(5000));
    HANDLE source =
        CreateFileW(wide(dir.file("SOURCE.BIN")).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(source, INVALID_HANDLE_VALUE);
    FILETIME when;
    when.dwLowDateTime = 0x12345677;  // 100 ns steps, as the disk keeps them
    when.dwHighDateTime = 0x01C00000;
    ASSERT_TRUE(SetFileTime(source, nullptr, nullptr, &when));
    CloseHandle(source);
    set_attributes(dir.file("SOURCE.BIN"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    Outcome outcome = copy("SOURCE.BIN", "COPY.BIN");
    EXPECT_EQ(outcome.number, 0);
    EXPECT_EQ(dir.read("COPY.BIN"), "short") << "an existing destination is emptied";
    WIN32_FILE_ATTRIBUTE_DATA copied;
    ASSERT_TRUE(GetFileAttributesExW(wide(dir.file("COPY.BIN")).c_str(), GetFileExInfoStandard, &copied));
    EXPECT_EQ(CompareFileTime(&copied.ftLastWriteTime, &when), 0);
    EXPECT_EQ(copied.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u)
        << "the source's attributes were carried over";
}

TEST_F(FileCopy, FailuresAndTheirStages) {
    dir.write("SOURCE.BIN", sample_bytes(3000));
    dir.write("LOCKED.BIN", "keep");
    set_attributes(dir.file("LOCKED.BIN"), FILE_ATTRIBUTE_READONLY);
    dir.write("HIDDEN.BIN", "keep");
    set_attributes(dir.file("HIDDEN.BIN"), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(CreateDirectoryW(wide(dir.file("FOLDER")).c_str(), nullptr));
    struct Row {
        const char* what;
        std::string from;
        std::string to;
        int16_t stage;
        int16_t number;
    } rows[] = {
        {"missing source", "MISSING.BIN", "NEW.BIN", kCopyStageSource, 53},
        {"source in a missing folder", "NODIR\\SOURCE.BIN", "NEW.BIN", kCopyStageSource, 76},
        {"a folder as the source", "FOLDER", "NEW.BIN", kCopyStageSource, 75},
        {"empty source name", "", "NEW.BIN", kCopyStageSource, 64},
        {"source name of 65 bytes", std::string(65, 'S'), "NEW.BIN", kCopyStageSource, 64},
        {"read-only destination", "SOURCE.BIN", "LOCKED.BIN", kCopyStageDestination, 87},
        {"hidden destination: not replaced, as DOS replaces none", "SOURCE.BIN", "HIDDEN.BIN", kCopyStageDestination,
         75},
        {"a folder as the destination", "SOURCE.BIN", "FOLDER", kCopyStageDestination, 75},
        {"destination in a missing folder", "SOURCE.BIN", "NODIR\\NEW.BIN", kCopyStageDestination, 76},
        {"empty destination name", "SOURCE.BIN", "", kCopyStageDestination, 64},
        {"destination name of 65 bytes", "SOURCE.BIN", std::string(65, 'D'), kCopyStageDestination, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = open_handles();
        Outcome outcome = copy(row.from, row.to);
        EXPECT_EQ(outcome.stage, row.stage);
        EXPECT_EQ(outcome.number, row.number);
        EXPECT_EQ(FILEERROR(), -1);
        EXPECT_EQ(open_handles(), before) << "a file was left open";
        EXPECT_FALSE(dir.exists("NEW.BIN"));
    }
    EXPECT_EQ(dir.read("LOCKED.BIN"), "keep");
    EXPECT_EQ(dir.read("HIDDEN.BIN"), "keep");
}

TEST_F(FileCopy, LeavesBreakCheckingAndTheHandlerAsItFoundThem) {
    dir.write("SOURCE.BIN", sample_bytes(10));
    for (uint8_t setting : {1, 0}) {
        SCOPED_TRACE(setting);
        svc_set_break(setting);
        EXPECT_EQ(copy("SOURCE.BIN", "COPY.BIN").number, 0);
        EXPECT_EQ(svc_get_break(), setting);
        EXPECT_EQ(copy("MISSING.BIN", "COPY.BIN").number, 53);
        EXPECT_EQ(svc_get_break(), setting);
    }
    Int24Vector platform;
    svc_get_int24(platform);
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

// What no disk under wine gives on cue: a disk that fills up, and one that
// is write-protected (the Linux rows make both with a small tmpfs, as root).
TEST(FileCopyOnDisks, OntoADiskThatFillsUp) {
    GTEST_SKIP() << "wine gives no small disk to fill: the Linux rows (CopyFile.OntoADiskThatFillsUp) show it";
}

TEST(FileCopyOnDisks, OntoAWriteProtectedDisk) {
    GTEST_SKIP() << "wine gives no write-protected disk: the Linux rows (CopyFile.OntoAWriteProtectedDisk) show it";
}

// A drive that is not ready is a device error, never a dialog
// (SEM_FAILCRITICALERRORS), and ends a routine with the number 71.
TEST(FileCopyOnDisks, FromADriveThatIsNotReady) {
    GTEST_SKIP() << "wine has no drive that is not ready (an empty floppy or card reader): the device-error rows of "
                    "the simulated platform (tests/fileservices/critical_test.cpp) show the numbers";
}

}  // namespace
