/*
 * Tells whether a run still makes progress, by comparing what it shows now with what it showed
 * before. Callers put the signature from written_files() into the text they give to moving(), so a
 * write to disk counts as a change like one on the screen.
 */
#include "tests/dos/engines/watchdog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

StillnessWatch::StillnessWatch() : changed_(std::chrono::steady_clock::now()) {}

bool StillnessWatch::moving(const std::string& shown) {
    const auto now = std::chrono::steady_clock::now();
    if (shown != last_) {
        last_ = shown;
        changed_ = now;
        return true;
    }
    // Unchanged text still passes at 19 s and fails from 20 s on.
    return now - changed_ < std::chrono::seconds(kStillSeconds);
}

namespace {

void walk(const std::string& path, WrittenFiles& files, struct timespec& newest) {
    struct stat st;
    // lstat does not follow links, so a link to a parent folder cannot cause endless descent. A
    // path that is missing or "" adds nothing.
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) return;
        while (struct dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") walk(path + "/" + name, files, newest);
        }
        closedir(dir);
        return;
    }
    files.signature += path + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec) + "\n";
    // With equal times the file walked later wins.
    if (st.st_mtim.tv_sec > newest.tv_sec ||
        (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec >= newest.tv_nsec)) {
        newest = st.st_mtim;
        files.newest = path;
    }
}

}  // namespace

WrittenFiles written_files(const std::vector<std::string>& paths) {
    WrittenFiles files;
    struct timespec newest = {0, 0};
    for (const std::string& path : paths) walk(path, files, newest);
    return files;
}

std::string current_test_name() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return "(no test running)";
    return std::string(info->test_suite_name()) + "." + info->name();
}
