// What ends a DOS engine that stopped working: a run is bounded by its own
// progress, not by a total time, so a slow machine still finishes, and a hung
// one ends soon after it stood still, saying which case and what it showed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// How long a run may stand still before it is taken to have hung. A boot
// or a whole DOSBox session changes something well within a second, so one
// that showed the same for still_seconds has hung if its engine, when it is
// known, ran meanwhile for at least still_cpu_seconds itself; one that ran
// less was only kept waiting by a busy machine, and is taken to have hung
// only after longest_still_seconds (an engine that hangs idle, halted, runs
// for nothing at all).
inline constexpr int kStillSeconds = 20;

struct StillBounds {
    double still_seconds = kStillSeconds;
    double still_cpu_seconds = 5;
    double longest_still_seconds = 180;
};

// Watches what a run shows (its screen, the files it writes) for change.
class StillnessWatch {
public:
    // engine: the emulator's process, whose own time tells a hang from a
    // wait for the processor; -1 when unknown.
    explicit StillnessWatch(pid_t engine = -1, const StillBounds& bounds = StillBounds());
    // Takes what the run shows now; false once it has shown the same for
    // long enough to have hung.
    bool moving(const std::string& shown);
    // The engine's process, once it is known.
    void watch_engine(pid_t engine) { engine_ = engine; }

private:
    std::string last_;
    std::chrono::steady_clock::time_point changed_;
    pid_t engine_;
    StillBounds bounds_;
    double cpu_at_change_ = 0;
};

// The processor time a process has had, user and system (its threads
// included): 0 when it cannot be read.
double cpu_seconds(pid_t pid);

// The size and modification time of each file under these paths (folders
// walked through), and the newest of them: what a run wrote, and where it
// wrote last.
struct WrittenFiles {
    std::string signature;
    std::string newest;  // the path of the file changed last, "" when none
};
WrittenFiles written_files(const std::vector<std::string>& paths);

// The test running now, as gtest names it ("FreeDos/BrennickCom.Scenario/NoProgram").
std::string current_test_name();
