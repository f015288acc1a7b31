// What a run holds while it works, under wine: the folder's lock (a second
// run in the same folder waits, says so, and goes on once the first is done;
// a lock file left by a run that was killed, or something else of that
// name, holds nothing up), and the original while it is copied (another
// program may read it, but neither write, rename nor delete it). The first
// run is brennick.exe's own build with a stop at the copy's first write
// (faulty_main.cpp), held there by the test until it lets it go.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/windows/support.h"

namespace {

const std::string kProgram = beside_tests(BRENNICK_EXE);
const std::string kFaulty = beside_tests(BRENNICK_FAULTY);
const std::string kOriginal = sample_program(30000, {{20000, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 20000);

// A run of the faulty build held at its copy's first write, once it is
// there: the working copy made, the original open, the lock taken.
class HeldRun {
public:
    explicit HeldRun(const TempDir& dir)
        : stopped_(CreateEventW(nullptr, TRUE, FALSE, name("stopped").c_str())),
          go_(CreateEventW(nullptr, TRUE, FALSE, name("go").c_str())),
          run_(kFaulty, dir.path(), "\r\r", Input::kFile,
               {{"BRENNICK_STOP", "1"},
                {"BRENNICK_STOPPED", narrow_name("stopped")},
                {"BRENNICK_GO", narrow_name("go")}}) {
        held_ = WaitForSingleObject(stopped_, 60000) == WAIT_OBJECT_0;
    }
    ~HeldRun() {
        SetEvent(go_);
        CloseHandle(stopped_);
        CloseHandle(go_);
    }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    bool held() const { return held_; }
    RunResult go_on() {
        SetEvent(go_);
        return run_.finish();
    }

private:
    static std::string narrow_name(const char* what) {
        return "brennick-" + std::to_string(GetCurrentProcessId()) + "-" + what;
    }
    static std::wstring name(const char* what) { return wide(narrow_name(what)); }

    HANDLE stopped_;
    HANDLE go_;
    ProgramRun run_;
    bool held_ = false;
};

TEST(Lock, ASecondRunWaitsForTheFirst) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    HeldRun first(dir);
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(dir.exists("BRENNICK.LCK"));
    ProgramRun second(kProgram, dir.path(), "\r\r");
    ASSERT_TRUE(second.wait_for_output(lines::kWaiting)) << second.output();
    EXPECT_EQ(second.output(), crlf(kBannerText + as_text({lines::kWaiting}))) << "it waits before anything is done";
    const RunResult done = first.go_on();
    EXPECT_EQ(done.out, crlf(run_ending_with(lines::kComplete)));
    // The second copies what the first left: patched already.
    const RunResult after = second.finish();
    EXPECT_EQ(after.exit_code, 0u);
    EXPECT_EQ(after.out,
              crlf(kBannerText + as_text({lines::kWaiting, lines::kCopying, lines::kNotFound}) + kFinalWaitText));
    EXPECT_EQ(after.err, "brennick: QBASIC.EXE: patched already\r\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"QBASIC.BAK", "QBASIC.EXE"})) << "no lock file is left";
    EXPECT_EQ(dir.read("QBASIC.BAK"), kOriginal);
    EXPECT_EQ(dir.read("QBASIC.EXE"), kPatched);
}

TEST(Lock, WhatHasTheLockFilesNameHoldsNothingUp) {
    const struct {
        const char* what;
        bool folder;
        std::vector<std::string> after;
    } cases[] = {
        {"a lock file a killed run left", false, {"QBASIC.BAK", "QBASIC.EXE"}},
        {"a folder of that name: no lock, and it stays", true, {"BRENNICK.LCK", "QBASIC.BAK", "QBASIC.EXE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", kOriginal);
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(wide(dir.file("BRENNICK.LCK")).c_str(), nullptr));
        } else {
            dir.write("BRENNICK.LCK", "");
        }
        const RunResult r = run_program(kProgram, dir.path(), "\r\r");
        EXPECT_EQ(r.out, crlf(run_ending_with(lines::kComplete)));
        EXPECT_EQ(dir.names(), c.after);
        EXPECT_EQ(dir.read("QBASIC.EXE"), kPatched);
    }
}

// (Named outside the checks' macros, which clang-tidy reads no further into.)
const DWORD kSharingViolation = ERROR_SHARING_VIOLATION;
const DWORD kReadAccess = GENERIC_READ, kWriteAccess = GENERIC_WRITE, kDeleteAccess = DELETE;

// Whether another program may open the file so (an error of 0: it may).
DWORD open_error(const std::string& path, DWORD access) {
    HANDLE file = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(file);
    return 0;
}

TEST(Lock, TheOriginalIsHeldWhileItIsCopied) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    HeldRun run(dir);
    ASSERT_TRUE(run.held());
    const std::string original = dir.file("QBASIC.EXE");
    EXPECT_EQ(open_error(original, kReadAccess), 0u) << "others may read it";
    EXPECT_EQ(read_file(original), kOriginal);
    EXPECT_EQ(open_error(original, kWriteAccess), kSharingViolation);
    EXPECT_EQ(open_error(original, kDeleteAccess), kSharingViolation);
    EXPECT_FALSE(DeleteFileW(wide(original).c_str()));
    EXPECT_FALSE(MoveFileW(wide(original).c_str(), wide(dir.file("ELSE.EXE")).c_str()));
    const RunResult r = run.go_on();
    EXPECT_EQ(r.out, crlf(run_ending_with(lines::kComplete)));
    EXPECT_EQ(dir.read("QBASIC.BAK"), kOriginal);
    EXPECT_EQ(dir.read("QBASIC.EXE"), kPatched);
}

// QBASIC.EXE in use by another program that lets others read it, but not
// delete or rename it (a running program's file): the copy is made and
// patched, the rename onto the backup's name is refused, and the report
// says so; nothing else changed, the backup of an earlier run included,
// whose delete waited for that rename.
TEST(Lock, AnOriginalInUseIsNotRenamed) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    dir.write("QBASIC.BAK", "stale backup");
    HANDLE in_use = CreateFileW(wide(dir.file("QBASIC.EXE")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in_use, INVALID_HANDLE_VALUE);
    const RunResult r = run_program(kProgram, dir.path(), "\r\r");
    CloseHandle(in_use);
    EXPECT_EQ(r.out, crlf(as_text(untrapped_lines("Permission denied", kPlaceRenameToBackup))));
    EXPECT_EQ(r.err, "brennick: QBASIC.EXE: " + system_words(kSharingViolation) + "\r\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"QBASIC.BAK", "QBASIC.EXE"}));
    EXPECT_EQ(dir.read("QBASIC.EXE"), kOriginal);
    EXPECT_EQ(dir.read("QBASIC.BAK"), "stale backup") << "the earlier backup goes only with the rename onto it";
}

// Once the copy is whole, others may write the original again: a change
// made then is seen before anything is renamed, and the run changes nothing
// (held here at the patch's write, the copy's last).
TEST(Lock, AChangeAfterTheCopyIsSeen) {
    TempDir dir;
    const std::string original = sample_program(5000, {{2500, "*.TXT"}});
    dir.write("QBASIC.EXE", original);
    const std::string id = std::to_string(GetCurrentProcessId());
    HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, wide("brennick-late-stopped-" + id).c_str());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, wide("brennick-late-go-" + id).c_str());
    // 5000 bytes: three writes of the copy, then the patch's.
    ProgramRun run(kFaulty, dir.path(), "\r\r", Input::kFile,
                   {{"BRENNICK_STOP", "4"},
                    {"BRENNICK_STOPPED", "brennick-late-stopped-" + id},
                    {"BRENNICK_GO", "brennick-late-go-" + id}});
    ASSERT_EQ(WaitForSingleObject(stopped, 60000), WAIT_OBJECT_0);
    const std::string update = sample_program(5000, {{100, "*.TXT"}});
    dir.write("QBASIC.EXE", update);
    SetEvent(go);
    const RunResult r = run.finish();
    EXPECT_EQ(r.out, crlf(run_ending_with(lines::kChanged)));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"QBASIC.EXE"}));
    EXPECT_EQ(dir.read("QBASIC.EXE"), update) << "someone else's update stays as they made it";
    CloseHandle(stopped);
    CloseHandle(go);
}

}  // namespace
