/*
 * Mounts a tmpfs with the given options and detaches it with the object; a step that fails leaves
 * its reason in why_not_ and mounted_ false.
 */
#include "tests/support/tmpfs.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Tmpfs::Tmpfs(const std::string& at, const std::string& options) : at_(at), options_(options) {
    if (geteuid() != 0) {
        why_not_ = "mounting a tmpfs needs root";
        return;
    }
    if (mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
        why_not_ = "cannot make " + at + ": " + std::strerror(errno);
        return;
    }
    if (mount("brennick", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_not_ = "cannot mount a tmpfs at " + at + ": " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

Tmpfs::~Tmpfs() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
}

bool Tmpfs::write_protect() {
    // Passes the first mount's options again and adds the read-only flag; without a mount it is
    // false straight away.
    return mounted_ && mount("brennick", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
}
