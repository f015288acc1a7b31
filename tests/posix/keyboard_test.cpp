// The keyboard and the terminal, through a real pseudo-terminal running the
// real program in a folder with a sample QBASIC.EXE.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/terminal.h"
#include "tests/support/printed.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const size_t kSize = 20000;
const size_t kPatternAt = 9000;
// The banner's last lines, the prompt and two empty ones, as a terminal shows them.
const std::string kPrompt = as_text({kBannerLines.end() - 3, kBannerLines.end()}, "\r\n");

bool in_raw_mode(const struct termios& t) {
    return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0;
}

// A continued program re-enters raw mode a moment after it runs again; the
// limit is only a guard against a hang, far beyond any slow machine.
bool wait_for_raw_mode(const PtySession& session) {
    for (int tries = 0; tries < 1200; ++tries) {
        if (in_raw_mode(session.settings())) return true;
        struct timespec step = {0, 50 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    return false;
}

class Keyboard : public ::testing::Test {
protected:
    TempDir dir;
    std::string original = sample_program(kSize, {{kPatternAt, "*.TXT"}});
    void SetUp() override { dir.write("QBASIC.EXE", original); }
};

TEST_F(Keyboard, EnterPatchesAndTheTerminalIsAsItWas) {
    PtySession session(BRENNICK_BINARY, dir.path());
    struct termios before = session.initial_settings();
    ASSERT_TRUE(session.wait_for(kPrompt)) << session.output();
    struct termios during = session.settings();
    EXPECT_EQ(0u, during.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_EQ(0u, during.c_iflag & ICRNL);
    EXPECT_NE(0u, during.c_oflag & OPOST);
    session.type("\r");
    ASSERT_TRUE(session.wait_for(lines::kFinalPrompt)) << session.output();
    session.type("q");
    EXPECT_EQ(0, session.finish());
    EXPECT_NE(std::string::npos, session.output().find(as_text({lines::kComplete}, "\r\n")));
    EXPECT_TRUE(same_settings(before, session.settings()));
    EXPECT_EQ(patched_at(original, kPatternAt), dir.read("QBASIC.EXE"));
    EXPECT_EQ(original, dir.read("QBASIC.BAK"));
}

// Enter typed before the program has set the terminal up, while the
// terminal still turned it into a line feed, is Enter all the same.
TEST_F(Keyboard, EnterTypedBeforeTheProgramStartsPatches) {
    PtySession session(BRENNICK_BINARY, dir.path(), PtySession::Start::kSessionLeader, "\r");
    ASSERT_TRUE(session.wait_for(lines::kFinalPrompt)) << session.output();
    session.type("q");
    EXPECT_EQ(0, session.finish());
    EXPECT_NE(std::string::npos, session.output().find(as_text({lines::kComplete}, "\r\n"))) << session.output();
    EXPECT_EQ(patched_at(original, kPatternAt), dir.read("QBASIC.EXE"));
}

// On a terminal the report of an untrapped error asks for a key before the
// program ends, and the terminal is put back afterwards.
TEST_F(Keyboard, UntrappedErrorWaitsForAKeyOnTheTerminal) {
    ASSERT_EQ(0, mkdir(dir.file("QBASIC.BAK").c_str(), 0755));
    PtySession session(BRENNICK_BINARY, dir.path());
    struct termios before = session.initial_settings();
    ASSERT_TRUE(session.wait_for(kPrompt)) << session.output();
    session.type("\r");
    // The host's word on why (on standard error, the same terminal) follows
    // the report's line.
    const std::string report = report_text("File already exists", kPlaceRenameToBackup, "\r\n") +
                               "brennick: QBASIC.BAK: File exists\r\n\r\n" + lines::kReportPrompt;
    ASSERT_TRUE(session.wait_for(report)) << session.output();
    // The report pauses and then empties the keyboard buffer, so a key typed
    // at once may be dropped: type until one is taken, however slow the machine.
    for (int tries = 0; tries < 300 && !session.ended_within(200); ++tries) session.type(" ");
    EXPECT_EQ(0, session.finish());
    EXPECT_EQ(session.output().size() - report.size() - 2, session.output().rfind(report))
        << "the report and one line end close the output";
    EXPECT_TRUE(same_settings(before, session.settings()));
    EXPECT_EQ(original, dir.read("QBASIC.EXE"));
}

TEST_F(Keyboard, ScreenIsClearedWithTheTerminalsOwnCapability) {
    setenv("TERM", "xterm", 1);
    const char* clear = terminfo_string("clear");
    ASSERT_NE(nullptr, clear);
    PtySession session(BRENNICK_BINARY, dir.path());
    ASSERT_TRUE(session.wait_for(kPrompt));
    EXPECT_EQ(0u, session.output().find(clear));
    session.type("x");
    EXPECT_EQ(0, session.finish());
}

TEST_F(Keyboard, AnyOtherKeyAborts) {
    struct Case {
        const char* name;
        std::string keys;
    } cases[] = {
        {"Esc", "\x1b"},
        {"a letter", "x"},
        {"Ctrl+C", "\x03"},
        {"F1", "\x1bOP"},
        {"an arrow key", "\x1b[A"},
        {"Delete", "\x1b[3~"},
        {"line feed", "\n"},
        // Esc and at once a byte that starts no key sequence: the Esc key.
        {"Esc, then a letter at once", "\x1bx"},
        {"Esc, then Enter at once", "\x1b\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scenario;
        scenario.write("QBASIC.EXE", original);
        PtySession session(BRENNICK_BINARY, scenario.path());
        struct termios before = session.initial_settings();
        ASSERT_TRUE(session.wait_for(kPrompt)) << session.output();
        size_t prompt_end = session.output().find(kPrompt) + kPrompt.size();
        session.type(c.keys);
        EXPECT_EQ(0, session.finish());
        // Nothing echoed between the prompt and the answer, and no final wait.
        EXPECT_EQ(as_text({lines::kAborted}, "\r\n"), session.output().substr(prompt_end));
        EXPECT_TRUE(same_settings(before, session.settings()));
        EXPECT_EQ(std::vector<std::string>{"QBASIC.EXE"}, scenario.names());
        EXPECT_EQ(original, scenario.read("QBASIC.EXE"));
    }
}

TEST_F(Keyboard, UnknownSequencesAreDropped) {
    PtySession session(BRENNICK_BINARY, dir.path());
    ASSERT_TRUE(session.wait_for(kPrompt));
    session.type("\x1b[200~");  // a sequence no key sends
    session.type("\r");
    ASSERT_TRUE(session.wait_for(lines::kFinalPrompt)) << session.output();
    session.type("\x1b[A");  // the final wait takes a cursor key as well
    EXPECT_EQ(0, session.finish());
    EXPECT_EQ(patched_at(original, kPatternAt), dir.read("QBASIC.EXE"));
}

// Every signal that would end the program, sent at the prompt: the terminal
// is put back, and the signal ends the program as it would one that never
// caught it. Those a sanitizer build reports itself when they are sent
// (SIGSEGV, SIGBUS, SIGFPE) are fault_signals_test.cpp's.
std::vector<int> ending_signals() {
    std::vector<int> all = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGIO,  SIGSYS,  SIGTRAP, SIGABRT, SIGILL};
#ifdef SIGPWR
    all.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    all.push_back(SIGSTKFLT);
#endif
    for (int sig : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) all.push_back(sig);
    return all;
}

// No core dumps of the signals that make one: the soft limit alone, for the
// test's process and the programs it starts.
void no_core_dumps() {
    struct rlimit core;
    if (getrlimit(RLIMIT_CORE, &core) != 0) return;
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
}

TEST_F(Keyboard, SignalAtThePromptRestoresTheTerminal) {
    no_core_dumps();
    for (int sig : ending_signals()) {
        SCOPED_TRACE(std::to_string(sig) + " " + strsignal(sig));
        TempDir scenario;
        scenario.write("QBASIC.EXE", original);
        PtySession session(BRENNICK_BINARY, scenario.path());
        struct termios before = session.initial_settings();
        ASSERT_TRUE(session.wait_for(kPrompt));
        session.signal(sig);
        EXPECT_EQ(128 + sig, session.finish());  // ended by the signal, as without the program's handler
        EXPECT_TRUE(same_settings(before, session.settings()));
        EXPECT_EQ(std::vector<std::string>{"QBASIC.EXE"}, scenario.names());
    }
}

// A signal the program was started with ignored (nohup's SIGHUP, a
// background job's SIGINT) stays ignored: the prompt still takes its key.
TEST_F(Keyboard, SignalIgnoredAtTheStartStaysIgnored) {
    for (int sig : {SIGHUP, SIGINT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir scenario;
        scenario.write("QBASIC.EXE", original);
        PtySession session(BRENNICK_BINARY, scenario.path(), PtySession::Start::kSessionLeader, "", {sig});
        struct termios before = session.initial_settings();
        ASSERT_TRUE(session.wait_for(kPrompt));
        size_t prompt_end = session.output().find(kPrompt) + kPrompt.size();
        session.signal(sig);
        session.type("x");
        EXPECT_EQ(0, session.finish());
        EXPECT_EQ(as_text({lines::kAborted}, "\r\n"), session.output().substr(prompt_end));
        EXPECT_TRUE(same_settings(before, session.settings()));
    }
}

// Stopped at the prompt, the program leaves the terminal as it found it;
// continued, it is in raw mode again and still takes its answer. Twice, so
// that a stop after a stop is handled as well.
TEST_F(Keyboard, StopAtThePromptHandsTheTerminalBackUntilContinued) {
    PtySession session(BRENNICK_BINARY, dir.path(), PtySession::Start::kForegroundJob);
    struct termios before = session.initial_settings();
    ASSERT_TRUE(session.wait_for(kPrompt)) << session.output();
    size_t prompt_end = session.output().find(kPrompt) + kPrompt.size();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round));
        session.signal(SIGTSTP);
        ASSERT_EQ(SIGTSTP, session.wait_stopped()) << session.output();
        EXPECT_TRUE(same_settings(before, session.settings()));
        session.signal(SIGCONT);
        ASSERT_TRUE(wait_for_raw_mode(session));
    }
    session.type("x");
    EXPECT_EQ(0, session.finish());
    EXPECT_EQ(as_text({lines::kAborted}, "\r\n"), session.output().substr(prompt_end));
    EXPECT_TRUE(same_settings(before, session.settings()));
    EXPECT_EQ(std::vector<std::string>{"QBASIC.EXE"}, dir.names());
    EXPECT_EQ(original, dir.read("QBASIC.EXE"));
}

// The system call a process sits in now and its arguments, from /proc:
// empty when it runs or is gone.
std::vector<unsigned long> current_syscall_and_arguments(pid_t pid) {
    std::string text;
    try {
        text = read_file("/proc/" + std::to_string(pid) + "/syscall");
    } catch (...) {
        return {};
    }
    std::vector<unsigned long> fields;
    const char* at = text.c_str();
    for (;;) {
        char* end = nullptr;
        const unsigned long field = strtoul(at, &end, 0);
        if (end == at) break;
        fields.push_back(field);
        at = end;
    }
    // "running", or a number alone (-1: not in a system call).
    if (fields.size() < 7) return {};
    return fields;
}

long current_syscall(pid_t pid) {
    const std::vector<unsigned long> call = current_syscall_and_arguments(pid);
    return call.empty() ? -1 : static_cast<long>(call[0]);
}

// Whether that system call waits for input: poll, or ppoll (the only one
// some architectures have).
bool waits_for_input(long call) {
#ifdef SYS_poll
    if (call == SYS_poll) return true;
#endif
    return call == SYS_ppoll;
}

// Whether a wait for input has no time limit: poll's timeout -1, ppoll's
// null timespec.
bool waits_without_limit(const std::vector<unsigned long>& call) {
#ifdef SYS_poll
    if (call[0] == SYS_poll) return static_cast<int>(call[3]) == -1;
#endif
    return call[3] == 0;
}

// The prompt, idle, waits for the key typed and for nothing else: no timer
// wakes it meanwhile. (Its cost is bench/bench.py's row 5.)
TEST_F(Keyboard, IdlePromptWaitsForTheKeyWithoutATimer) {
    PtySession session(BRENNICK_BINARY, dir.path());
    ASSERT_TRUE(session.wait_for(kPrompt)) << session.output();
    size_t prompt_end = session.output().find(kPrompt) + kPrompt.size();
    std::vector<unsigned long> call;
    for (int tries = 0; tries < 6000 && call.empty(); ++tries) {
        call = current_syscall_and_arguments(session.pid());
        if (!call.empty() && !waits_for_input(static_cast<long>(call[0]))) call.clear();
        if (call.empty()) {
            struct timespec step = {0, 10 * 1000 * 1000};
            nanosleep(&step, nullptr);
        }
    }
    ASSERT_FALSE(call.empty()) << "the program never waited for its key";
    EXPECT_TRUE(waits_without_limit(call)) << "a wait with a time limit: " << call[3];
    session.type("x");
    EXPECT_EQ(0, session.finish());
    EXPECT_EQ(as_text({lines::kAborted}, "\r\n"), session.output().substr(prompt_end));
}

// Standard input a pipe that its writer made non-blocking: "no byte yet" is
// no answer and not the end of the input. The key is written only once the
// program waits for it.
TEST_F(Keyboard, NonBlockingPipeWithNoByteYetWaits) {
    int in[2], out[2];
    ASSERT_EQ(0, pipe(in));
    ASSERT_EQ(0, pipe(out));
    ASSERT_EQ(0, fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK));
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execl(BRENNICK_BINARY, BRENNICK_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // Waiting for a key means sitting in poll or ppoll, not ending.
    bool waiting = false;
    for (int tries = 0; tries < 6000 && !waiting; ++tries) {
        waiting = waits_for_input(current_syscall(pid));
        if (!waiting) {
            struct timespec step = {0, 10 * 1000 * 1000};
            nanosleep(&step, nullptr);
        }
    }
    EXPECT_TRUE(waiting) << "the program never waited for its key";
    ASSERT_EQ(2, write(in[1], "\r\r", 2));
    close(in[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(std::string::npos, output.find(as_text({lines::kComplete}))) << output;
    EXPECT_EQ(patched_at(original, kPatternAt), dir.read("QBASIC.EXE"));
}

TEST_F(Keyboard, RedirectedOutputHoldsNoTerminalCodes) {
    RunResult result = run_program(BRENNICK_BINARY, dir.path(), "\n");
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(std::string::npos, result.out.find('\x1b'));
    EXPECT_EQ(std::string::npos, result.out.find('\r'));
    EXPECT_EQ(0u, result.out.find(kBannerLines[0] + "\n"));
    EXPECT_EQ(patched_at(original, kPatternAt), dir.read("QBASIC.EXE"));
}

}  // namespace
