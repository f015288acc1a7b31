// What the services commit, and when: a written file before it is closed,
// the folder after a create, a delete and a rename. fsync and close are
// wrapped at link time (-Wl,--wrap) so the test sees the real calls in order;
// write and openat are wrapped too, for what no real disk does on cue: a write
// interrupted by a signal, a link put in place between a create's check and
// its open.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/program.h"
#include "platform/services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

extern "C" int __real_fsync(int fd);
extern "C" int __real_close(int fd);
// The linker's --wrap names are not ours to choose.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t __real_write(int fd, const void* data, size_t count);
extern "C" int __real_openat(int dir, const char* path, int flags, ...);
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

const uint8_t kReadWrite = 2;

bool recording = false;
std::vector<std::string> events;
std::string base;

// Failures planted in fsync: every fsync of a folder, or of a file, fails
// with this errno (0: none); interrupted: so many fsyncs fail with EINTR first.
int folder_fsync_error = 0;
int file_fsync_error = 0;
int interrupted = 0;
// So many writes fail with EINTR before they start.
int interrupted_writes = 0;
// The next open for writing of an entry of this name is preceded by that
// entry becoming a link to link_target.
std::string swap_before_open;
std::string link_target;

std::string path_of(int fd) {
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) return "?";
    std::string path(target, static_cast<size_t>(n));
    if (path.compare(0, base.size(), base) == 0) path = "." + path.substr(base.size());
    return path;
}

void record(const char* what, int fd) {
    if (recording) events.push_back(std::string(what) + " " + path_of(fd));
}

}  // namespace

