// The host's DOS file services on real files in a temporary folder: what a
// DOS user expects of a Linux disk.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/host_errors.h"
#include "platform/posix/host_files.h"
#include "platform/posix/name_lookup.h"
#include "platform/program.h"
#include "platform/services.h"
#include "tests/support/temp_dir.h"

namespace {

const uint16_t kFilesOnly = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;  // 27h
const uint8_t kReadWrite = 2;

class PosixServices : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir here{dir.path()};

    std::string read_handle(uint16_t handle, uint16_t count) {
        std::string bytes(count, '\0');
        uint16_t done = 0;
        EXPECT_EQ(DosError::None, svc_read(handle, &bytes[0], count, done));
        bytes.resize(done);
        return bytes;
    }
};

TEST_F(PosixServices, NamesResolveWithoutRegardToCase) {
    mkdir(dir.file("Sub").c_str(), 0755);
    dir.write("qbasic.exe", "small letters");
    dir.write("Sub/Data.Bin", "in a folder");
    // Names that one of the above begins with, or that begin with one: a
    // name is an entry only as a whole.
    dir.write("QBASIC.EXE~", "a longer name");
    dir.write("Sub/Data.Bi", "a shorter name");
    struct Case {
        const char* asked;
        const char* content;  // nullptr: no such file
    } cases[] = {
        {"QBASIC.EXE", "small letters"},    {"Qbasic.Exe", "small letters"}, {"SUB\\DATA.BIN", "in a folder"},
        {"sub/data.bin", "in a folder"},    {"QBASIC.EX", nullptr},          {"QBASIC.EXE~~", nullptr},
        {"sub\\data.bi", "a shorter name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        uint16_t handle = 0;
        if (c.content == nullptr) {
            EXPECT_EQ(DosError::FileNotFound, svc_find_first(c.asked, kFilesOnly));
            EXPECT_EQ(DosError::FileNotFound, svc_open(c.asked, 0, handle));
            continue;
        }
        EXPECT_EQ(DosError::None, svc_find_first(c.asked, kFilesOnly));
        ASSERT_EQ(DosError::None, svc_open(c.asked, 0, handle));
        EXPECT_EQ(c.content, read_handle(handle, 64));
        EXPECT_EQ(DosError::None, svc_close(handle));
    }
}

// A name looked up through folders holds each folder only while it is
// looked at: a run that looks the same path up again and again has no more
// descriptors open afterwards than before.
TEST_F(PosixServices, LookUpsThroughFoldersLeaveNoDescriptorOpen) {
    ASSERT_EQ(0, mkdir(dir.file("Sub").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("Sub/Deep").c_str(), 0755));
    dir.write("Sub/Deep/Data.Bin", "deep");
    const auto open_descriptors = [] {
        int count = 0;
        for (int fd = 0; fd < 4096; ++fd) {
            if (fcntl(fd, F_GETFD) != -1) ++count;
        }
        return count;
    };
    const int before = open_descriptors();
    for (int i = 0; i < 50; ++i) {
        uint16_t attributes = 0;
        ASSERT_EQ(DosError::None, svc_get_attributes("SUB\\DEEP\\DATA.BIN", attributes));
        ASSERT_EQ(DosError::None, svc_get_attributes("sub/deep", attributes));
    }
    EXPECT_EQ(open_descriptors(), before);
}

// A folder on the way may be a link to one, spelled in any case, as a DOS
// path's folder is just a folder.
TEST_F(PosixServices, AFolderOnTheWayMayBeALinkInAnyCase) {
    ASSERT_EQ(0, mkdir(dir.file("real").c_str(), 0755));
    dir.write("real/DATA.BIN", "through the link");
    ASSERT_EQ(0, symlink("real", dir.file("link").c_str()));
    for (const char* asked : {"link\\DATA.BIN", "LINK\\DATA.BIN", "Link/data.bin"}) {
        SCOPED_TRACE(asked);
        uint16_t handle = 0;
        ASSERT_EQ(DosError::None, svc_open(asked, 0, handle));
        EXPECT_EQ("through the link", read_handle(handle, 64));
        EXPECT_EQ(DosError::None, svc_close(handle));
    }
}

// While the run holds its folder's lock, a listing made is kept: it is of
// its own folder only, and a name in another folder is looked up there.
TEST_F(PosixServices, AKeptListingIsOfItsOwnFolderOnly) {
    ASSERT_EQ(0, mkdir(dir.file("Sub").c_str(), 0755));
    dir.write("qbasic.exe", "here");
    dir.write("Sub/Qbasic.Exe", "in the folder");
    keep_listings(true);
    struct Case {
        const char* asked;
        const char* content;
    } cases[] = {{"QBASIC.EXE", "here"}, {"SUB\\QBASIC.EXE", "in the folder"}, {"QBASIC.EXE", "here"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        uint16_t handle = 0;
        ASSERT_EQ(DosError::None, svc_open(c.asked, 0, handle));
        EXPECT_EQ(c.content, read_handle(handle, 64));
        EXPECT_EQ(DosError::None, svc_close(handle));
    }
    keep_listings(false);
}

// A file the run made keeps being the run's under the name a rename gives
// it, even where an earlier file of the run's had that name and is gone.
TEST_F(PosixServices, ARenameOntoTheNameOfAGoneFileOfTheRunsKeepsItTheRuns) {
    for (const char* name : {"LATER.BIN", "FIRST.BIN"}) {
        uint16_t handle = 0;
        ASSERT_EQ(DosError::None, svc_create(name, 0, handle));
        ASSERT_EQ(DosError::None, svc_close(handle));
    }
    ASSERT_EQ(0, unlink(dir.file("LATER.BIN").c_str()));  // someone else's delete
    ASSERT_EQ(0, host_rename("FIRST.BIN", "LATER.BIN"));
    uint16_t handle = 0;
    EXPECT_EQ(DosError::None, svc_open("LATER.BIN", kReadWrite, handle));
    EXPECT_EQ(DosError::None, svc_close(handle));
}

// A DOS name stands for one file at most: where entries differ only in case
// (two files, or a file and a link or hard link to it), none is picked. The
// name is there, so find-first finds it; everything that would pick one is
// refused as access denied, and every entry stays as it was.
TEST_F(PosixServices, NamesThatMatchSeveralEntriesAreRefused) {
    struct Layout {
        const char* what;
        void (*make)(const TempDir&);
    } layouts[] = {
        {"two files",
         [](const TempDir& d) {
             d.write("QBASIC.EXE", "capitals");
             d.write("qbasic.exe", "small letters");
         }},
        {"a link beside its file",
         [](const TempDir& d) {
             d.write("qbasic.exe", "small letters");
             ASSERT_EQ(0, symlink("qbasic.exe", d.file("QBASIC.EXE").c_str()));
         }},
        {"a hard link beside its file",
         [](const TempDir& d) {
             d.write("qbasic.exe", "small letters");
             ASSERT_EQ(0, link(d.file("qbasic.exe").c_str(), d.file("QBASIC.EXE").c_str()));
         }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        TempDir here_dir;
        ScopedChdir into(here_dir.path());
        layout.make(here_dir);
        here_dir.write("SPARE", "another file");
        const std::vector<std::string> before = here_dir.names();
        uint16_t handle = 0, attributes = 0;
        for (const char* name : {"QBASIC.EXE", "qbasic.exe", "Qbasic.Exe"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(DosError::None, svc_find_first(name, kFilesOnly));
            EXPECT_EQ(DosError::AccessDenied, svc_open(name, 0, handle));
            EXPECT_EQ(DosError::AccessDenied, svc_create(name, 0, handle));
            EXPECT_EQ(DosError::AccessDenied, svc_get_attributes(name, attributes));
            EXPECT_EQ(DosError::AccessDenied, svc_delete(name));
            EXPECT_EQ(ENOTUNIQ, host_rename(name, "OTHER.EXE"));
            EXPECT_EQ(ENOTUNIQ, host_rename("SPARE", name)) << "nor is such a name a free target";
        }
        EXPECT_EQ(before, here_dir.names());
        EXPECT_EQ("small letters", read_file(here_dir.file("qbasic.exe")));
    }
}

// While the run holds its folder's lock, the folder is listed once: the
// names the run gives entries afterwards are found in any letters, and an
// entry gone since the listing does not count.
TEST_F(PosixServices, NamesWhileTheFolderIsLocked) {
    dir.write("qbasic.exe", "small letters");
    ASSERT_TRUE(plat_lock_folder());
    uint16_t handle = 0;
    EXPECT_EQ(DosError::None, svc_find_first("QBASIC.EXE", kFilesOnly));
    ASSERT_EQ(DosError::None, svc_create("New.Txt", 0, handle));
    EXPECT_EQ(DosError::None, svc_close(handle));
    ASSERT_EQ(DosError::None, svc_open("NEW.TXT", 0, handle)) << "a file the run made";
    EXPECT_EQ(DosError::None, svc_close(handle));
    EXPECT_EQ(0, host_rename("NEW.TXT", "Moved.Txt"));
    ASSERT_EQ(DosError::None, svc_open("MOVED.TXT", 0, handle)) << "a name the run gave";
    EXPECT_EQ(DosError::None, svc_close(handle));
    ASSERT_EQ(0, unlink(dir.file("qbasic.exe").c_str()));
    dir.write("QBASIC.EXE", "capitals");
    ASSERT_EQ(DosError::None, svc_open("QBASIC.EXE", 0, handle)) << "qbasic.exe is gone: one file has the name";
    EXPECT_EQ("capitals", read_handle(handle, 64));
    EXPECT_EQ(DosError::None, svc_close(handle));
    plat_unlock_folder();
    EXPECT_EQ((std::vector<std::string>{"Moved.Txt", "QBASIC.EXE"}), dir.names());
}

TEST_F(PosixServices, NewFileTakesTheNameAsGiven) {
    uint16_t handle = 0;
    ASSERT_EQ(DosError::None, svc_create("New.Txt", 0, handle));
    EXPECT_EQ(DosError::None, svc_close(handle));
    EXPECT_EQ(std::vector<std::string>{"New.Txt"}, dir.names());
    // Creating it again in other letters empties the same file.
    ASSERT_EQ(DosError::None, svc_create("NEW.TXT", 0, handle));
    EXPECT_EQ(DosError::None, svc_close(handle));
    EXPECT_EQ(std::vector<std::string>{"New.Txt"}, dir.names());
}

TEST_F(PosixServices, MissingFileAndMissingFolderAreToldApart) {
    dir.write("FILE", "x");
    struct Case {
        const char* name;
        uint16_t code;
    } cases[] = {{"NONE.EXE", 2}, {"NODIR\\QBASIC.EXE", 3}, {"FILE\\QBASIC.EXE", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t handle = 0, attributes = 0;
        EXPECT_EQ(c.code, code_of(svc_find_first(c.name, kFilesOnly)));
        EXPECT_EQ(c.code, code_of(svc_open(c.name, kReadWrite, handle)));
        EXPECT_EQ(c.code, code_of(svc_get_attributes(c.name, attributes)));
        EXPECT_EQ(c.code, code_of(svc_delete(c.name)));
        EXPECT_EQ(c.code, code_of(svc_extended_error()));
    }
}

TEST_F(PosixServices, OnlyRegularFilesAreFiles) {
    mkdir(dir.file("DIR").c_str(), 0755);
    ASSERT_EQ(0, mkfifo(dir.file("FIFO").c_str(), 0644));
    ASSERT_EQ(0, symlink("nowhere", dir.file("DANGLING").c_str()));
    ASSERT_EQ(0, symlink("/dev/null", dir.file("DEVICE").c_str()));
    dir.write("real", "data");
    ASSERT_EQ(0, symlink("real", dir.file("LINK").c_str()));
    struct Case {
        const char* name;
        uint16_t find, find_with_directories, open, create, remove;
    } cases[] = {
        // name       find  +dirs open create delete
        {"DIR", 2, 0, 5, 5, 5},
        {"FIFO", 2, 2, 2, 5, 2},  // never opened, so nothing waits for a writer
        {"DANGLING", 2, 2, 2, 5, 2},
        {"DEVICE", 2, 2, 2, 5, 2},
        // A link to a file is found, as the file it leads to, but nothing is
        // read or written through it; a delete removes the link.
        {"LINK", 0, 0, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t handle = 0;
        EXPECT_EQ(c.find, code_of(svc_find_first(c.name, kFilesOnly)));
        EXPECT_EQ(c.find_with_directories, code_of(svc_find_first(c.name, kFilesOnly | kAttrDirectory)));
        EXPECT_EQ(c.open, code_of(svc_open(c.name, kReadWrite, handle)));
        if (c.open == 0) {
            EXPECT_EQ(DosError::None, svc_close(handle));
        }
        EXPECT_EQ(c.create, code_of(svc_create(c.name, 0, handle)));
        if (c.create == 0) {
            EXPECT_EQ(DosError::None, svc_close(handle));
        }
        EXPECT_EQ(c.remove, code_of(svc_delete(c.name)));
    }
    EXPECT_FALSE(dir.exists("nowhere"));  // create did not follow the dangling link
    EXPECT_EQ("data", dir.read("real"));
    struct stat st;
    ASSERT_EQ(0, lstat(dir.file("FIFO").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The record find-first leaves is what a DOS program reads: the entry's
// attributes, its local time and date packed as DOS packs them, its size and
// its name in capitals; the bytes DOS keeps for itself are zero.
TEST_F(PosixServices, FindFirstFillsTheRecordAsDosLaysItOut) {
    dir.write("small.txt", std::string(1234, 'x'));
    dir.write("RO.BIN", "");
    ASSERT_EQ(0, chmod(dir.file("RO.BIN").c_str(), 0444));
    mkdir(dir.file("Folder").c_str(), 0755);
    struct tm when = {};
    when.tm_year = 2001 - 1900;
    when.tm_mon = 11 - 1;
    when.tm_mday = 30;
    when.tm_hour = 23;
    when.tm_min = 58;
    when.tm_sec = 59;  // DOS keeps seconds / 2: 29
    when.tm_isdst = -1;
    const time_t stamp = mktime(&when);
    for (const char* name : {"small.txt", "RO.BIN", "Folder"}) {
        const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0));
    }
    const uint16_t kDate = ((2001 - 1980) << 9) | (11 << 5) | 30;
    const uint16_t kTime = (23 << 11) | (58 << 5) | 29;
    struct Case {
        const char* asked;
        uint16_t attributes;
        uint8_t found_attributes;
        uint32_t size;
        const char* name;
    } cases[] = {
        {"SMALL.TXT", kFilesOnly, kAttrArchive, 1234, "SMALL.TXT"},
        {"s*.t?t", kFilesOnly, kAttrArchive, 1234, "SMALL.TXT"},
        {"RO.BIN", 0, kAttrArchive | kAttrReadOnly, 0, "RO.BIN"},
        {"FOLDER", kAttrDirectory, kAttrDirectory, 4096, "FOLDER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        FindRecord record;
        memset(&record, 0xA5, sizeof record);
        svc_set_dta(&record);
        ASSERT_EQ(DosError::None, svc_find_first(c.asked, c.attributes));
        EXPECT_EQ(c.found_attributes, record.attributes);
        EXPECT_EQ(kDate, record.date);
        EXPECT_EQ(kTime, record.time);
        if (c.found_attributes != kAttrDirectory) {
            EXPECT_EQ(c.size, record.size);
        }
        EXPECT_STREQ(c.name, record.name);
        const unsigned char* dos_own = reinterpret_cast<const unsigned char*>(&record);
        for (size_t i = 0; i < offsetof(FindRecord, attributes); ++i) EXPECT_EQ(0, dos_own[i]) << "byte " << i;
    }
    svc_set_dta(nullptr);
}

TEST_F(PosixServices, ReadOnlyIsEnforcedWhoeverRuns) {
    dir.write("RO.EXE", "original");
    ASSERT_EQ(0, chmod(dir.file("RO.EXE").c_str(), 0444));
    uint16_t handle = 0, attributes = 0;
    EXPECT_EQ(DosError::None, svc_get_attributes("RO.EXE", attributes));
    EXPECT_EQ(kAttrArchive | kAttrReadOnly, attributes);
    EXPECT_EQ(DosError::None, svc_find_first("RO.EXE", 0));  // read-only files always match
    EXPECT_EQ(DosError::AccessDenied, svc_open("RO.EXE", kReadWrite, handle));
    EXPECT_EQ(DosError::AccessDenied, svc_open("RO.EXE", 1, handle));
    EXPECT_EQ(DosError::AccessDenied, svc_create("RO.EXE", 0, handle));
    EXPECT_EQ(DosError::AccessDenied, svc_delete("RO.EXE"));
    EXPECT_EQ("original", dir.read("RO.EXE"));
    ASSERT_EQ(DosError::None, svc_open("RO.EXE", 0, handle));  // reading is allowed
    EXPECT_EQ("original", read_handle(handle, 64));
    EXPECT_EQ(DosError::None, svc_close(handle));
}

// Setting attributes: read-only takes every write bit away and clearing it
// gives back the owner's only, so nothing is ever widened; hidden, system and
// archive change nothing. Only a regular file that the run created is
// changed: one it did not make, a link, directory or FIFO is refused, and a
// link's target stays as it was.
TEST_F(PosixServices, SetAttributesMapsReadOnlyToTheWriteBitsOfTheRunsOwnFiles) {
    TempDir outside;
    outside.write("target", "outside");
    ASSERT_EQ(0, chmod(outside.file("target").c_str(), 0444));
    ASSERT_EQ(0, symlink(outside.file("target").c_str(), dir.file("LINK.EXE").c_str()));
    mkdir(dir.file("SUB").c_str(), 0755);
    ASSERT_EQ(0, mkfifo(dir.file("FIFO").c_str(), 0644));
    enum Made { kByTheRun, kBySomeoneElse, kAbove };
    struct Case {
        const char* name;
        Made made;
        mode_t before;
        uint16_t attributes;
        uint16_t code;
        mode_t after;
    } cases[] = {
        {"A.EXE", kByTheRun, 0644, kAttrReadOnly, 0, 0444},
        {"B.EXE", kByTheRun, 0775, kAttrReadOnly | kAttrHidden | kAttrSystem, 0, 0555},
        {"C.EXE", kByTheRun, 0464, kAttrReadOnly, 0, 0444},
        {"D.EXE", kByTheRun, 0444, kAttrArchive, 0, 0644},
        {"E.EXE", kByTheRun, 0440, 0, 0, 0640},
        {"F.EXE", kByTheRun, 0600, kAttrHidden | kAttrSystem | kAttrArchive, 0, 0600},
        {"THEIRS.EXE", kBySomeoneElse, 0444, kAttrArchive, 5, 0444},
        {"OTHER.EXE", kBySomeoneElse, 0644, kAttrReadOnly, 5, 0644},
        {"LINK.EXE", kAbove, 0, kAttrArchive, 5, 0},
        {"SUB", kAbove, 0, kAttrReadOnly, 5, 0},
        {"FIFO", kAbove, 0, kAttrReadOnly, 5, 0},
        {"NONE.EXE", kAbove, 0, kAttrReadOnly, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.made == kByTheRun) {
            uint16_t handle = 0;
            ASSERT_EQ(DosError::None, svc_create(c.name, 0, handle));
            ASSERT_EQ(DosError::None, svc_close(handle));
        } else if (c.made == kBySomeoneElse) {
            dir.write(c.name, "file");
        }
        if (c.before != 0) {
            ASSERT_EQ(0, chmod(dir.file(c.name).c_str(), c.before));
        }
        EXPECT_EQ(c.code, code_of(svc_set_attributes(c.name, c.attributes)));
        if (c.after == 0) continue;
        struct stat st;
        ASSERT_EQ(0, stat(dir.file(c.name).c_str(), &st));
        EXPECT_EQ(c.after, st.st_mode & 07777);
    }
    struct stat st;
    ASSERT_EQ(0, stat(outside.file("target").c_str(), &st));
    EXPECT_EQ(0444u, st.st_mode & 07777) << "the link's target was changed";
    uint16_t attributes = 0;
    EXPECT_EQ(DosError::None, svc_get_attributes("FIFO", attributes));
    EXPECT_EQ(kAttrDevice, attributes) << "a FIFO is neither a file nor a directory";
    EXPECT_EQ(DosError::None, svc_get_attributes("SUB", attributes));
    EXPECT_EQ(kAttrDirectory, attributes);
}

TEST_F(PosixServices, HandlesStartAtFiveAndForeignOnesAreRefused) {
    dir.write("A", "a");
    uint16_t handles[3] = {};
    for (uint16_t& handle : handles) {
        ASSERT_EQ(DosError::None, svc_open("A", 0, handle));
        EXPECT_GE(handle, 5);
    }
    for (uint16_t handle : {0, 1, 2, 3, 4, 0xFFFF}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(DosError::InvalidHandle, svc_close(static_cast<uint16_t>(handle)));
    }
    EXPECT_NE(-1, fcntl(0, F_GETFD));  // standard input is still open
    uint16_t done = 0;
    char byte = 0;
    uint32_t position = 0;
    EXPECT_EQ(DosError::InvalidHandle, svc_read(0xFFFF, &byte, 1, done));
    EXPECT_EQ(DosError::InvalidHandle, svc_write(3, &byte, 1, done));
    EXPECT_EQ(DosError::InvalidHandle, svc_seek(4, kSeekStart, 0, position));
    for (uint16_t handle : handles) EXPECT_EQ(DosError::None, svc_close(handle));
    EXPECT_EQ(DosError::InvalidHandle, svc_close(handles[0]));  // closed twice
}

TEST_F(PosixServices, PositionsBeyondTwoGigabytesAreRefused) {
    dir.write("HUGE", "");
    ASSERT_EQ(0, truncate(dir.file("HUGE").c_str(), 3LL << 30));  // sparse: no disk space taken
    uint16_t handle = 0;
    ASSERT_EQ(DosError::None, svc_open("HUGE", 0, handle));
    uint32_t position = 7;
    EXPECT_EQ(DosError::None, svc_seek(handle, kSeekStart, 0x7FFFFFFF, position));
    EXPECT_EQ(0x7FFFFFFFu, position);
    EXPECT_EQ(kPositionTooLarge, svc_seek(handle, kSeekCurrent, 1, position));
    EXPECT_EQ(kPositionTooLarge, svc_seek(handle, kSeekEnd, 0, position));
    EXPECT_EQ(kPositionTooLarge, svc_seek(handle, kSeekStart, -1, position));  // DOS reads it as 4 GiB - 1
    EXPECT_EQ(DosError::None, svc_seek(handle, kSeekCurrent, 0, position));
    EXPECT_EQ(0x7FFFFFFFu, position);  // the refused moves left it where it was
    EXPECT_EQ(DosError::None, svc_close(handle));
}

TEST_F(PosixServices, StampIsCopiedAtFullPrecision) {
    dir.write("SRC", "s");
    dir.write("DST", "d");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 987654321}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, dir.file("SRC").c_str(), times, 0));
    uint16_t source = 0, destination = 0;
    ASSERT_EQ(DosError::None, svc_open("SRC", 0, source));
    ASSERT_EQ(DosError::None, svc_create("DST", 0, destination));
    FileStamp stamp = {};
    ASSERT_EQ(DosError::None, svc_get_stamp(source, stamp));
    uint16_t done = 0;
    ASSERT_EQ(DosError::None, svc_write(destination, "copy", 4, done));
    ASSERT_EQ(DosError::None, svc_set_stamp(destination, stamp));
    EXPECT_EQ(DosError::None, svc_close(destination));
    EXPECT_EQ(DosError::None, svc_close(source));
    struct stat st;
    ASSERT_EQ(0, stat(dir.file("DST").c_str(), &st));
    EXPECT_EQ(1234567890, st.st_mtim.tv_sec);
    EXPECT_EQ(987654321, st.st_mtim.tv_nsec);
    EXPECT_EQ("copy", dir.read("DST"));
}

TEST_F(PosixServices, WriteOfNothingCutsTheFileAtItsPosition) {
    dir.write("F", "0123456789");
    uint16_t handle = 0, done = 9;
    uint32_t position = 0;
    ASSERT_EQ(DosError::None, svc_open("F", kReadWrite, handle));
    ASSERT_EQ(DosError::None, svc_seek(handle, kSeekStart, 4, position));
    EXPECT_EQ(DosError::None, svc_write(handle, "", 0, done));
    EXPECT_EQ(0, done);
    EXPECT_EQ(DosError::None, svc_close(handle));
    EXPECT_EQ("0123", dir.read("F"));
}

TEST_F(PosixServices, FindFirstMatchesWildcardsWithoutRegardToCase) {
    dir.write("qbasic.exe", "x");
    mkdir(dir.file("SUBDIR").c_str(), 0755);
    struct Case {
        const char* pattern;
        uint16_t attributes;
        uint16_t code;
    } cases[] = {
        {"*.EXE", kFilesOnly, 0},  {"QBASIC.?XE", kFilesOnly, 0}, {"Q*", kFilesOnly, 0},
        {"*.BAK", kFilesOnly, 2},  {"SUB*", kFilesOnly, 2},       {"SUB*", kFilesOnly | kAttrDirectory, 0},
        {"*.EXE", kAttrVolume, 2}, {"NODIR\\*.*", kFilesOnly, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.code, code_of(svc_find_first(c.pattern, c.attributes)));
    }
}

// The table itself is seen at work through the services above (a missing
// file, a missing folder, a read-only file, a bad handle) and on real
// devices (device_errors_test.cpp). What holds for every errno: it becomes a
// DOS error code (1 to 18), never one of the library's own (19 to 32), or a
// device error code that DOS hands to INT 24h (0 to 12), and the extended
// error says the same or more.
TEST(HostErrors, EveryErrnoBecomesADosCodeOrADeviceError) {
    for (int err = 1; err < 4096; ++err) {
        HostError error = host_error(err);
        if (error.device) {
            EXPECT_LE(error.code, 12) << err;
            EXPECT_EQ(code_of(error.extended), 0x13 + error.code) << err;
        } else {
            EXPECT_GE(error.code, 1) << err;
            EXPECT_LE(error.code, 18) << err;
            const uint16_t extended = code_of(error.extended);
            EXPECT_TRUE(extended == error.code || extended == 0x20 || extended == 0x21) << err;
        }
    }
    // A file in use is a sharing violation to a delete or rename, as DOS 3 and later say.
    EXPECT_EQ(DosError::SharingViolation, host_refusal_code(host_error(ETXTBSY)));
    EXPECT_EQ(DosError::AccessDenied, host_refusal_code(host_error(EACCES)));
}

// The two tables themselves, row by row, by value: what each host error
// becomes (a refusal with its DOS code, or a device error with the code
// INT 24h gets, and the extended error AH=59h then reports), and the code
// each function returns after a Fail answer.
TEST(HostErrors, EachRowByValue) {
    const struct Case {
        int err;
        bool device;
        uint8_t code;
        DosError extended;
    } cases[] = {
        {ENOENT, false, 0x02, DosError::FileNotFound},
        {ENOTDIR, false, 0x03, DosError::PathNotFound},
        {ENAMETOOLONG, false, 0x03, DosError::PathNotFound},
        {ELOOP, false, 0x03, DosError::PathNotFound},
        {EMFILE, false, 0x04, DosError::TooManyOpenFiles},
        {ENFILE, false, 0x04, DosError::TooManyOpenFiles},
        {EACCES, false, 0x05, DosError::AccessDenied},
        {EPERM, false, 0x05, DosError::AccessDenied},
        {EISDIR, false, 0x05, DosError::AccessDenied},
        {EEXIST, false, 0x05, DosError::AccessDenied},
        {ENOTEMPTY, false, 0x05, DosError::AccessDenied},
        {ETXTBSY, false, 0x05, DosError::SharingViolation},
        {EBUSY, false, 0x05, DosError::SharingViolation},
        {EAGAIN, false, 0x05, DosError::LockViolation},
        {EBADF, false, 0x06, DosError::InvalidHandle},
        {ENOMEM, false, 0x08, DosError::InsufficientMemory},
        {EXDEV, false, 0x11, DosError::NotSameDevice},
        {EINVAL, false, 0x01, DosError::InvalidFunction},
        {EOVERFLOW, false, 0x01, DosError::InvalidFunction},
        {EFBIG, false, 0x01, DosError::InvalidFunction},
        {ENOTSUP, false, 0x01, DosError::InvalidFunction},
        {EROFS, true, 0x00, DosError::WriteProtected},
        {ENXIO, true, 0x02, DosError::DriveNotReady},
        {ENODEV, true, 0x02, DosError::DriveNotReady},
        {ENOMEDIUM, true, 0x02, DosError::DriveNotReady},
        {EMEDIUMTYPE, true, 0x07, DosError::UnknownMedia},
        {ENOSPC, true, 0x0A, DosError::WriteFault},
        {EDQUOT, true, 0x0A, DosError::WriteFault},
        {EIO, true, 0x0C, DosError::GeneralFailure},
        {ESTALE, true, 0x0C, DosError::GeneralFailure},
        {ETIMEDOUT, true, 0x02, DosError::DriveNotReady},
        {EHOSTDOWN, true, 0x02, DosError::DriveNotReady},
        {ENOTCONN, true, 0x02, DosError::DriveNotReady},
        {EPROTO, false, 0x01, DosError::InvalidFunction},  // no row: invalid function
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strerror(c.err));
        const HostError error = host_error(c.err);
        EXPECT_EQ(c.device, error.device);
        EXPECT_EQ(c.code, error.code);
        EXPECT_EQ(c.extended, error.extended);
    }
    const struct {
        DosFunction function;
        DosError code;
    } after_fail[] = {
        {DosFunction::Create, DosError::AccessDenied},        {DosFunction::Open, DosError::PathNotFound},
        {DosFunction::Delete, DosError::FileNotFound},        {DosFunction::Rename, DosError::PathNotFound},
        {DosFunction::GetAttributes, DosError::FileNotFound}, {DosFunction::SetAttributes, DosError::FileNotFound},
        {DosFunction::Other, DosError::AccessDenied},
    };
    for (const auto& row : after_fail) {
        SCOPED_TRACE(static_cast<int>(row.function));
        EXPECT_EQ(row.code, code_after_fail(row.function));
    }
}

}  // namespace
