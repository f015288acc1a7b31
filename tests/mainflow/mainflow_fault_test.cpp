// The program's answer to failures that no real disk here produces, on the
// simulated services: a copy, scan or patch that fails is never reported as
// a patch and leaves the folder as it was; a delete or rename that fails
// ends with the report of its own place; and a run stopped at any point of
// its work, then killed, leaves the original, and the next run finishes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/mainflow/expected.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kProgram = BRENNICK_FAULTY;
using Names = std::vector<std::string>;

// A 3000-byte file. Faults are aimed at a file: QBASIC.EXE is read by the
// copy (three reads through its 2048-byte buffer, the third bringing
// nothing); the working copy QBASIC.$$$ is created and written twice by the
// copy and closed; opened by the scan, measured with three seeks, placed
// with a fourth and read once, closed; opened by the patch, placed with a
// fifth seek, written a third time and closed a third time.
const std::string kOriginal = sample_program(3000, {{2100, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 2100);
const std::string kStale = "stale backup";

RunResult run_with_faults(const std::string& faults, const TempDir& dir, const std::string& keys = "\r\r") {
    setenv("BRENNICK_FAULT", faults.c_str(), 1);
    RunResult r = run_program(kProgram, dir.path(), keys);
    unsetenv("BRENNICK_FAULT");
    return r;
}

// The folder most runs here start from: the original and a stale backup.
void start_folder(const TempDir& dir) {
    dir.write("QBASIC.EXE", kOriginal);
    dir.write("QBASIC.BAK", kStale);
}

// The folder as a whole patch leaves it.
void expect_patched(const TempDir& dir) {
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
    EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kOriginal));
    EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kPatched));
}

std::string report(const std::string& message, const std::string& place) {
    return "\n" + report_line(message, place) + "\n";
}

TEST(MainFlowFaults, FailuresChangeNothing) {
    struct Case {
        const char* fault;
        std::string result_line;
    } cases[] = {
        {"read@QBASIC.EXE:1:device=2", kCopyFailed},     // drive not ready while copying
        {"write@QBASIC.$$$:2:short=100", kCopyFailed},   // the disk fills up during the copy
        {"create@QBASIC.$$$:1:dos=4", kCopyFailed},      // no handle left for the working copy
        {"write@QBASIC.$$$:1:device=0", kCopyFailed},    // write-protected disk
        {"open@QBASIC.$$$:1:dos=5", kScanFailed},        // the working copy cannot be opened to be scanned
        {"seek@QBASIC.$$$:4:dos=6", kScanFailed},        // the scan cannot place its block ...
        {"read@QBASIC.$$$:1:device=4", kScanFailed},     // ... nor read it: no position from a block not read
        {"read@QBASIC.$$$:1:short=10", kScanFailed},     // a block that came short is not searched either
        {"open@QBASIC.$$$:2:dos=5", kPatchFailed},       // the working copy cannot be opened to be patched
        {"seek@QBASIC.$$$:5:device=2", kPatchFailed},    // ... nor placed
        {"write@QBASIC.$$$:3:short=2", kPatchFailed},    // half the patch written
        {"write@QBASIC.$$$:3:device=10", kPatchFailed},  // a write fault
        {"close@QBASIC.$$$:3:device=12", kPatchFailed},  // the patch cannot be committed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        start_folder(dir);
        RunResult r = run_with_faults(c.fault, dir);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, kBanner + kCopying + c.result_line + kFinalWait);
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"})) << "no working copy is left";
        EXPECT_TRUE(dir.read("QBASIC.EXE") == kOriginal) << "the original, byte for byte";
        EXPECT_EQ(dir.read("QBASIC.BAK"), kStale) << "an earlier backup stays when nothing is patched";
    }
}

