// Runs a program as a process in a folder, with standard input from bytes
// (redirected, so the end of them is the end of the input) and standard output
// and standard error captured.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exit_code = -1;  // -1 when the process did not exit normally
    int signal = 0;      // the signal that ended it, if one did
    std::string out;
    std::string err;
};

RunResult run_program(const std::string& program, const std::string& dir, const std::string& input,
                      const std::vector<std::string>& args = {});
