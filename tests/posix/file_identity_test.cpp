// The one rule that tells a file from another (file_identity.h).
#include <gtest/gtest.h>

#include "platform/posix/file_identity.h"

namespace {

// A row passes held only where it matters; left out, it is false.
FileIdentity file(dev_t device, ino_t inode, bool has_birth, long birth, bool held = false) {
    FileIdentity identity;
    identity.device = device;
    identity.inode = inode;
    identity.has_birth = has_birth;
    // Whole seconds are enough here: where both births are known, they are equal or 100 seconds
    // apart.
    identity.birth.tv_sec = birth;
    identity.held = held;
    return identity;
}

TEST(FileIdentity, DeviceInodeAndBirthTimeTellFilesApart) {
    struct Case {
        const char* what;
        // Held is set on the known side alone, so the order counts. Births 100 and 200 on device
        // 8, inode 12 are two files, but one file once known is held. Held excuses the birth time
        // only: another device or inode still differs.
        FileIdentity known, found;
        bool same;
    } cases[] = {
        {"the same file", file(8, 12, true, 100), file(8, 12, true, 100), true},
        {"another device, the same inode number", file(8, 12, true, 100), file(9, 12, true, 100), false},
        {"another inode number", file(8, 12, true, 100), file(8, 13, true, 100), false},
        {"an inode number freed and taken again", file(8, 12, true, 100), file(8, 12, true, 200), false},
        {"no birth time known", file(8, 12, false, 0), file(8, 12, true, 200), true},
        {"no birth time found", file(8, 12, true, 100), file(8, 12, false, 0), true},
        {"held: a new birth time is a copy-up", file(8, 12, true, 100, true), file(8, 12, true, 200), true},
        {"held, but another device", file(8, 12, true, 100, true), file(9, 12, true, 100), false},
        {"held, but another inode", file(8, 12, true, 100, true), file(8, 13, true, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that fails does not stop the rows after it.
        EXPECT_EQ(same_file(c.known, c.found), c.same);
    }
}

}  // namespace