// A failed copy that cannot be deleted either (a write-protected disk keeps
// a refused create in DOS's buffers, so the copy is there and is not) does not
// stop the run: the user hears of the copy's failure, and the next run
// overwrites what is left.
TEST(MainFlowFaults, FailedCopyThatCannotGoIsLeftForTheNextRun) {
    TempDir dir;
    start_folder(dir);
    RunResult r = run_with_faults("write@QBASIC.$$$:2:device=0,op-delete@QBASIC.$$$:1:device=0", dir);
    EXPECT_EQ(r.out, kBanner + kCopying + kCopyFailed + kFinalWait);
    EXPECT_EQ(dir.names(), (Names{"QBASIC.$$$", "QBASIC.BAK", "QBASIC.EXE"}));
    EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kOriginal));
    EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kStale));

    RunResult again = run_program(BRENNICK_BINARY, dir.path(), "\r\r");
    EXPECT_EQ(again.out, kBanner + kCopying + kComplete + kFinalWait);
    expect_patched(dir);
}

// Without a fault the simulated run is the real one: the tables here prove
// something only if this passes.
TEST(MainFlowFaults, NoFaultPatches) {
    TempDir dir;
    start_folder(dir);
    RunResult r = run_with_faults("", dir);
    EXPECT_EQ(r.out, kBanner + kCopying + kComplete + kFinalWait);
    expect_patched(dir);
}

