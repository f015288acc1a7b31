#include "tests/dos/dosbox.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>

#include "tests/dos/host_tools.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

void make_c_drive(const std::string& c, const std::vector<std::string>& subfolders,
                  const std::vector<std::pair<std::string, std::string>>& programs) {
    mkdir(c.c_str(), 0755);
    for (const std::string& sub : subfolders) mkdir((c + "/" + sub).c_str(), 0755);
    for (const auto& [name, host_path] : programs) write_file(c + "/" + name, read_file(host_path));
}

std::string dos_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string batch_run(const std::string& command, const std::string& keys, const std::string& out,
                      const std::string& rc_file, int label) {
    // DOSBox 0.74 creates the file of a redirection on a line whose IF is
    // false, so the errorlevel is told apart with GOTO, not with "IF ... > F".
    const std::string bad = "E" + std::to_string(label), next = "N" + std::to_string(label);
    return dos_lines({
        command + " < " + keys + (out.empty() ? "" : " > " + out),
        "IF ERRORLEVEL 1 GOTO " + bad,
        "ECHO 0> " + rc_file,
        "GOTO " + next,
        ":" + bad,
        "ECHO 1> " + rc_file,
        ":" + next,
    });
}

std::string run_dosbox(const DosboxRun& run) {
    write_file(run.c_drive + "/RUN.BAT", run.batch);
    const std::string conf = run.c_drive + "/../dosbox.conf";
    std::string autoexec;
    for (const std::string& line : run.setup) autoexec += line + "\n";
    // No mapper, no sound, the fastest emulation; the batch ends DOSBox itself.
    write_file(conf,
               "[sdl]\noutput=surface\nautolock=false\n"
               "[dosbox]\nmemsize=16\n"
               "[cpu]\ncore=normal\ncputype=auto\ncycles=max\n"
               "[mixer]\nnosound=true\n"
               "[speaker]\npcspeaker=false\n"
               "[autoexec]\n"
               "mount c \"" +
                   run.c_drive + "\"\n" + autoexec + "c:\ncd \\\ncall RUN.BAT\nexit\n");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The time limit only stops a DOSBox that hangs; no test measures time.
    RunResult result = run_program(tool_path("timeout"), run.c_drive, "",
                                   {"300", tool_path("dosbox"), "-conf", conf, "-noconsole", "-exit"});
    if (result.exit_code != 0) {
        throw std::runtime_error("DOSBox did not finish cleanly (exit " + std::to_string(result.exit_code) +
                                 "): " + result.out + result.err);
    }
    return result.out + result.err;
}
