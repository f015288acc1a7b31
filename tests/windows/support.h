// What the Windows tests share, on real files under wine: temporary folders
// and whole files (by the wide calls, as the program makes them), their
// attributes, and the real program run as a process with its standard
// streams redirected to files, started and waited for, or run whole.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// A name or path of ASCII, or UTF-8, as the wide calls take it.
std::wstring wide(const std::string& text);

// A file's bytes, whole.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);

// A file's Windows attributes (INVALID_FILE_ATTRIBUTES when it is not there),
// and new ones.
DWORD attributes_of(const std::string& path);
void set_attributes(const std::string& path, DWORD attributes);

// What tells one file from another (volume and file ID): two names of one
// file give the same.
std::string file_id(const std::string& path);

// The names in a folder, as it spells them, sorted ("." and ".." left out).
std::vector<std::string> names_in(const std::string& folder);

// A temporary folder for one test, removed with everything in it afterwards
// (read-only files included).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

    void write(const std::string& name, const std::string& bytes) const { write_file(file(name), bytes); }
    std::string read(const std::string& name) const { return read_file(file(name)); }
    bool exists(const std::string& name) const { return path_exists(file(name)); }
    std::vector<std::string> names() const;  // names_in the folder

private:
    std::string path_;
};

// Changes the current folder for a scope: the file services take plain names.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::wstring previous_;
};

// A program built beside the test programs (BRENNICK_EXE and the like name
// it relative to the folder of the running test program).
std::string beside_tests(const char* relative);

// How the program's standard input is given.
enum class Input { kFile, kPipe };

struct RunResult {
    DWORD exit_code = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

// Where a run's standard streams go instead, as cmd.exe opens them for
// `< FILE` and `>> FILE` (a file of that path, appended to).
struct Redirect {
    std::string input{};
    std::string output{};
};

// A run of a program in a folder, standard input from bytes (its end the
// input's end), standard output and error into files of a folder of its
// own, with environment variables set for it alone. Started at once; the
// test may wait for what it prints, and then for its end.
class ProgramRun {
public:
    ProgramRun(const std::string& program, const std::string& dir, const std::string& input, Input kind = Input::kFile,
               const std::map<std::string, std::string>& environment = {}, const Redirect& redirect = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return process_ != nullptr; }
    // Waits until standard output holds text, or the program ended: whether it does.
    bool wait_for_output(const std::string& text);
    // Waits for the end: the exit code and what it printed.
    RunResult finish();
    std::string output() const;

private:
    TempDir io_;
    HANDLE process_ = nullptr;
};

// The program run whole.
RunResult run_program(const std::string& program, const std::string& dir, const std::string& input,
                      Input kind = Input::kFile, const std::map<std::string, std::string>& environment = {},
                      const Redirect& redirect = {});

// The system's own words for a Win32 error code, as a reason line gives them.
std::string system_words(DWORD err);

// The line ends of Windows' text: each LF as CR LF.
std::string crlf(const std::string& text);
