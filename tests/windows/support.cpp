#include "tests/windows/support.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

std::wstring wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length);
    return result;
}

namespace {

std::string narrow(const wchar_t* text, size_t length) {
    if (length == 0) return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &result[0], bytes, nullptr, nullptr);
    return result;
}

// Removes what a path holds, a folder with all in it, read-only or not.
void remove_all(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL | (attributes & FILE_ATTRIBUTE_DIRECTORY));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L"..") remove_all(path + L"\\" + name);
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    } else {
        DeleteFileW(path.c_str());
    }
}

// A handle the child may inherit, for as long as it is started.
void inheritable(HANDLE handle, bool yes) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, yes ? HANDLE_FLAG_INHERIT : 0);
}

HANDLE open_for_child(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void write_file(const std::string& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    DWORD done = 0;
    EXPECT_TRUE(bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    EXPECT_EQ(done, bytes.size()) << path;
    CloseHandle(file);
}

std::string read_file(const std::string& path) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << path << ": cannot be read, error " << GetLastError();
        return std::string();
    }
    std::string bytes;
    char block[65536];
    DWORD done = 0;
    while (ReadFile(file, block, sizeof block, &done, nullptr) && done > 0) bytes.append(block, done);
    CloseHandle(file);
    return bytes;
}

bool path_exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD attributes_of(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str());
}

void set_attributes(const std::string& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), attributes)) << path << ": error " << GetLastError();
}

std::string file_id(const std::string& path) {
    HANDLE file =
        CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    FILE_ID_INFO id;
    const bool got = GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id) != 0;
    CloseHandle(file);
    if (!got) return std::string();
    return std::string(reinterpret_cast<const char*>(&id), sizeof id);
}

TempDir::TempDir() {
    wchar_t base[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
        wchar_t name[64];
        swprintf(name, 64, L"brennick-%lu-%u", GetCurrentProcessId(), ++counter);
        const std::wstring made = std::wstring(base, length) + name;
        if (CreateDirectoryW(made.c_str(), nullptr)) {
            path_ = narrow(made.data(), made.size());
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "no temporary folder: error " << GetLastError();
            return;
        }
    }
}

TempDir::~TempDir() {
    if (!path_.empty()) remove_all(wide(path_));
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = narrow(found.cFileName, wcslen(found.cFileName));
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TempDir::names() const {
    return names_in(path_);
}

ScopedChdir::ScopedChdir(const std::string& dir) {
    wchar_t here[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, here);
    previous_.assign(here, length);
    EXPECT_TRUE(SetCurrentDirectoryW(wide(dir).c_str())) << dir;
}

ScopedChdir::~ScopedChdir() {
    SetCurrentDirectoryW(previous_.c_str());
}

std::string beside_tests(const char* relative) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return narrow(folder.data(), folder.size()) + relative;
}

ProgramRun::ProgramRun(const std::string& program, const std::string& dir, const std::string& input, Input kind,
                       const std::map<std::string, std::string>& environment, const Redirect& redirect) {
    HANDLE in = INVALID_HANDLE_VALUE, feed = INVALID_HANDLE_VALUE;
    if (!redirect.input.empty()) {
        in = open_for_child(redirect.input, GENERIC_READ, OPEN_EXISTING);
    } else if (kind == Input::kFile) {
        io_.write("in", input);
        in = open_for_child(io_.file("in"), GENERIC_READ, OPEN_EXISTING);
    } else if (!CreatePipe(&in, &feed, nullptr, static_cast<DWORD>(input.size() + 4096))) {
        ADD_FAILURE() << "no pipe: error " << GetLastError();
        return;
    }
    HANDLE out = INVALID_HANDLE_VALUE;
    if (redirect.output.empty()) {
        out = open_for_child(io_.file("out"), GENERIC_WRITE, CREATE_ALWAYS);
    } else {
        out = open_for_child(redirect.output, GENERIC_WRITE, OPEN_ALWAYS);
        LARGE_INTEGER none = {};
        SetFilePointerEx(out, none, nullptr, FILE_END);
    }
    HANDLE err = open_for_child(io_.file("err"), GENERIC_WRITE, CREATE_ALWAYS);
    for (HANDLE handle : {in, out, err}) inheritable(handle, true);
    for (const auto& [name, value] : environment) SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring command = L"\"" + wide(program) + L"\"";
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(wide(program).c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, wide(dir).c_str(),
                       &startup, &process)) {
        process_ = process.hProcess;
        CloseHandle(process.hThread);
    } else {
        ADD_FAILURE() << program << " did not start: error " << GetLastError();
    }
    for (const auto& entry : environment) SetEnvironmentVariableW(wide(entry.first).c_str(), nullptr);
    for (HANDLE handle : {in, out, err}) CloseHandle(handle);
    if (feed != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        if (!input.empty()) WriteFile(feed, input.data(), static_cast<DWORD>(input.size()), &done, nullptr);
        CloseHandle(feed);
    }
}

ProgramRun::~ProgramRun() {
    if (process_ == nullptr) return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
}

std::string ProgramRun::output() const {
    return path_exists(io_.file("out")) ? read_file(io_.file("out")) : std::string();
}

bool ProgramRun::wait_for_output(const std::string& text) {
    // Bounded: a program that neither prints it nor ends fails the row.
    for (int i = 0; i < 6000; ++i) {
        if (output().find(text) != std::string::npos) return true;
        if (process_ == nullptr || WaitForSingleObject(process_, 10) == WAIT_OBJECT_0) {
            return output().find(text) != std::string::npos;
        }
    }
    return false;
}

RunResult ProgramRun::finish() {
    RunResult result;
    if (process_ == nullptr) return result;
    // Bounded too: a hang is ended, and fails the row by its exit code.
    if (WaitForSingleObject(process_, 120000) != WAIT_OBJECT_0) TerminateProcess(process_, 0xDEAD);
    WaitForSingleObject(process_, INFINITE);
    GetExitCodeProcess(process_, &result.exit_code);
    CloseHandle(process_);
    process_ = nullptr;
    if (path_exists(io_.file("out"))) result.out = read_file(io_.file("out"));
    result.err = read_file(io_.file("err"));
    return result;
}

RunResult run_program(const std::string& program, const std::string& dir, const std::string& input, Input kind,
                      const std::map<std::string, std::string>& environment, const Redirect& redirect) {
    ProgramRun run(program, dir, input, kind, environment, redirect);
    return run.finish();
}

std::string system_words(DWORD err) {
    wchar_t words[256];
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, err, 0, words, 256, nullptr);
    while (length > 0 && (words[length - 1] == L' ' || words[length - 1] == L'.' || words[length - 1] == L'\r' ||
                          words[length - 1] == L'\n')) {
        --length;
    }
    return narrow(words, length);
}

std::string crlf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}
