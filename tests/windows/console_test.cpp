// brennick.exe on a console under wine: a pseudo console (CreatePseudoConsole)
// whose keys are typed as a terminal sends them, which the console turns
// into key events (scan codes and all), and whose screen comes back as a
// terminal's output. Enter patches; any other key, Ctrl+C and a function or
// cursor key among them, aborts; a report waits for its key on the
// console; and a Ctrl+C while the run waits for another ends the wait, and
// the run, as on Linux.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/windows/support.h"

namespace {

const std::string kProgram = beside_tests(BRENNICK_EXE);
const std::string kFaulty = beside_tests(BRENNICK_FAULTY);
const std::string kLaunch = beside_tests(BRENNICK_CONSOLE_LAUNCH);
const std::string kOriginal = sample_program(30000, {{20000, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 20000);

// The program in a folder, on a pseudo console of 80 by 25: what the test
// types, and what the console shows (its output, escape sequences left out).
class ConsoleSession {
public:
    // ctrl_c_event: the name of an event at which the console's Ctrl+C event
    // is sent (console_launch.cpp).
    ConsoleSession(const std::string& program, const std::string& dir, const std::string& ctrl_c_event = "") {
        InitializeCriticalSection(&lock_);
        HANDLE console_in = nullptr, console_out = nullptr;
        if (!CreatePipe(&console_in, &keys_, nullptr, 0) || !CreatePipe(&screen_, &console_out, nullptr, 0)) return;
        if (FAILED(CreatePseudoConsole({80, 25}, console_in, console_out, 0, &console_))) return;
        CloseHandle(console_in);
        CloseHandle(console_out);
        reader_ = CreateThread(nullptr, 0, read_screen, this, 0, nullptr);
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data());
        InitializeProcThreadAttributeList(list, 1, 0, &size);
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_, sizeof console_, nullptr,
                                  nullptr);
        STARTUPINFOEXW startup = {};
        startup.StartupInfo.cb = sizeof startup;
        startup.lpAttributeList = list;
        std::wstring command = L"\"" + wide(kLaunch) + L"\" \"" + wide(program) + L"\" \"" + wide(dir) + L"\"";
        if (!ctrl_c_event.empty()) command += L" " + wide(ctrl_c_event);
        PROCESS_INFORMATION process;
        if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                           nullptr, &startup.StartupInfo, &process)) {
            process_ = process.hProcess;
            CloseHandle(process.hThread);
        }
    }
    ~ConsoleSession() {
        if (process_ != nullptr) {
            if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        if (console_ != nullptr) ClosePseudoConsole(console_);
        if (reader_ != nullptr) {
            // Wine's console may keep its end of the screen open a while.
            if (WaitForSingleObject(reader_, 1000) != WAIT_OBJECT_0) CancelSynchronousIo(reader_);
            WaitForSingleObject(reader_, INFINITE);
            CloseHandle(reader_);
        }
        if (keys_ != nullptr) CloseHandle(keys_);
        if (screen_ != nullptr) CloseHandle(screen_);
        DeleteCriticalSection(&lock_);
    }
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    bool started() const { return process_ != nullptr; }
    void type(const std::string& bytes) {
        DWORD done = 0;
        WriteFile(keys_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    }
    // Waits, bounded, until the console has shown text.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (shown().find(text) != std::string::npos) return true;
            Sleep(10);
        }
        return false;
    }
    // Waits, bounded, for the program's end: its exit code.
    DWORD finish(DWORD milliseconds = 60000) {
        DWORD code = 0xFFFFFFFF;
        if (process_ == nullptr || WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return code;
        GetExitCodeProcess(process_, &code);
        return code;
    }
    std::string shown() {
        EnterCriticalSection(&lock_);
        std::string text = shown_;
        LeaveCriticalSection(&lock_);
        return text;
    }

private:
    static DWORD WINAPI read_screen(void* self) {
        auto* session = static_cast<ConsoleSession*>(self);
        char block[4096];
        DWORD done = 0;
        bool escape = false;
        while (ReadFile(session->screen_, block, sizeof block, &done, nullptr) && done > 0) {
            EnterCriticalSection(&session->lock_);
            for (DWORD i = 0; i < done; ++i) {
                const char c = block[i];
                // A sequence is Esc, then parameters, up to its final letter.
                if (c == '\x1b') {
                    escape = true;
                } else if (escape) {
                    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) escape = false;
                } else if (c != '\r') {
                    session->shown_ += c;
                }
            }
            LeaveCriticalSection(&session->lock_);
        }
        return 0;
    }

    CRITICAL_SECTION lock_;
    HANDLE keys_ = nullptr;
    HANDLE screen_ = nullptr;
    HPCON console_ = nullptr;
    HANDLE reader_ = nullptr;
    HANDLE process_ = nullptr;
    std::vector<unsigned char> attributes_;
    std::string shown_;
};

