// Runs DOS programs in DOSBox, headless, from a batch file on drive C:.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

struct DosboxRun {
    std::string c_drive;             // host folder mounted as C:
    std::vector<std::string> setup;  // commands before C: is entered (imgmount, ...)
    std::string batch;               // the lines of C:\RUN.BAT, joined with CR LF
};

// Makes the folder c, to be mounted as C: for one session, with these
// subfolders and these host files copied in ({name on C:, host path}).
void make_c_drive(const std::string& c, const std::vector<std::string>& subfolders,
                  const std::vector<std::pair<std::string, std::string>>& programs);

// Writes RUN.BAT and a configuration beside C:, runs DOSBox until the batch
// ends and gives DOSBox's own output (for diagnostics only).
std::string run_dosbox(const DosboxRun& run);

// Batch lines that run one command with redirected input and output and then
// write its errorlevel check to rc_file: "0" when the errorlevel is 0. An
// empty out leaves the output on the screen.
std::string batch_run(const std::string& command, const std::string& keys, const std::string& out,
                      const std::string& rc_file, int label);

// Bytes as a DOS text file line: CR LF after each.
std::string dos_lines(const std::vector<std::string>& lines);

// One DOSBox session shared by the tests of a table: DOSBox takes seconds to
// start, so every row runs in one batch. The first test that asks runs it;
// the others read what it left. A session that failed fails every test that
// asks, with the same reason. run lays C: out in the session's folder, runs
// DOSBox and reads back the outcomes; the folder stays until the tests end.
template <typename Outcomes>
class SharedDosboxSession {
public:
    using Run = std::function<Outcomes(const TempDir& root)>;
    explicit SharedDosboxSession(Run run) : run_(std::move(run)) {}

    const Outcomes& outcomes() {
        if (!root_) {
            root_ = std::make_unique<TempDir>();
            try {
                outcomes_ = run_(*root_);
            } catch (const std::exception& e) {
                failure_ = e.what();
                if (failure_.empty()) failure_ = "the DOSBox session failed";
            }
        }
        if (!failure_.empty()) throw std::runtime_error(failure_);
        return outcomes_;
    }

private:
    Run run_;
    std::unique_ptr<TempDir> root_;
    Outcomes outcomes_;
    std::string failure_;
};
