// What the services commit, and when: a written file before it is closed,
// the folder after a create, a delete and a rename. The hostile shim
// (tests/support/hostile_shim.cpp), linked into this program, stands before
// the C library's calls: its log shows the real fsyncs and closes in order,
// and its moves give what no real disk does on cue: a commit that fails or
// is interrupted, a write interrupted by a signal, a link put in place
// between a create's check and its open.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/program.h"
#include "platform/services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"
#include "tests/support/text_lines.h"

namespace {

const uint8_t kReadWrite = 2;

// The shim's moves from now on ("" for none).
void shim_moves(const std::string& moves) {
    if (moves.empty()) {
        unsetenv("BRENNICK_SHIM");
    } else {
        setenv("BRENNICK_SHIM", moves.c_str(), 1);
    }
}

class Durability : public ::testing::Test {
protected:
    TempDir dir;
    TempDir logs;  // apart, so that the folder holds only what the services made
    ScopedChdir here{dir.path()};
    std::string base;
    void SetUp() override {
        char real[PATH_MAX];
        ASSERT_NE(nullptr, realpath(dir.path().c_str(), real));
        base = real;
    }
    void TearDown() override { shim_moves(""); }

    // The fsyncs and closes of one step ("fsync ./QBASIC.EXE", "fsync ."
    // for the folder), and the shim's moves made in it, with those moves in
    // force while it runs (and none after).
    template <typename Step>
    std::vector<std::string> during(Step step, const std::string& moves = "") {
        const std::string log = logs.file("log");
        unlink(log.c_str());
        shim_moves("log=" + log + (moves.empty() ? "" : "," + moves));
        step();
        shim_moves("");
        std::vector<std::string> seen;
        for (std::string line : lines_of(logs.exists("log") ? logs.read("log") : "")) {
            const size_t at = line.find(' ') + 1;
            if (line.compare(at, base.size(), base) == 0) line.replace(at, base.size(), ".");
            seen.push_back(line);
        }
        return seen;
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
    shim_moves("fsync-folder=" + std::to_string(EIO));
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
        shim_moves("fsync-file=" + std::to_string(err));
        EXPECT_NE(DosError::None, svc_close(handle));
        shim_moves("");
    }
    uint16_t handle = 0, done = 0;
    ASSERT_EQ(DosError::None, svc_create("QBASIC.EXE", 0, handle));
    ASSERT_EQ(DosError::None, svc_write(handle, "data", 4, done));
    std::vector<std::string> seen = during([&] { EXPECT_EQ(DosError::None, svc_close(handle)); }, "eintr-fsync=2");
    EXPECT_EQ(3u, count_of(seen, "fsync ./QBASIC.EXE")) << "twice interrupted, then done";
    EXPECT_TRUE(committed_before_its_last_close(seen, "./QBASIC.EXE"));
}

// A signal that interrupts a write before it moved a byte does not end the
// write: every byte still goes.
TEST_F(Durability, WriteInterruptedBySignalIsMadeAgain) {
    const std::string data(3000, 'd');
    uint16_t handle = 0, done = 0;
    ASSERT_EQ(DosError::None, svc_create("QBASIC.$$$", 0, handle));
    const std::vector<std::string> seen = during(
        [&] { EXPECT_EQ(DosError::None, svc_write(handle, data.data(), static_cast<uint16_t>(data.size()), done)); },
        "eintr-write");
    EXPECT_EQ(data.size(), done);
    EXPECT_EQ(1u, count_of(seen, "eintr-write ./QBASIC.$$$")) << "the write was interrupted";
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
        uint16_t handle = 0;
        DosError created = DosError::None;
        const std::vector<std::string> seen = during([&] { created = svc_create("QBASIC.$$$", 0, handle); },
                                                     "symlink@create=" + outside.file("OUTSIDE.EXE"));
        EXPECT_EQ(1u, count_of(seen, "symlink QBASIC.$$$")) << "the link was put in place";
        char target[PATH_MAX] = "";
        EXPECT_GT(readlink("QBASIC.$$$", target, sizeof target - 1), 0);
        EXPECT_EQ(outside.file("OUTSIDE.EXE"), target) << "the link leads to the outside file";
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
    std::vector<std::string> seen =
        during([&] { ASSERT_EQ(DosError::None, svc_create("QBASIC.EXE", 0, handle)); }, "eintr-fsync=1");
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
    shim_moves("fsync-file=" + std::to_string(EIO));
    EXPECT_EQ(CopyFinish::NotCarried, plat_finish_copy(original, copy));
}

}  // namespace
