// SCANFILE on a real file, written for each input into a folder of this
// process under TMPDIR, against the reference search over the whole content,
// on the cases of scanfile_input.h.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "fileservices/fileservices.h"
#include "fuzz/scanfile_input.h"
#include "patch/scan.h"
#include "tests/support/reference_search.h"
#include "tests/support/test_string.h"

namespace {

// The file services take names of at most 64 bytes.
const size_t kNameMax = 64;

std::string folder;
std::string file_name;
std::string missing_name;

// Each run removes its file, so a run that stops at a difference leaves at
// most an empty folder behind.
void remove_folder() {
    rmdir(folder.c_str());
}

void make_folder_once() {
    if (!folder.empty()) return;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : P_tmpdir) + "/brennick-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    folder = pattern;
    atexit(remove_folder);
    file_name = folder + "/SCAN.DAT";
    missing_name = folder + "/NONE.DAT";
    if (file_name.size() > kNameMax) {
        fprintf(stderr, "scanfile_fuzz: %s is longer than a DOS name may be; set TMPDIR to a shorter folder\n",
                file_name.c_str());
        abort();
    }
}

void write_whole_file(const uint8_t* bytes, long size) {
    const int fd = open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    long done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, static_cast<size_t>(size - done));
        if (n <= 0) abort();
        done += n;
    }
    close(fd);
}

// Whether this process still has the scanned file open (another part of the
// process, the fuzzer itself, may open descriptors of its own meanwhile).
bool file_left_open() {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    bool found = false;
    char link[PATH_MAX];
    while (const dirent* entry = readdir(fds)) {
        const std::string entry_path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(entry_path.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = 0;
        if (file_name == link) found = true;
    }
    closedir(fds);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size_of_input) {
    make_folder_once();
    const ScanFileCase c = decode_scanfile(data, size_of_input);

    const String pattern = string_over(c.pattern, static_cast<size_t>(c.pattern_length));
    Position start_variable = static_cast<Position>(c.start);

    if (c.missing_file) {
        const String name = string_over(missing_name.data(), missing_name.size());
        if (SCANFILE(name, pattern, start_variable) != -1) __builtin_trap();
        if (start_variable != c.start) __builtin_trap();
        if (ERRORNUMBER() == 0) __builtin_trap();
        return 0;
    }

    write_whole_file(c.content, c.size);
    long expected_start = c.start;
    const long expected = reference::scan(c.content, c.size, c.pattern, c.pattern_length, expected_start);

    const String name = string_over(file_name.data(), file_name.size());
    const Position got = SCANFILE(name, pattern, start_variable);

    if (got != expected) __builtin_trap();
    if (start_variable != expected_start) __builtin_trap();
    // The last call was the close, and it worked; nothing was left open.
    if (ERRORNUMBER() != 0) __builtin_trap();
    if (file_left_open()) __builtin_trap();
    unlink(file_name.c_str());
    return 0;
}