TEST(Console, EnterPatches) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    ConsoleSession session(kProgram, dir.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for(kBannerPrompt));
    session.type("\r");
    ASSERT_TRUE(session.wait_for(lines::kFinalPrompt)) << session.shown();
    EXPECT_NE(session.shown().find(lines::kComplete), std::string::npos);
    session.type("x");
    EXPECT_EQ(session.finish(), 0u);
    EXPECT_EQ(dir.read("QBASIC.BAK"), kOriginal);
    EXPECT_EQ(dir.read("QBASIC.EXE"), kPatched);
}

TEST(Console, AnyOtherKeyAborts) {
    const struct {
        const char* what;
        std::string keys;
    } cases[] = {
        {"a letter", "n"},
        {"F1: 0 and its scan code", "\x1bOP"},
        {"the cursor up", "\x1b[A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", kOriginal);
        ConsoleSession session(kProgram, dir.path());
        ASSERT_TRUE(session.wait_for(kBannerPrompt));
        session.type(c.keys);
        EXPECT_TRUE(session.wait_for(lines::kAborted)) << session.shown();
        EXPECT_EQ(session.finish(), 0u);
        EXPECT_EQ(session.shown().find(lines::kFinalPrompt), std::string::npos) << "no final wait";
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"QBASIC.EXE"}));
        EXPECT_EQ(dir.read("QBASIC.EXE"), kOriginal);
    }
}

// On the console a report waits for a key before the program ends.
TEST(Console, AReportWaitsForItsKey) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    dir.write("QBASIC.BAK", "stale");
    set_attributes(dir.file("QBASIC.BAK"), FILE_ATTRIBUTE_READONLY);
    ConsoleSession session(kProgram, dir.path());
    ASSERT_TRUE(session.wait_for(kBannerPrompt));
    session.type("\r");
    ASSERT_TRUE(session.wait_for(lines::kReportPrompt)) << session.shown();
    EXPECT_NE(session.shown().find(report_line("Path/File access error", kPlaceDeleteStaleBackup)), std::string::npos);
    // The prompt empties the keyboard after a short pause: type until a key is taken.
    DWORD code = 0xFFFFFFFF;
    for (int tries = 0; tries < 300 && code != 0; ++tries) {
        session.type(" ");
        code = session.finish(100);
    }
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(dir.read("QBASIC.EXE"), kOriginal);
}

// A run that waits for another gives up at Ctrl+C, which the console hands
// on as an event while the run reads no key: it ends as if aborted, and the
// other run goes on undisturbed. The event is sent as another program of
// the console sends it.
TEST(Console, CtrlCWhileWaitingForAnotherRunEndsTheWait) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    const std::string id = std::to_string(GetCurrentProcessId());
    const std::string stopped_name = "brennick-console-stopped-" + id, go_name = "brennick-console-go-" + id,
                      ctrl_c_name = "brennick-console-ctrl-c-" + id;
    HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, wide(stopped_name).c_str());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, wide(go_name).c_str());
    HANDLE ctrl_c = CreateEventW(nullptr, TRUE, FALSE, wide(ctrl_c_name).c_str());
    ProgramRun first(kFaulty, dir.path(), "\r\r", Input::kFile,
                     {{"BRENNICK_STOP", "1"}, {"BRENNICK_STOPPED", stopped_name}, {"BRENNICK_GO", go_name}});
    ASSERT_EQ(WaitForSingleObject(stopped, 60000), WAIT_OBJECT_0);
    {
        ConsoleSession second(kProgram, dir.path(), ctrl_c_name);
        ASSERT_TRUE(second.wait_for(kBannerPrompt));
        second.type("\r");
        ASSERT_TRUE(second.wait_for(lines::kWaiting)) << second.shown();
        SetEvent(ctrl_c);
        EXPECT_TRUE(second.wait_for(lines::kAborted)) << second.shown();
        EXPECT_EQ(second.finish(), 0u) << "ended as a run that was aborted, not by the Ctrl+C";
    }
    SetEvent(go);
    const RunResult done = first.finish();
    EXPECT_EQ(done.out, crlf(run_ending_with(lines::kComplete)));
    EXPECT_EQ(dir.read("QBASIC.EXE"), kPatched);
    for (HANDLE event : {stopped, go, ctrl_c}) CloseHandle(event);
}

