// What the services commit, and when: a written file before it is closed,
// the folder after a create, a delete and a rename. fsync and close are
// wrapped at link time (-Wl,--wrap) so the test sees the real calls in order.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

extern "C" int __real_fsync(int fd);
extern "C" int __real_close(int fd);

namespace {

bool recording = false;
std::vector<std::string> events;
std::string base;

// Failures planted in fsync: every fsync of a folder, or of a file, fails
// with this errno (0: none); interrupted: so many fsyncs fail with EINTR first.
int folder_fsync_error = 0;
int file_fsync_error = 0;
int interrupted = 0;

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
        folder_fsync_error = file_fsync_error = interrupted = 0;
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
        ASSERT_EQ(0, svc_create("QBASIC.EXE", 0, handle));
        ASSERT_EQ(0, svc_write(handle, "data", 4, done));
        ASSERT_EQ(0, svc_close(handle));
    });
    EXPECT_TRUE(committed_before_its_last_close(seen, "./QBASIC.EXE")) << ::testing::PrintToString(seen);
    EXPECT_EQ(1u, count_of(seen, "fsync .")) << "the folder, once the new name is in it";
}

TEST_F(Durability, FileOnlyReadIsNotCommitted) {
    dir.write("QBASIC.EXE", "data");
    uint16_t handle = 0, done = 0;
    char buffer[4];
    ASSERT_EQ(0, svc_open("QBASIC.EXE", 0, handle));
    ASSERT_EQ(0, svc_read(handle, buffer, 4, done));
    std::vector<std::string> seen = during([&] { ASSERT_EQ(0, svc_close(handle)); });
    EXPECT_EQ(0u, count_of(seen, "fsync ./QBASIC.EXE"));
}

TEST_F(Durability, FolderIsCommittedAfterEachDeleteAndRename) {
    dir.write("QBASIC.EXE", "data");
    dir.write("OLD.BAK", "old");
    TestString from("QBASIC.EXE"), to("QBASIC.BAK");
    EXPECT_EQ(1u, count_of(during([&] { ASSERT_EQ(0, plat_rename(from, to).code); }), "fsync ."));
    EXPECT_EQ(1u, count_of(during([&] { ASSERT_EQ(0, svc_delete("OLD.BAK")); }), "fsync ."));
}

// The folder is committed as far as it can be: a rename or delete that has
// happened has happened, even when its folder cannot be committed.
TEST_F(Durability, FolderThatCannotBeCommittedDoesNotUndoTheStep) {
    dir.write("QBASIC.EXE", "data");
    dir.write("OLD.BAK", "old");
    TestString from("QBASIC.EXE"), to("QBASIC.BAK");
    folder_fsync_error = EIO;
    OpOutcome renamed = plat_rename(from, to);
    EXPECT_EQ(0, renamed.code);
    EXPECT_EQ(-1, renamed.device_code);
    EXPECT_EQ(0, svc_delete("OLD.BAK"));
    uint16_t handle = 0;
    EXPECT_EQ(0, svc_create("NEW.EXE", 0, handle));
    EXPECT_EQ(0, svc_close(handle));
    EXPECT_EQ((std::vector<std::string>{"NEW.EXE", "QBASIC.BAK"}), dir.names());
}

// A file that cannot be committed fails its close: the data may not be on
// the disk. An interrupted commit is simply made again.
TEST_F(Durability, FileThatCannotBeCommittedFailsItsClose) {
    for (int err : {EIO, ENOSPC, EDQUOT}) {
        SCOPED_TRACE(err);
        uint16_t handle = 0, done = 0;
        ASSERT_EQ(0, svc_create("QBASIC.EXE", 0, handle));
        ASSERT_EQ(0, svc_write(handle, "data", 4, done));
        file_fsync_error = err;
        EXPECT_NE(0, svc_close(handle));
        file_fsync_error = 0;
    }
    uint16_t handle = 0, done = 0;
    ASSERT_EQ(0, svc_create("QBASIC.EXE", 0, handle));
    ASSERT_EQ(0, svc_write(handle, "data", 4, done));
    interrupted = 2;
    std::vector<std::string> seen = during([&] { EXPECT_EQ(0, svc_close(handle)); });
    EXPECT_EQ(3u, count_of(seen, "fsync ./QBASIC.EXE")) << "twice interrupted, then done";
    EXPECT_TRUE(committed_before_its_last_close(seen, "./QBASIC.EXE"));
}

}  // namespace
