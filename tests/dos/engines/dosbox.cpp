#include "tests/dos/engines/dosbox.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/dos/engines/host_tools.h"
#include "tests/dos/engines/watchdog.h"
#include "tests/support/files.h"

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
    // The session's folder: C: and what lies beside it (its floppy images).
    char session_path[PATH_MAX];
    if (realpath((run.c_drive + "/..").c_str(), session_path) == nullptr)
        throw std::runtime_error("no folder above " + run.c_drive);
    const std::string session = session_path;
    const std::string log = session + "/dosbox.log";
    const std::string dosbox = tool_path("dosbox");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in_fd = open("/dev/null", O_RDONLY);
        int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || log_fd < 0 || dup2(in_fd, 0) < 0 || dup2(log_fd, 1) < 0 || dup2(log_fd, 2) < 0 ||
            chdir(run.c_drive.c_str()) != 0)
            _exit(127);
        execl(dosbox.c_str(), dosbox.c_str(), "-conf", conf.c_str(), "-noconsole", "-exit",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // No time limit, which a slow machine could pass: the session is ended
    // only once nothing it writes (the files on C: and its floppy, its own
    // log) has changed for a while, which a working session never does.
    StillnessWatch watch(pid);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        const WrittenFiles files = written_files({session});
        if (!watch.moving(files.signature)) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            std::string last = files.newest.empty() ? "" : read_file(files.newest);
            if (last.size() > 2000) last = "..." + last.substr(last.size() - 2000);
            // The file written last names the case that ran last (its output
            // or errorlevel file): the one that hung, or the one before it.
            throw std::runtime_error("the DOSBox session of " + current_test_name() +
                                     " hung (nothing it writes changed, while it ran, for " +
                                     std::to_string(kStillSeconds) + " s or more); it wrote last " + files.newest +
                                     ":\n" + last + "\nDOSBox said:\n" + read_file(log));
        }
        const struct timespec step = {0, 100 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    std::string said = read_file(log);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        throw std::runtime_error("DOSBox did not finish cleanly (exit " + std::to_string(code) + "): " + said);
    }
    return said;
}