// A Ctrl+C that comes as an event during the file work is held until the
// work is done: the patch is whole, and then the run ends as Windows ends a
// program at Ctrl+C (STATUS_CONTROL_C_EXIT), before its last prompt.
TEST(Console, CtrlCDuringTheWorkWaitsForItsEnd) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    const std::string id = std::to_string(GetCurrentProcessId());
    const std::string stopped_name = "brennick-work-stopped-" + id, go_name = "brennick-work-go-" + id,
                      ctrl_c_name = "brennick-work-ctrl-c-" + id;
    HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, wide(stopped_name).c_str());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, wide(go_name).c_str());
    HANDLE ctrl_c = CreateEventW(nullptr, TRUE, FALSE, wide(ctrl_c_name).c_str());
    SetEnvironmentVariableW(L"BRENNICK_STOP", L"1");
    SetEnvironmentVariableW(L"BRENNICK_STOPPED", wide(stopped_name).c_str());
    SetEnvironmentVariableW(L"BRENNICK_GO", wide(go_name).c_str());
    ConsoleSession session(kFaulty, dir.path(), ctrl_c_name);
    for (const wchar_t* name : {L"BRENNICK_STOP", L"BRENNICK_STOPPED", L"BRENNICK_GO"}) {
        SetEnvironmentVariableW(name, nullptr);
    }
    ASSERT_TRUE(session.wait_for(kBannerPrompt));
    session.type("\r");
    ASSERT_EQ(WaitForSingleObject(stopped, 60000), WAIT_OBJECT_0) << session.shown();
    SetEvent(ctrl_c);
    // Time for the event to reach the run while it is held; should it come
    // later, the row shows less (an ending after the work), never a wrong pass.
    Sleep(200);
    SetEvent(go);
    const DWORD kControlCExit = 0xC000013A;
    EXPECT_EQ(session.finish(), kControlCExit);
    EXPECT_EQ(session.shown().find(lines::kFinalPrompt), std::string::npos);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"QBASIC.BAK", "QBASIC.EXE"})) << "no lock file, no copy left";
    EXPECT_EQ(dir.read("QBASIC.BAK"), kOriginal);
    EXPECT_EQ(dir.read("QBASIC.EXE"), kPatched);
    for (HANDLE event : {stopped, go, ctrl_c}) CloseHandle(event);
}

// What wine's console cannot show.
TEST(Console, EscAloneAborts) {
    GTEST_SKIP() << "wine's console waits after an Esc for the rest of an escape sequence, so the Esc key alone "
                    "cannot be typed here (the redirected rows give the Esc byte)";
}

TEST(Console, CtrlCTypedIsAKey) {
    GTEST_SKIP() << "wine's pseudo console ends its programs at a typed Ctrl+C, whatever their mode: that raw mode "
                    "reads it as a key (3), and that the key ends a wait for another run, is not shown here (the "
                    "redirected rows give the byte 3, and the console row above the event)";
}

TEST(Console, CtrlBreakIsDropped) {
    GTEST_SKIP() << "wine's console sends no Ctrl+Break: that the prompt drops it, and that it ends a wait for "
                    "another run, is not shown here";
}

}  // namespace
