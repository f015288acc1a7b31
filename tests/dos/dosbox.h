// Runs DOS programs in DOSBox, headless, from a batch file on drive C:.
#pragma once

#include <string>
#include <utility>
#include <vector>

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
