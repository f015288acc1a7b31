// A small disk of its own for one test, in an image file mounted through a
// loop device: a real file system whose make-up the test chooses. An ext4
// with birth times, or without (128-byte inodes), on which an inode number is
// all that tells two files apart, and on which a freed inode number soon
// comes back; or an exFAT mounted through FUSE, as many hosts mount a USB
// stick: names ignore case, and each spelling looked up is given an inode
// number of its own. Needs root, a loop device and the tools (mkfs.ext4;
// mkfs.exfat and mount.exfat-fuse, of Debian's exfatprogs and exfat-fuse);
// where the disk cannot be had, mounted() is false and why_not() says why,
// for GTEST_SKIP.
#pragma once

#include <string>

class LoopDisk {
public:
    enum class Kind { kExt4, kExt4WithoutBirthTimes, kExfat };

    // Makes the image file image and mounts it at the folder at (made when
    // missing).
    LoopDisk(const std::string& image, const std::string& at, Kind kind);
    ~LoopDisk();  // unmounts, and removes the image
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::string& path() const { return at_; }

private:
    std::string image_;
    std::string at_;
    std::string device_;  // the loop device FUSE mounts, or empty
    bool mounted_ = false;
    std::string why_not_;
};
