// An overlayfs of its own for one test, as containers and live systems lay
// out their disks: a read-only lower folder (on the temporary folder's disk)
// under an upper one on a tmpfs. A file of the lower folder is copied up when
// it is first changed or renamed: it keeps its device and inode number, and
// gets a birth time of its own. The test fills the lower folder first, then
// mounts. Needs root; where the mount cannot be had, mounted() is false and
// why_not() says why, for GTEST_SKIP.
#pragma once

#include <string>

class Overlay {
public:
    // Makes the lower folder (lower()) under base; nothing is mounted yet.
    explicit Overlay(const std::string& base);
    ~Overlay();  // unmounts both
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Mounts the overlay at path(): true when it is there.
    bool mount();

    const std::string& lower() const { return lower_; }
    const std::string& path() const { return merged_; }
    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }

private:
    std::string lower_, upper_disk_, merged_;
    bool upper_mounted_ = false;
    bool mounted_ = false;
    std::string why_not_;
};