// Each delete and rename of the main flow has its own place in the report,
// and the folder keeps the original under one of its two names.
TEST(MainFlowFaults, EachStepThatFailsReportsItsOwnPlace) {
    struct Case {
        const char* what;
        const char* faults;
        std::string original;  // QBASIC.EXE before the run
        bool stale_backup;
        std::string message, place;
        std::vector<std::pair<std::string, std::string>> after;  // every file left, with its bytes
    } cases[] = {
        {"the stale backup is write-protected",
         "op-delete@QBASIC.BAK:1:device=0",
         kOriginal,
         true,
         "Permission denied",
         "0002:0001",
         {{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {"the stale backup is shared",
         "op-delete@QBASIC.BAK:1:dos=32",
         kOriginal,
         true,
         "Permission denied",
         "0002:0001",
         {{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {"QBASIC.EXE cannot become the backup",
         "op-rename@QBASIC.EXE:1:device=2",
         kOriginal,
         false,
         "Disk not ready",
         "0007:0001",
         {{"QBASIC.EXE", kOriginal}}},
        {"the patched copy cannot be renamed in",
         "op-rename@QBASIC.$$$:1:dos=5",
         kOriginal,
         false,
         "File already exists",
         "0007:0002",
         {{"QBASIC.$$$", kPatched}, {"QBASIC.EXE", kOriginal}}},
        {"... nor the backup back",
         "op-rename@QBASIC.$$$:1:dos=5,op-rename@QBASIC.BAK:1:device=12",
         kOriginal,
         false,
         "Device I/O error",
         "000B:0002",
         {{"QBASIC.$$$", kPatched}, {"QBASIC.BAK", kOriginal}}},
        {"the working copy of an unpatchable file cannot be deleted",
         "op-delete@QBASIC.$$$:1:device=10",
         sample_program(3000),
         true,
         "Device fault",
         "000B:0001",
         {{"QBASIC.$$$", sample_program(3000)}, {"QBASIC.BAK", kStale}, {"QBASIC.EXE", sample_program(3000)}}},
        {"the working copy of a patch that cannot be written cannot be deleted",
         "open@QBASIC.$$$:2:dos=5,op-delete@QBASIC.$$$:1:device=10",
         kOriginal,
         true,
         "Device fault",
         "000B:0001",
         {{"QBASIC.$$$", kOriginal}, {"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", c.original);
        if (c.stale_backup) dir.write("QBASIC.BAK", kStale);
        RunResult r = run_with_faults(c.faults, dir);
        EXPECT_EQ(r.exit_code, 0);
        // A run that finds no text says so before its copy goes; one whose
        // patch failed would say so only after, so its report comes first.
        const bool no_text = c.original.find("*.TXT") == std::string::npos;
        const std::string outcome = c.place == "000B:0001" && no_text ? kNotFound : "";
        EXPECT_EQ(r.out, kBanner + kCopying + outcome + report(c.message, c.place));
        Names names;
        for (const auto& [name, bytes] : c.after) {
            names.push_back(name);
            EXPECT_TRUE(holds(dir.file(name), bytes)) << name;
        }
        EXPECT_EQ(dir.names(), names);
    }
}

// What a failing delete or rename reports, by the cause: the message of the
// report for each device error code and each DOS refusal.
TEST(MainFlowFaults, EachCauseHasItsMessage) {
    struct Case {
        const char* fault;
        const char* message;
    } cases[] = {
        {"op-rename:1:device=0", "Permission denied"},   {"op-rename:1:device=1", "Device unavailable"},
        {"op-rename:1:device=2", "Disk not ready"},      {"op-rename:1:device=4", "Device I/O error"},
        {"op-rename:1:device=7", "Disk-media error"},    {"op-rename:1:device=9", "Device I/O error"},
        {"op-rename:1:device=10", "Device fault"},       {"op-rename:1:device=13", "Device I/O error"},
        {"op-rename:1:device=200", "Device I/O error"},  {"op-rename:1:dos=2", "File not found"},
        {"op-rename:1:dos=3", "Path not found"},         {"op-rename:1:dos=5", "File already exists"},
        {"op-rename:1:dos=32", "Permission denied"},     {"op-rename:1:dos=17", "Illegal function call"},
        {"op-delete:1:device=2", "Disk not ready"},      {"op-delete:1:dos=2", "File not found"},
        {"op-delete:1:device=0", "Permission denied"},  // DOS also says 02h here, as for a missing file
        {"op-delete:1:dos=5", "Path/File access error"}, {"op-delete:1:dos=32", "Permission denied"},
        {"op-delete:1:dos=3", "File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        start_folder(dir);
        RunResult r = run_with_faults(c.fault, dir);
        const char* place = std::string(c.fault).compare(0, 9, "op-delete") == 0 ? "0002:0001" : "0007:0001";
        EXPECT_EQ(r.out, kBanner + kCopying + report(c.message, place));
        EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kOriginal));
    }
}

// The program, stopped by the simulation at a known call and then sent sig.
// Its status once it has gone. also: further faults, such as one that fails
// the call it stopped at.
int stopped_then_signalled(const TempDir& dir, const std::string& stop_at, int sig, const std::string& also = "") {
    TempDir io;
    io.write("keys", "\r\r");
    const std::string keys = io.file("keys");
    const std::string fault = stop_at + ":stop" + (also.empty() ? "" : "," + also);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("BRENNICK_FAULT", fault.c_str(), 1);
        if (!freopen(keys.c_str(), "r", stdin) || !freopen("/dev/null", "w", stdout) || chdir(dir.path().c_str()) != 0)
            _exit(126);
        execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
        ADD_FAILURE() << "the run did not stop at " << stop_at;
        return status;
    }
    kill(pid, sig);
    kill(pid, SIGCONT);
    waitpid(pid, &status, 0);
    return status;
}

const char* const kStopPoints[] = {
    "create@QBASIC.$$$:1",     // before the working copy exists
    "write@QBASIC.$$$:2",      // half of it copied
    "close@QBASIC.$$$:1",      // copied, not yet committed
    "read@QBASIC.$$$:1",       // being scanned
    "write@QBASIC.$$$:3",      // being patched
    "close@QBASIC.$$$:3",      // patched, not yet committed
    "op-delete@QBASIC.BAK:1",  // the stale backup about to go
    "op-rename@QBASIC.EXE:1",  // QBASIC.EXE about to become the backup
    "op-rename@QBASIC.$$$:1",  // the patched copy about to become QBASIC.EXE
};

// A run on the original and a stale backup, stopped at point and sent sig,
// which must be what ended it.
void signal_at(const TempDir& dir, const char* point, int sig) {
    start_folder(dir);
    int status = stopped_then_signalled(dir, point, sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
}

// A kill can come at any moment (or the power can go): the original is
// always there, and running the program again finishes the job, except after
// the one moment between the two renames, which the next run leaves alone.
TEST(MainFlowFaults, KilledAnywhereThenRunAgain) {
    for (const char* point : kStopPoints) {
        SCOPED_TRACE(point);
        TempDir dir;
        signal_at(dir, point, SIGKILL);
        EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kOriginal) || holds(dir.file("QBASIC.BAK"), kOriginal));

        RunResult again = run_program(BRENNICK_BINARY, dir.path(), "\r\r");
        EXPECT_EQ(again.exit_code, 0);
        if (std::string(point) == "op-rename@QBASIC.$$$:1") {
            EXPECT_EQ(again.out, kNotThere + kFinalWait);
            EXPECT_EQ(dir.names(), (Names{"QBASIC.$$$", "QBASIC.BAK"})) << "deletes nothing";
            EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kOriginal));
            EXPECT_TRUE(holds(dir.file("QBASIC.$$$"), kPatched));
        } else {
            EXPECT_EQ(again.out, kBanner + kCopying + kComplete + kFinalWait);
            expect_patched(dir);
        }
    }
}

// A run started while another is between its two renames finds no
// QBASIC.EXE for that moment: it waits for the other run, says so, and then
// finds the patched program, never "File not found!".
TEST(MainFlowFaults, RunStartedBetweenTheRenamesWaitsForTheOther) {
    TempDir dir, io;
    start_folder(dir);
    io.write("keys", "\r\r");
    io.write("second.out", "");
    const std::string keys = io.file("keys"), second_out = io.file("second.out");
    auto start = [&](const std::string& program, const std::string& out, const char* fault) {
        pid_t pid = fork();
        if (pid == 0) {
            if (fault != nullptr) setenv("BRENNICK_FAULT", fault, 1);
            if (!freopen(keys.c_str(), "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
                chdir(dir.path().c_str()) != 0)
                _exit(126);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    };
    const pid_t first = start(kProgram, "/dev/null", "op-rename@QBASIC.$$$:1:stop");
    // A failed assertion below must not leave the first run stopped.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
        }
    } reaper{first};
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first run did not stop between its renames";
    ASSERT_EQ(dir.names(), (Names{"BRENNICK.LCK", "QBASIC.$$$", "QBASIC.BAK"}));  // the lock, held

    const pid_t second = start(BRENNICK_BINARY, second_out, nullptr);
    // Until the second run says it waits, or ends without waiting; only a hang
    // runs into the bound.
    bool second_ended = false;
    for (int i = 0; i < 6000 && !second_ended; ++i) {
        if (io.read("second.out").find(kWaiting) != std::string::npos) break;
        second_ended = waitpid(second, &status, WNOHANG) == second;
        const struct timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    kill(first, SIGCONT);
    waitpid(first, nullptr, 0);
    reaper.pid = -1;
    if (!second_ended) waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(io.read("second.out"), kWaiting + kBanner + kCopying + kNotFound + kFinalWait);
    expect_patched(dir);
}

// A polite signal (Ctrl+C, a hang-up, kill's default) waits for the work to
// be done: the run ends patched, and only then by the signal.
TEST(MainFlowFaults, TermAnywhereWaitsForTheWholePatch) {
    for (const char* point : kStopPoints) {
        SCOPED_TRACE(point);
        TempDir dir;
        signal_at(dir, point, SIGTERM);
        expect_patched(dir);
    }
}

// A signal that came during a delete or rename that then failed is not lost
// to the report: once the folder is as that place leaves it, the run ends by
// the signal.
TEST(MainFlowFaults, TermDuringAStepThatFailsIsNotLost) {
    struct Case {
        const char* place;
        const char* stop_at;
        const char* failure;
        std::vector<std::pair<std::string, std::string>> after;  // every file left, with its bytes
    } cases[] = {
        {"0002:0001",
         "op-delete@QBASIC.BAK:1",
         "op-delete@QBASIC.BAK:1:device=0",
         {{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {"0007:0001", "op-rename@QBASIC.EXE:1", "op-rename@QBASIC.EXE:1:device=2", {{"QBASIC.EXE", kOriginal}}},
        {"0007:0002",
         "op-rename@QBASIC.$$$:1",
         "op-rename@QBASIC.$$$:1:dos=5",
         {{"QBASIC.$$$", kPatched}, {"QBASIC.EXE", kOriginal}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        TempDir dir;
        start_folder(dir);
        int status = stopped_then_signalled(dir, c.stop_at, SIGTERM, c.failure);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "ended otherwise");
        Names names;
        for (const auto& [name, bytes] : c.after) {
            names.push_back(name);
            EXPECT_TRUE(holds(dir.file(name), bytes)) << name;
        }
        EXPECT_EQ(dir.names(), names);
    }
}

}  // namespace
