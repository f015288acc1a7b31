// The real program on a real pseudo-terminal, in a folder of the test's.
// The test keeps the terminal's own side open, so its settings can be read
// after the program has gone.
//
// By default the program leads the terminal's session itself. Its process
// group is then orphaned, and Linux discards stop signals (SIGTSTP, SIGTTIN,
// SIGTTOU) sent to it. As a job started from a shell, the program gets its own
// foreground process group under a leader that stays in the session, so stops
// take effect; the leader relays the program's wait statuses to the test.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

class PtySession {
public:
    enum class Start { kSessionLeader, kForegroundJob };

    // typed_ahead: keys typed before the program starts, which the terminal
    // takes as it is then set (a carriage return becomes a line feed).
    // The program starts with every signal at its default action and none
    // blocked, as an interactive shell starts it, whatever the test's own
    // process has; but those in ignored, which it starts with ignored, as
    // nohup starts a program with SIGHUP.
    PtySession(const std::string& program, const std::string& dir, Start start = Start::kSessionLeader,
               const std::string& typed_ahead = "", const std::vector<int>& ignored = {});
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
    // Waits until the program is stopped: the signal that stopped it, or 0
    // when it ended instead. Only a foreground job can be stopped.
    int wait_stopped();

    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }  // the program's
    struct termios settings() const;    // as the terminal stands now
    // Sets the terminal as a shell does while the program is stopped.
    void set_settings(const struct termios& settings);
    const struct termios& initial_settings() const { return initial_; }  // before the program started

private:
    bool read_some(int timeout_ms);
    // Takes in what has become of the program, without waiting; true once it has ended.
    bool check_ended();
    void start_job(const std::string& program, const std::string& dir, const std::vector<int>& ignored);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;     // the program
    pid_t leader_ = -1;  // the session's leader, when the program runs as a job under it
    int statuses_ = -1;  // the leader's relay of the program's wait statuses
    bool ended_ = false;
    int stop_signal_ = 0;
    int status_ = 0;
    std::string output_;
    struct termios initial_;
};

bool same_settings(const struct termios& a, const struct termios& b);
