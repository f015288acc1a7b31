// A small ext4 disk of its own for one test, in an image file mounted
// through a loop device: a real file system whose make-up the test chooses,
// such as one without birth times (128-byte inodes), on which an inode
// number is all that tells two files apart, and on which a freed inode number
// soon comes back. Needs root, mkfs.ext4 and a loop device; where the disk
// cannot be had, mounted() is false and why_not() says why, for GTEST_SKIP.
#pragma once

#include <string>

class LoopDisk {
public:
    enum class Birth { kKept, kNone };

    // Makes the image file image and mounts it at the folder at (made when
    // missing).
    LoopDisk(const std::string& image, const std::string& at, Birth birth);
    ~LoopDisk();  // unmounts, and removes the image
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::string& path() const { return at_; }

private:
    std::string image_;
    std::string at_;
    bool mounted_ = false;
    std::string why_not_;
};
