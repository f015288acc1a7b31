// Runs a program on the console this one was started on, as cmd.exe does:
// its standard streams are the console's own (CONIN$, CONOUT$), whatever
// this one was given. The console tests start it in a pseudo console, whose
// programs wine gives the streams of their parent instead.
//
//   brennick_console_launch PROGRAM FOLDER [EVENT]
//
// Its exit code is the program's. With EVENT, once the named event is set it
// sends the console's Ctrl+C event to every program on the console, as
// another program of the console may (the key typed into wine's pseudo
// console ends its programs instead).
#include <windows.h>

namespace {

const wchar_t* ctrl_c_event = nullptr;

// The Ctrl+C it sends is not this one's to end at.
BOOL WINAPI keep_going(DWORD) {
    return TRUE;
}

DWORD WINAPI send_ctrl_c(void*) {
    HANDLE asked = OpenEventW(SYNCHRONIZE, FALSE, ctrl_c_event);
    if (asked == nullptr || WaitForSingleObject(asked, INFINITE) != WAIT_OBJECT_0) return 1;
    return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 100;
    SetConsoleCtrlHandler(keep_going, TRUE);
    if (argc == 4) {
        ctrl_c_event = argv[3];
        HANDLE sender = CreateThread(nullptr, 0, send_ctrl_c, nullptr, 0, nullptr);
        if (sender == nullptr) return 104;
        CloseHandle(sender);  // it runs on, as long as the program does
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return 101;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION started;
    if (!CreateProcessW(argv[1], nullptr, nullptr, nullptr, TRUE, 0, nullptr, argv[2], &startup, &started)) return 102;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 103;
    GetExitCodeProcess(started.hProcess, &code);
    return static_cast<int>(code);
}
