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

#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kProgram = BRENNICK_FAULTY;
using Names = std::vector<std::string>;

// A 3000-byte file, so that the copy (COPYFILE, through its 2048-byte
// buffer) writes the working copy twice and the scan (SCANFILE) reads it in
// one block. Faults are aimed at the step they strike, by the routine the
// main flow is in: the copy, the scan (SCANFILE>SEEKFILE is the scan's
// placing of its block, not FILESIZE's seeks), or the patch, which the main
// flow writes with its own OPENFILE, SEEKFILE, WRITEFILE and CLOSEFILE.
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

// Every file the folder holds, with its bytes.
using Files = std::vector<std::pair<std::string, std::string>>;

void expect_files(const TempDir& dir, const Files& files) {
    Names names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
        EXPECT_TRUE(holds(dir.file(name), bytes)) << name;
    }
    EXPECT_EQ(dir.names(), names);
}

// The folder as a whole patch leaves it.
void expect_patched(const TempDir& dir) {
    EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"}));
    EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kOriginal));
    EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kPatched));
}

TEST(MainFlowFaults, FailuresChangeNothing) {
    struct Case {
        const char* fault;
        std::string result_line;
    } cases[] = {
        {"COPYFILE/read@QBASIC.EXE:1:device=2", lines::kCopyFailed},    // drive not ready while copying
        {"COPYFILE/write@QBASIC.$$$:2:short=100", lines::kCopyFailed},  // the disk fills up during the copy
        {"COPYFILE/create@QBASIC.$$$:1:dos=4", lines::kCopyFailed},     // no handle left for the working copy
        {"COPYFILE/write@QBASIC.$$$:1:device=0", lines::kCopyFailed},   // write-protected disk
        {"SCANFILE/open@QBASIC.$$$:1:dos=5", lines::kReadFailed},  // the working copy cannot be opened to be scanned
        {"SCANFILE>SEEKFILE/seek:1:dos=6", lines::kReadFailed},    // the scan cannot place its block ...
        {"SCANFILE/read:1:device=4", lines::kReadFailed},          // ... nor read it: no position from a block not read
        {"SCANFILE/read:1:short=10", lines::kReadFailed},          // a block that came short is not searched either
        {"OPENFILE/open@QBASIC.$$$:1:dos=5", lines::kPatchFailed},  // the working copy cannot be opened to be patched
        {"SEEKFILE/seek:1:device=2", lines::kPatchFailed},          // ... nor placed
        {"WRITEFILE/write:1:short=2", lines::kPatchFailed},         // half the patch written
        {"WRITEFILE/write:1:device=10", lines::kPatchFailed},       // a write fault
        {"CLOSEFILE/close@QBASIC.$$$:1:device=12", lines::kPatchFailed},  // the patch cannot be committed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        start_folder(dir);
        RunResult r = run_with_faults(c.fault, dir);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, run_ending_with(c.result_line));
        EXPECT_EQ(dir.names(), (Names{"QBASIC.BAK", "QBASIC.EXE"})) << "no working copy is left";
        EXPECT_TRUE(dir.read("QBASIC.EXE") == kOriginal) << "the original, byte for byte";
        EXPECT_EQ(dir.read("QBASIC.BAK"), kStale) << "an earlier backup stays when nothing is patched";
    }
}

// Runs that patch all the same. Without a fault the simulated run is the
// real one: the tables here prove something only if it patches. A size the
// check cannot have (QBASIC.EXE not opened, or not measured) is no reason to
// refuse: the copy tries, and says what it finds.
TEST(MainFlowFaults, RunsThatPatchAllTheSame) {
    const char* const faults[] = {
        "",                                      // none
        "OPENFILEREAD/open@QBASIC.EXE:1:dos=5",  // the check cannot open it
        "FILESIZE/seek:2:device=2",              // ... nor measure it (the check's own FILESIZE, not the scan's)
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        TempDir dir;
        start_folder(dir);
        RunResult r = run_with_faults(fault, dir);
        EXPECT_EQ(r.out, run_ending_with(lines::kComplete));
        expect_patched(dir);
    }
}

