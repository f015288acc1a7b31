/*
 * Moves whole files in binary mode, so contents compare byte for byte, and looks up directory
 * entries without following links.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream failed, so this check covers it too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void set_modified(const std::string& path, time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot set the time of " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file sets failbit on the string stream, yet str() still gives "".
    all << in.rdbuf();
    return all.str();
}

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    // The mask drops the file type: 0100644 gives 0644.
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool holds(const std::string& path, const std::string& bytes) {
    // Checking first makes a missing file false instead of a throw; a dangling link passes the
    // check and read_file throws.
    return path_exists(path) && read_file(path) == bytes;
}
