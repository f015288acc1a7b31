// The real program on a real pseudo-terminal, in a folder of the test's.
// The test keeps the terminal's own side open, so its settings can be read
// after the program has gone.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

class PtySession {
public:
    PtySession(const std::string& program, const std::string& dir);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads the program's output until it holds text (true) or the program
    // has ended without it (false).
    bool wait_for(const std::string& text);
    void type(const std::string& keys);
    // Waits for the end; the exit code, or 128 + the signal that ended it.
    int finish();
    // True when the program has ended, waiting at most timeout_ms for it.
    bool ended_within(int timeout_ms);
    void signal(int sig);

    const std::string& output() const { return output_; }
    struct termios settings() const;                                     // as the terminal stands now
    const struct termios& initial_settings() const { return initial_; }  // before the program started

private:
    bool read_some(int timeout_ms);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string output_;
    struct termios initial_;
};

bool same_settings(const struct termios& a, const struct termios& b);
