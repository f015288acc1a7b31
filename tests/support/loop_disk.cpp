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

// The first line of what a tool said, without its line end.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

LoopDisk::LoopDisk(const std::string& image, const std::string& at, Kind kind) : image_(image), at_(at) {
    if (geteuid() != 0) {
        why_not_ = "mounting a disk image needs root";
        return;
    }
    try {
        RunResult made = run_tool("truncate", {"-s", kImageSize, image});
        if (made.exit_code == 0 && kind == Kind::kExfat) {
            made = run_tool("mkfs.exfat", {image});
        } else if (made.exit_code == 0) {
            const std::string inodes = kind == Kind::kExt4WithoutBirthTimes ? "128" : "256";
            made = run_tool("mkfs.ext4", {"-q", "-F", "-I", inodes, "-O", "^has_journal", image});
        }
        if (made.exit_code != 0) {
            why_not_ = "cannot make the disk image: " + first_line(made.err);
            return;
        }
        if (mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
            why_not_ = "cannot make " + at + ": " + std::strerror(errno);
            return;
        }
        if (kind == Kind::kExfat) {
            // FUSE's exFAT wants a block device.
            const RunResult loop = run_tool("losetup", {"-f", "--show", image});
            if (loop.exit_code != 0) {
                why_not_ = "no loop device: " + first_line(loop.err);
                return;
            }
            device_ = first_line(loop.out);
            const RunResult mount = run_tool("mount.exfat-fuse", {device_, at});
            if (mount.exit_code != 0) {
                why_not_ = "cannot mount exFAT through FUSE: " + first_line(mount.err);
                return;
            }
        } else {
            const RunResult mount = run_tool("mount", {"-o", "loop", image, at});
            if (mount.exit_code != 0) {
                why_not_ = "cannot mount an ext4 image through a loop device: " + first_line(mount.err);
                return;
            }
        }
    } catch (const std::runtime_error& missing) {
        why_not_ = missing.what();
        return;
    }
    mounted_ = true;
}

LoopDisk::~LoopDisk() {
    if (!device_.empty()) {
        // FUSE's daemon lets the device go as it ends, once unmounted.
        if (mounted_) umount2(at_.c_str(), 0);
        (void)run_tool("losetup", {"-d", device_});
    } else if (mounted_) {
        // A lazy unmount lets the loop device go once nothing holds it.
        umount2(at_.c_str(), MNT_DETACH);
    }
    unlink(image_.c_str());
}
