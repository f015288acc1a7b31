// What ends a DOS engine that stopped working: a run is bounded by its own
// progress, not by a total time, so a slow machine still finishes, and a hung
// one ends soon after it stood still, saying which case and what it showed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// Watches what a run shows (its screen, the files it writes) for change.
class StillnessWatch {
public:
    // A run that showed the same for this long has hung: a boot or a whole
    // DOSBox session changes something well within a second.
    static constexpr int kStillSeconds = 20;

    StillnessWatch();
    // Takes what the run shows now; false once it has shown the same for
    // kStillSeconds.
    bool moving(const std::string& shown);

private:
    std::string last_;
    std::chrono::steady_clock::time_point changed_;
};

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
