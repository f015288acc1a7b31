#include "tests/support/overlay.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Overlay::Overlay(const std::string& base)
    : lower_(base + "/lower"), upper_disk_(base + "/upper"), merged_(base + "/merged") {
    for (const std::string& folder : {base, lower_, upper_disk_, merged_}) {
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            why_not_ = "cannot make " + folder + ": " + std::strerror(errno);
        }
    }
}

bool Overlay::mount() {
    if (!why_not_.empty()) return false;
    if (geteuid() != 0) {
        why_not_ = "mounting an overlay needs root";
        return false;
    }
    if (::mount("tmpfs", upper_disk_.c_str(), "tmpfs", 0, "size=8m") != 0) {
        why_not_ = std::string("cannot mount a tmpfs for the upper folder: ") + std::strerror(errno);
        return false;
    }
    upper_mounted_ = true;
    const std::string upper = upper_disk_ + "/upper", work = upper_disk_ + "/work";
    if (mkdir(upper.c_str(), 0755) != 0 || mkdir(work.c_str(), 0755) != 0) {
        why_not_ = std::string("cannot make the upper folders: ") + std::strerror(errno);
        return false;
    }
    const std::string options = "lowerdir=" + lower_ + ",upperdir=" + upper + ",workdir=" + work;
    if (::mount("overlay", merged_.c_str(), "overlay", 0, options.c_str()) != 0) {
        why_not_ = std::string("cannot mount an overlay: ") + std::strerror(errno);
        return false;
    }
    mounted_ = true;
    return true;
}

Overlay::~Overlay() {
    if (mounted_) umount2(merged_.c_str(), MNT_DETACH);
    if (upper_mounted_) umount2(upper_disk_.c_str(), MNT_DETACH);
}
