// The file routines on real files in a temporary folder, through the real
// POSIX services.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "fileservices/fileservices.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

namespace {

void make_read_only(const std::string& path) {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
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
    dir.write("there.txt", "x");
    dir.write("readonly.txt", "x");
    make_read_only(dir.file("readonly.txt"));
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    const std::string name64 = std::string(60, 'N') + ".BIN";
    ASSERT_EQ(name64.size(), 64u);
    dir.write(name64, "x");
    struct Row {
        std::string name;
        int16_t result;
        int16_t number;
    } rows[] = {
        {"there.txt", -1, 0},
        {"missing.txt", 0, 0},          // not there is an answer, not a failure
        {"nodir/there.txt", 0, 76},     // path not found
        {"", 0, 64},                    // bad name
        {std::string(65, 'A'), 0, 64},  // one byte too long
        {name64, -1, 0},                // exactly 64 bytes is searched for
        {std::string(64, 'M'), 0, 0},   // searched for, and not there
        {"readonly.txt", -1, 0},        // read-only files count
        {"folder", 0, 0},               // a directory does not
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
    make_read_only(dir.file("readonly.bin"));
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    struct Row {
        std::string name;
        int16_t number;
    } rows[] = {
        {"readonly.bin", 75},  // refused access
        {"missing.bin", 53},  {"nodir/missing.bin", 76}, {"", 64}, {std::string(65, 'A'), 64},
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
    // A directory is not a file: it is never opened.
    TestString folder("folder");
    FileHandle handle = 1;
    OPENFILE(folder, handle);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(FILEERROR(), -1);
    EXPECT_EQ(dir.read("readonly.bin"), "abc");
}

TEST_F(FileServices, CloseFileRefusesTheStandardHandles) {
    for (FileHandle handle : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(handle);
        int before = fcntl(handle, F_GETFD);
        CLOSEFILE(handle);
        EXPECT_EQ(ERRORNUMBER(), 52);
        EXPECT_EQ(fcntl(handle, F_GETFD) != -1, before != -1) << "the descriptor's state changed";
    }
    FileHandle bad = -1;
    CLOSEFILE(bad);
    EXPECT_EQ(ERRORNUMBER(), 52);  // refused by the services, not the library
}

TEST_F(FileServices, CloseFileClosesOnceAndKeepsTheVariable) {
    FileHandle handle = open_data("abc");
    const FileHandle kept = handle;
    CLOSEFILE(handle);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(handle, kept);
    EXPECT_EQ(fcntl(kept, F_GETFD), -1);
    CLOSEFILE(handle);
    EXPECT_EQ(ERRORNUMBER(), 52);
}

TEST_F(FileServices, ReadFileFillsTheBuffer) {
    const std::string bytes = sample_bytes(100);
    FileHandle handle = open_data(bytes);
    TestString buffer(blanks(16));
    READFILE(handle, buffer);
    EXPECT_EQ(ERRORNUMBER(), 0);
    EXPECT_EQ(buffer.bytes(), bytes.substr(0, 16));
    READFILE(handle, buffer);  // goes on where the last read ended
    EXPECT_EQ(buffer.bytes(), bytes.substr(16, 16));
    CLOSEFILE(handle);
}

TEST_F(FileServices, ReadFileShortReadKeepsTheTail) {
    const std::string bytes = sample_bytes(100);
    FileHandle handle = open_data(bytes);
    SEEKFILE(handle, 90);
    TestString buffer("ABCDEFGHIJKLMNOP");
    READFILE(handle, buffer);
    EXPECT_EQ(ERRORNUMBER(), 62);
    EXPECT_EQ(buffer.get().length, 16);
    EXPECT_EQ(buffer.bytes(), bytes.substr(90) + "KLMNOP");
    CLOSEFILE(handle);
}

TEST_F(FileServices, ReadAndWriteRefuseAnEmptyBuffer) {
    FileHandle handle = open_data("abcdef");
    SEEKFILE(handle, 2);
    TestString empty("");
    WRITEFILE(handle, empty);
    EXPECT_EQ(ERRORNUMBER(), 83);
    READFILE(handle, empty);
    EXPECT_EQ(ERRORNUMBER(), 83);
    CLOSEFILE(handle);
    EXPECT_EQ(dir.read("data.bin"), "abcdef");  // not truncated at the position
}

TEST_F(FileServices, ReadAndWriteOnABadHandle) {
    TestString buffer(blanks(4));
    for (FileHandle handle : {-1, 300}) {
        SCOPED_TRACE(handle);
        READFILE(handle, buffer);
        EXPECT_EQ(ERRORNUMBER(), 52);
        WRITEFILE(handle, buffer);
        EXPECT_EQ(ERRORNUMBER(), 52);
        EXPECT_EQ(FILESIZE(handle), -1);
        EXPECT_EQ(ERRORNUMBER(), 52);
        SEEKFILE(handle, 0);
        EXPECT_EQ(ERRORNUMBER(), 52);
    }
    FileHandle zero = 0;
    SEEKFILE(zero, 0);
    EXPECT_EQ(ERRORNUMBER(), 52);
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

TEST_F(FileServices, FileSizeKeepsThePosition) {
    const std::string bytes = sample_bytes(5000);
    dir.write("data.bin", bytes);
    dir.write("empty.bin", "");
    FileHandle handle = open("data.bin");
    TestString buffer(blanks(10));
    READFILE(handle, buffer);
    EXPECT_EQ(FILESIZE(handle), 5000);
    EXPECT_EQ(ERRORNUMBER(), 0);
    READFILE(handle, buffer);
    EXPECT_EQ(buffer.bytes(), bytes.substr(10, 10));
    CLOSEFILE(handle);

    FileHandle empty = open("empty.bin");
    EXPECT_EQ(FILESIZE(empty), 0);
    EXPECT_EQ(ERRORNUMBER(), 0);
    CLOSEFILE(empty);
}

TEST_F(FileServices, FileSizeOfAFileBeyondWhatAPositionHolds) {
    dir.write("huge.bin", "");
    // Sparse: takes no room on the disk.
    ASSERT_EQ(truncate(dir.file("huge.bin").c_str(), 0x80000000LL + 10), 0);
    FileHandle handle = open("huge.bin");
    EXPECT_EQ(FILESIZE(handle), -1);
    EXPECT_EQ(FILEERROR(), -1);
    EXPECT_EQ(ERRORNUMBER(), 6);      // Overflow, a number of its own
    EXPECT_EQ(FILESIZE(handle), -1);  // the position did not wrap either
    CLOSEFILE(handle);
}

TEST_F(FileServices, ErrorNumberIsReadWithoutChange) {
    SETERROR(53);
    EXPECT_EQ(FILEERROR(), -1);
    EXPECT_EQ(FILEERROR(), -1);
    EXPECT_EQ(ERRORNUMBER(), 53);
    EXPECT_EQ(ERRORNUMBER(), 53);
    SETERROR(1000);  // any value, even one no routine records
    EXPECT_EQ(ERRORNUMBER(), 1000);
    SETERROR(0);
    EXPECT_EQ(FILEERROR(), 0);
    EXPECT_EQ(ERRORNUMBER(), 0);
}

}  // namespace
