// A small tmpfs mounted for one test: a real disk that fills up, or that is
// write-protected. Mounting needs root; where it cannot be done, mounted() is
// false and why_not() says why, for GTEST_SKIP.
#pragma once

#include <string>

class Tmpfs {
public:
    // Mounts at the folder `at` (made when missing), e.g. with "size=64k".
    Tmpfs(const std::string& at, const std::string& options);
    ~Tmpfs();  // unmounts, even while a file on it is still open
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::string& path() const { return at_; }

    // Makes it read-only, as a write-protected disk; false when refused.
    bool write_protect();

private:
    std::string at_;
    std::string options_;
    bool mounted_ = false;
    std::string why_not_;
};