// A failed copy that cannot be deleted either (a write-protected disk keeps
// a refused create in DOS's buffers, so the copy is there and is not) does not
// stop the run: the user hears of the copy's failure, and the next run
// overwrites what is left.
TEST(MainFlowFaults, FailedCopyThatCannotGoIsLeftForTheNextRun) {
    TempDir dir;
    start_folder(dir);
    RunResult r = run_with_faults("COPYFILE/write@QBASIC.$$$:2:device=0,op-delete@QBASIC.$$$:1:device=0", dir);
    EXPECT_EQ(r.out, run_ending_with(lines::kCopyFailed));
    EXPECT_EQ(dir.names(), (Names{"QBASIC.$$$", "QBASIC.BAK", "QBASIC.EXE"}));
    EXPECT_TRUE(holds(dir.file("QBASIC.EXE"), kOriginal));
    EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kStale));

    RunResult again = run_program(BRENNICK_BINARY, dir.path(), "\r\r");
    EXPECT_EQ(again.out, run_ending_with(lines::kComplete));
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
        std::string message;
        ErrorPlace place;
        Files after;  // every file left, with its bytes
    } cases[] = {
        {"the stale backup is write-protected",
         "op-delete@QBASIC.BAK:1:device=0",
         kOriginal,
         true,
         "Permission denied",
         kPlaceDeleteStaleBackup,
         {{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {"the stale backup is shared",
         "op-delete@QBASIC.BAK:1:dos=32",
         kOriginal,
         true,
         "Permission denied",
         kPlaceDeleteStaleBackup,
         {{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {"QBASIC.EXE cannot become the backup",
         "op-rename@QBASIC.EXE:1:device=2",
         kOriginal,
         false,
         "Disk not ready",
         kPlaceRenameToBackup,
         {{"QBASIC.EXE", kOriginal}}},
        {"the patched copy cannot be renamed in",
         "op-rename@QBASIC.$$$:1:dos=5",
         kOriginal,
         false,
         "File already exists",
         kPlaceSwapIn,
         {{"QBASIC.$$$", kPatched}, {"QBASIC.EXE", kOriginal}}},
        {"... nor the backup back",
         "op-rename@QBASIC.$$$:1:dos=5,op-rename@QBASIC.BAK:1:device=12",
         kOriginal,
         false,
         "Device I/O error",
         kPlaceRenameBack,
         {{"QBASIC.$$$", kPatched}, {"QBASIC.BAK", kOriginal}}},
        {"the working copy of an unpatchable file cannot be deleted",
         "op-delete@QBASIC.$$$:1:device=10",
         sample_program(3000),
         true,
         "Device fault",
         kPlaceDeleteWorkingCopy,
         {{"QBASIC.$$$", sample_program(3000)}, {"QBASIC.BAK", kStale}, {"QBASIC.EXE", sample_program(3000)}}},
        {"the working copy of a patch that cannot be written cannot be deleted",
         "OPENFILE/open@QBASIC.$$$:1:dos=5,op-delete@QBASIC.$$$:1:device=10",
         kOriginal,
         true,
         "Device fault",
         kPlaceDeleteWorkingCopy,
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
        const bool deleting_the_copy = place_text(c.place) == place_text(kPlaceDeleteWorkingCopy);
        const std::string outcome = deleting_the_copy && no_text ? as_text({lines::kNotFound}) : "";
        EXPECT_EQ(r.out, kBannerText + as_text({lines::kCopying}) + outcome + report_text(c.message, c.place));
        expect_files(dir, c.after);
    }
}

// What a failing delete or rename reports, by the cause: the message of the
// report for each device error code and each DOS refusal.
TEST(MainFlowFaults, EachCauseHasItsMessage) {
    // The two steps struck, and their places: QBASIC.EXE's rename to the
    // backup, the stale backup's delete.
    struct Step {
        const char* fault;
        ErrorPlace place;
    };
    const Step rename{"op-rename@QBASIC.EXE:1:", kPlaceRenameToBackup},
        erase{"op-delete@QBASIC.BAK:1:", kPlaceDeleteStaleBackup};
    struct Case {
        const Step& step;
        const char* cause;
        const char* message;
    } cases[] = {
        {rename, "device=0", "Permission denied"},  {rename, "device=1", "Device unavailable"},
        {rename, "device=2", "Disk not ready"},     {rename, "device=4", "Device I/O error"},
        {rename, "device=7", "Disk-media error"},   {rename, "device=9", "Device I/O error"},
        {rename, "device=10", "Device fault"},      {rename, "device=13", "Device I/O error"},
        {rename, "device=200", "Device I/O error"}, {rename, "dos=2", "File not found"},
        {rename, "dos=3", "Path not found"},        {rename, "dos=5", "File already exists"},
        {rename, "dos=32", "Permission denied"},    {rename, "dos=17", "Illegal function call"},
        {erase, "device=2", "Disk not ready"},      {erase, "dos=2", "File not found"},
        {erase, "device=0", "Permission denied"},  // DOS also says 02h here, as for a missing file
        {erase, "dos=5", "Path/File access error"}, {erase, "dos=32", "Permission denied"},
        {erase, "dos=3", "File not found"},
    };
    for (const Case& c : cases) {
        const std::string fault = std::string(c.step.fault) + c.cause;
        SCOPED_TRACE(fault);
        TempDir dir;
        start_folder(dir);
        RunResult r = run_with_faults(fault, dir);
        EXPECT_EQ(r.out, as_text(untrapped_lines(c.message, c.step.place)));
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
    "OPENFILEREAD/open@QBASIC.EXE:1",  // the size check, before anything is copied
    "COPYFILE/create@QBASIC.$$$:1",    // before the working copy exists
    "COPYFILE/write@QBASIC.$$$:2",     // half of it copied
    "COPYFILE/close@QBASIC.$$$:1",     // copied, not yet committed
    "SCANFILE/read:1",                 // being scanned
    "WRITEFILE/write:1",               // being patched
    "CLOSEFILE/close@QBASIC.$$$:1",    // patched, not yet committed
    "op-delete@QBASIC.BAK:1",          // the stale backup about to go
    "op-rename@QBASIC.EXE:1",          // QBASIC.EXE about to become the backup
    "op-rename@QBASIC.$$$:1",          // the patched copy about to become QBASIC.EXE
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
            EXPECT_EQ(again.out, as_text({lines::kNoProgram}) + kFinalWaitText);
            EXPECT_EQ(dir.names(), (Names{"QBASIC.$$$", "QBASIC.BAK"})) << "deletes nothing";
            EXPECT_TRUE(holds(dir.file("QBASIC.BAK"), kOriginal));
            EXPECT_TRUE(holds(dir.file("QBASIC.$$$"), kPatched));
        } else {
            EXPECT_EQ(again.out, run_ending_with(lines::kComplete));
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
        if (io.read("second.out").find(as_text({lines::kWaiting})) != std::string::npos) break;
        second_ended = waitpid(second, &status, WNOHANG) == second;
        const struct timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    kill(first, SIGCONT);
    waitpid(first, nullptr, 0);
    reaper.pid = -1;
    if (!second_ended) waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(io.read("second.out"), as_text({lines::kWaiting}) + run_ending_with(lines::kNotFound));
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
        ErrorPlace place;
        const char* stop_at;
        const char* failure;
        Files after;  // every file left, with its bytes
    } cases[] = {
        {kPlaceDeleteStaleBackup,
         "op-delete@QBASIC.BAK:1",
         "op-delete@QBASIC.BAK:1:device=0",
         {{"QBASIC.BAK", kStale}, {"QBASIC.EXE", kOriginal}}},
        {kPlaceRenameToBackup,
         "op-rename@QBASIC.EXE:1",
         "op-rename@QBASIC.EXE:1:device=2",
         {{"QBASIC.EXE", kOriginal}}},
        {kPlaceSwapIn,
         "op-rename@QBASIC.$$$:1",
         "op-rename@QBASIC.$$$:1:dos=5",
         {{"QBASIC.$$$", kPatched}, {"QBASIC.EXE", kOriginal}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(place_text(c.place));
        TempDir dir;
        start_folder(dir);
        int status = stopped_then_signalled(dir, c.stop_at, SIGTERM, c.failure);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "ended otherwise");
        expect_files(dir, c.after);
    }
}

}  // namespace
