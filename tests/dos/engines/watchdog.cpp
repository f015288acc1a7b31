#include "tests/dos/engines/watchdog.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

double cpu_seconds(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Past the command's name, which may hold blanks: the state is the
    // third field, user and system time the fourteenth and fifteenth.
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

StillnessWatch::StillnessWatch(pid_t engine, const StillBounds& bounds)
    : changed_(std::chrono::steady_clock::now()), engine_(engine), bounds_(bounds) {}

bool StillnessWatch::moving(const std::string& shown) {
    const auto now = std::chrono::steady_clock::now();
    if (shown != last_) {
        last_ = shown;
        changed_ = now;
        cpu_at_change_ = cpu_seconds(engine_);
        return true;
    }
    const double still = std::chrono::duration<double>(now - changed_).count();
    if (still < bounds_.still_seconds) return true;
    if (engine_ <= 0) return false;
    const bool ran = cpu_seconds(engine_) - cpu_at_change_ >= bounds_.still_cpu_seconds;
    return !ran && still < bounds_.longest_still_seconds;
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
