/*
 * Starts a program in a child process, waits for it and returns its exit code or signal with all
 * it printed. Input and output go through files in a temporary folder rather than pipes, so a
 * program that prints a lot cannot block while the parent waits. run_tool adds the search along
 * PATH and gives an empty input.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

RunResult run_program(const std::string& program, const std::string& dir, const std::string& input,
                      const std::vector<std::string>& args) {
    TempDir io;  // keeps the redirections out of the folder under test
    io.write("in", input);
    const std::string in = io.file("in"), out = io.file("out"), err = io.file("err");

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before chdir, so that a temporary folder with a relative path is still found; a
        // relative program path, though, is looked up from dir.
        int in_fd = open(in.c_str(), O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
            chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit, not exit, keeps the child from running the test process's exit handlers and
        // flushing its copied buffers.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; only other errors are failures.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    RunResult result;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = io.read("out");
    result.err = io.read("err");
    return result;
}

std::string tool_path(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last entry count: in "/bin:" start reaches 5, the size, and the
    // candidate becomes ".", as an empty PATH entry means the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start);
        if (candidate.empty()) candidate = ".";
        candidate += "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    throw std::runtime_error(name + " is not on PATH (make check installs what the DOS tests need)");
}

RunResult run_tool(const std::string& name, const std::vector<std::string>& args, const std::string& dir) {
    return run_program(tool_path(name), dir, "", args);
}
