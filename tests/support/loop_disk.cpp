/*
 * Makes an ext4 image as root, mounts it through a loop device and takes both away again with the
 * object. The constructor goes step by step, and the first step that fails leaves its reason in
 * why_not_ and mounted_ false. The destructor unmounts only when mounted_ was set.
 */
#include "tests/support/loop_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace {

const char kImageSize[] = "16M";

}  // namespace

LoopDisk::LoopDisk(const std::string& image, const std::string& at, Birth birth) : image_(image), at_(at) {
    if (geteuid() != 0) {
        why_not_ = "mounting a disk image needs root";
        return;
    }
    try {
        // ext4 keeps the birth time in the part of the inode beyond 128 bytes, so inodes of 128
        // bytes have none.
        const std::string inodes = birth == Birth::kNone ? "128" : "256";
        RunResult made = run_tool("truncate", {"-s", kImageSize, image});
        if (made.exit_code == 0) made = run_tool("mkfs.ext4", {"-q", "-F", "-I", inodes, "-O", "^has_journal", image});
        if (made.exit_code != 0) {
            why_not_ = "cannot make an ext4 image: " + made.err;
            return;
        }
        if (mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
            why_not_ = "cannot make " + at + ": " + std::strerror(errno);
            return;
        }
        const RunResult mount = run_tool("mount", {"-o", "loop", image, at});
        if (mount.exit_code != 0) {
            why_not_ = "cannot mount an ext4 image through a loop device: " + mount.err;
            return;
        }
    } catch (const std::runtime_error& missing) {
        why_not_ = missing.what();
        return;
    }
    mounted_ = true;
}

LoopDisk::~LoopDisk() {
    // A lazy unmount lets the loop device go once nothing holds it.
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    // Done even when a step failed, since the image may already have been made by then.
    unlink(image_.c_str());
}