extern "C" int __wrap_fsync(int fd) {
    record("fsync", fd);
    if (interrupted > 0) {
        --interrupted;
        errno = EINTR;
        return -1;
    }
    struct stat st;
    int planted = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? folder_fsync_error : file_fsync_error;
    if (planted != 0) {
        errno = planted;
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_close(int fd) {
    record("close", fd);
    return __real_close(fd);
}

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t count) {
    if (interrupted_writes > 0) {
        --interrupted_writes;
        errno = EINTR;
        return -1;
    }
    return __real_write(fd, data, count);
}

extern "C" int __wrap_openat(int dir, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const char* slash = strrchr(path, '/');
    const char* last = slash != nullptr ? slash + 1 : path;
    if (!swap_before_open.empty() && (flags & O_ACCMODE) != O_RDONLY && swap_before_open == last) {
        swap_before_open.clear();
        unlinkat(dir, path, 0);
        if (symlinkat(link_target.c_str(), dir, path) != 0) return -1;
    }
    return __real_openat(dir, path, flags, mode);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

class Durability : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir here{dir.path()};
    void SetUp() override {
        char real[PATH_MAX];
        ASSERT_NE(nullptr, realpath(dir.path().c_str(), real));
        base = real;
        events.clear();
    }
    void TearDown() override {
        recording = false;
        folder_fsync_error = file_fsync_error = interrupted = interrupted_writes = 0;
        swap_before_open.clear();
    }

    // The events of one step, recorded while it runs.
    template <typename Step>
    std::vector<std::string> during(Step step) {
        events.clear();
        recording = true;
        step();
        recording = false;
        return events;
    }
};

size_t count_of(const std::vector<std::string>& seen, const std::string& event) {
    return static_cast<size_t>(std::count(seen.begin(), seen.end(), event));
}

// The file was committed, and after that only closed.
bool committed_before_its_last_close(const std::vector<std::string>& seen, const std::string& path) {
    auto last_fsync = std::find(seen.rbegin(), seen.rend(), "fsync " + path);
    auto last_close = std::find(seen.rbegin(), seen.rend(), "close " + path);
    return last_fsync != seen.rend() && last_close != seen.rend() && last_close < last_fsync;
}

TEST_F(Durability, WrittenFileIsCommittedBeforeItIsClosed) {
    uint16_t handle = 0, done = 0;
    std::vector<std::string> seen = during([&] {
        ASSERT_EQ(DosError::None, svc_create("QBASIC.EXE", 0, handle));
        ASSERT_EQ(DosError::None, svc_write(handle, "data", 4, done));
        ASSERT_EQ(DosError::None, svc_close(handle));
    });
    EXPECT_TRUE(committed_before_its_last_close(seen, "./QBASIC.EXE")) << ::testing::PrintToString(seen);
    EXPECT_EQ(1u, count_of(seen, "fsync .")) << "the folder, once the new name is in it";
}

// The patch goes into a file that was opened, not created: its write must
// be committed before the close all the same.
TEST_F(Durability, FileOpenedAndWrittenIsCommittedBeforeItIsClosed) {
    dir.write("QBASIC.$$$", "the working copy");
    uint16_t handle = 0, done = 0;
    std::vector<std::string> seen = during([&] {
        ASSERT_EQ(DosError::None, svc_open("QBASIC.$$$", kReadWrite, handle));
        ASSERT_EQ(DosError::None, svc_write(handle, "*.* ", 4, done));
        ASSERT_EQ(DosError::None, svc_close(handle));
    });
    EXPECT_TRUE(committed_before_its_last_close(seen, "./QBASIC.$$$")) << ::testing::PrintToString(seen);
}

TEST_F(Durability, FileOnlyReadIsNotCommitted) {
    dir.write("QBASIC.EXE", "data");
    uint16_t handle = 0, done = 0;
    char buffer[4];
    ASSERT_EQ(DosError::None, svc_open("QBASIC.EXE", 0, handle));
    ASSERT_EQ(DosError::None, svc_read(handle, buffer, 4, done));
    std::vector<std::string> seen = during([&] { ASSERT_EQ(DosError::None, svc_close(handle)); });
    EXPECT_EQ(0u, count_of(seen, "fsync ./QBASIC.EXE"));
}

TEST_F(Durability, FolderIsCommittedAfterEachDeleteAndRename) {
    dir.write("QBASIC.EXE", "data");
    dir.write("OLD.BAK", "old");
    TestString from("QBASIC.EXE"), to("QBASIC.BAK");
    EXPECT_EQ(1u, count_of(during([&] { ASSERT_EQ(DosError::None, plat_rename(from, to).code); }), "fsync ."));
    EXPECT_EQ(1u, count_of(during([&] { ASSERT_EQ(DosError::None, svc_delete("OLD.BAK")); }), "fsync ."));
}

// The folder is committed as far as it can be: a rename or delete that has
// happened has happened, even when its folder cannot be committed.
TEST_F(Durability, FolderThatCannotBeCommittedDoesNotUndoTheStep) {
    dir.write("QBASIC.EXE", "data");
    dir.write("OLD.BAK", "old");
    TestString from("QBASIC.EXE"), to("QBASIC.BAK");
    folder_fsync_error = EIO;
    OpOutcome renamed = plat_rename(from, to);
    EXPECT_EQ(DosError::None, renamed.code);
    EXPECT_EQ(-1, renamed.device_code);
    EXPECT_EQ(DosError::None, svc_delete("OLD.BAK"));
    uint16_t handle = 0;
    EXPECT_EQ(DosError::None, svc_create("NEW.EXE", 0, handle));
    EXPECT_EQ(DosError::None, svc_close(handle));
    EXPECT_EQ((std::vector<std::string>{"NEW.EXE", "QBASIC.BAK"}), dir.names());
}

// A file that cannot be committed fails its close: the data may not be on
// the disk. An interrupted commit is simply made again.
TEST_F(Durability, FileThatCannotBeCommittedFailsItsClose) {
    for (int err : {EIO, ENOSPC, EDQUOT}) {
        SCOPED_TRACE(err);
        uint16_t handle = 0, done = 0;
        ASSERT_EQ(DosError::None, svc_create("QBASIC.EXE", 0, handle));
        ASSERT_EQ(DosError::None, svc_write(handle, "data", 4, done));
        file_fsync_error = err;
        EXPECT_NE(DosError::None, svc_close(handle));
        file_fsync_error = 0;
    }
    uint16_t handle = 0, done = 0;
    ASSERT_EQ(DosError::None, svc_create("QBASIC.EXE", 0, handle));
    ASSERT_EQ(DosError::None, svc_write(handle, "data", 4, done));
    interrupted = 2;
    std::vector<std::string> seen = during([&] { EXPECT_EQ(DosError::None, svc_close(handle)); });
    EXPECT_EQ(3u, count_of(seen, "fsync ./QBASIC.EXE")) << "twice interrupted, then done";
    EXPECT_TRUE(committed_before_its_last_close(seen, "./QBASIC.EXE"));
}

// A signal that interrupts a write before it moved a byte does not end the
// write: every byte still goes.
TEST_F(Durability, WriteInterruptedBySignalIsMadeAgain) {
    const std::string data(3000, 'd');
    uint16_t handle = 0, done = 0;
    ASSERT_EQ(DosError::None, svc_create("QBASIC.$$$", 0, handle));
    interrupted_writes = 1;
    EXPECT_EQ(DosError::None, svc_write(handle, data.data(), static_cast<uint16_t>(data.size()), done));
    EXPECT_EQ(data.size(), done);
    EXPECT_EQ(0, interrupted_writes) << "the write was interrupted";
    EXPECT_EQ(DosError::None, svc_close(handle));
    EXPECT_EQ(data, read_file(dir.file("QBASIC.$$$")));
}

// The check for a link and the open are two steps: a link that takes the
// name between them is not followed, whether the working copy was there
// before (left by an earlier run) or not.
TEST_F(Durability, CreateNeverFollowsALinkPutInPlaceBeforeItsOpen) {
    TempDir outside;
    for (bool left_before : {false, true}) {
        SCOPED_TRACE(left_before ? "a copy left by an earlier run" : "no copy before");
        outside.write("OUTSIDE.EXE", "not ours");
        unlink("QBASIC.$$$");
        if (left_before) dir.write("QBASIC.$$$", "an earlier copy");
        link_target = outside.file("OUTSIDE.EXE");
        swap_before_open = "QBASIC.$$$";
        uint16_t handle = 0;
        DosError created = svc_create("QBASIC.$$$", 0, handle);
        EXPECT_TRUE(swap_before_open.empty()) << "the link was put in place";
        EXPECT_NE(DosError::None, created);
        if (created == DosError::None) {
            uint16_t done = 0;
            (void)svc_write(handle, "written", 7, done);
            (void)svc_close(handle);
        }
        EXPECT_EQ("not ours", read_file(outside.file("OUTSIDE.EXE")));
        EXPECT_EQ((std::vector<std::string>{"OUTSIDE.EXE"}), outside.names());
    }
}

// An interrupted commit of the folder is simply made again.
TEST_F(Durability, InterruptedFolderCommitIsMadeAgain) {
    uint16_t handle = 0;
    interrupted = 1;
    std::vector<std::string> seen = during([&] { ASSERT_EQ(DosError::None, svc_create("QBASIC.EXE", 0, handle)); });
    EXPECT_EQ(2u, count_of(seen, "fsync .")) << "once interrupted, then done: " << ::testing::PrintToString(seen);
    EXPECT_EQ(DosError::None, svc_close(handle));
}

// What the new QBASIC.EXE carries (its owner, mode, ACL) is committed with
// it before the swap; a commit that fails is a carry that failed.
TEST_F(Durability, WhatTheCopyCarriesIsCommitted) {
    dir.write("QBASIC.EXE", "the original");
    TestString original("QBASIC.EXE"), copy("QBASIC.$$$");
    uint16_t source = 0, destination = 0, done = 0;
    char bytes[12];
    ASSERT_EQ(DosError::None, svc_open("QBASIC.EXE", 0, source));
    ASSERT_EQ(DosError::None, svc_read(source, bytes, sizeof bytes, done));
    ASSERT_EQ(DosError::None, svc_create("QBASIC.$$$", 0, destination));
    ASSERT_EQ(DosError::None, svc_write(destination, bytes, done, done));
    ASSERT_EQ(DosError::None, svc_close(destination));
    ASSERT_EQ(DosError::None, svc_close(source));
    std::vector<std::string> seen = during([&] { EXPECT_EQ(CopyFinish::Done, plat_finish_copy(original, copy)); });
    EXPECT_EQ(1u, count_of(seen, "fsync ./QBASIC.$$$")) << ::testing::PrintToString(seen);
    file_fsync_error = EIO;
    EXPECT_EQ(CopyFinish::NotCarried, plat_finish_copy(original, copy));
}

}  // namespace
