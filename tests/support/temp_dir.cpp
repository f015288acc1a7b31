/*
 * Gives a test a folder of its own and a way to work inside it for a scope. TempDir makes the
 * folder under TMPDIR, or P_tmpdir when that is unset or empty, and its methods take names
 * relative to it. ScopedChdir remembers the old current directory and goes back to it when
 * destroyed.
 */
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : P_tmpdir) + "/brennick-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a null
    // byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

namespace {

// Tests take write and search rights away; give them back so that the
// folder's contents can go.
int open_up(const char* path, const struct stat* st, int type, struct FTW*) {
    // The mask drops the file type and keeps the permission bits: 0500 becomes 0700.
    if (type == FTW_D || type == FTW_DNR) chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

int remove_entry(const char* path, const struct stat*, int type, struct FTW*) {
    int rc = (type == FTW_DP || type == FTW_DNR) ? rmdir(path) : unlink(path);
    if (rc != 0) std::fprintf(stderr, "could not remove %s\n", path);
    // Any other value would stop the walk and leave the remaining entries behind.
    return 0;
}

}  // namespace

TempDir::~TempDir() {
    // Rights first, from the top down; then removal with FTW_DEPTH, as rmdir needs a folder
    // already emptied. FTW_PHYS keeps both walks from following symbolic links out of the folder.
    nftw(path_.c_str(), open_up, 16, FTW_PHYS);
    nftw(path_.c_str(), remove_entry, 16, FTW_PHYS | FTW_DEPTH);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    write_file(file(name), bytes);
}

std::string TempDir::read(const std::string& name) const {
    return read_file(file(name));
}

bool TempDir::exists(const std::string& name) const {
    return path_exists(file(name));
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> result;
    if (DIR* dir = opendir(path_.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") result.push_back(name);
        }
        closedir(dir);
    }
    std::sort(result.begin(), result.end());
    return result;
}

ScopedChdir::ScopedChdir(const std::string& dir) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
    previous_ = buffer;
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

ScopedChdir::~ScopedChdir() {
    // Only reported, since a destructor should not throw.
    if (chdir(previous_.c_str()) != 0) std::perror("chdir back");
}
