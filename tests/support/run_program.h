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

// A tool of the machine (mtools, gzip, unzip, the emulators, ...), found on
// PATH: tool_path throws, naming it, when it is missing; run_tool runs it
// with no input in dir.
std::string tool_path(const std::string& name);
RunResult run_tool(const std::string& name, const std::vector<std::string>& args, const std::string& dir = "/");
