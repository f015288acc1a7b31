// Real device errors from the host: a read-only mount is a write-protected
// disk, a small full tmpfs a full disk. Mounting needs root; the tests say
// so and skip otherwise.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"
#include "tests/support/tmpfs.h"

namespace {

const uint8_t kWriteProtected = 0;

class MountedDisk : public ::testing::Test {
protected:
    TempDir dir;
    Tmpfs tmpfs{dir.file("DISK"), "size=64k"};
    std::string disk = tmpfs.path();

    void SetUp() override {
        if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why_not();
    }
    void write_protect() { ASSERT_TRUE(tmpfs.write_protect()) << strerror(errno); }
    std::string name(const char* file) const { return disk + "/" + file; }
};

Int24Vector library_handler() {
    Int24Vector vector = {0};
    svc_library_int24(vector);
    return vector;
}

TEST_F(MountedDisk, WriteProtectedDiskTakesTheCriticalPath) {
    ASSERT_EQ(0, ::close(::open(name("QBASIC.EXE").c_str(), O_CREAT | O_WRONLY, 0644)));
    write_protect();

    Int24Vector before = {0};
    svc_get_int24(before);
    svc_set_int24(library_handler());
    uint16_t handle = 0;
    CriticalRecord record = {};
    EXPECT_FALSE(svc_critical_take(record));
    EXPECT_EQ(0, svc_create(name("NEW.EXE").c_str(), 0, handle));  // as after an Ignore
    ASSERT_TRUE(svc_critical_take(record));
    EXPECT_EQ(kWriteProtected, record.device_code);
    EXPECT_EQ(1, record.has_extended);
    EXPECT_EQ(0x13, record.extended);
    EXPECT_FALSE(svc_critical_take(record));  // taken once
    EXPECT_EQ(0, svc_open(name("QBASIC.EXE").c_str(), 2, handle));
    EXPECT_TRUE(svc_critical_take(record));

    // Without the library's handler the service fails instead ("fail on INT 24h").
    svc_set_int24(before);
    EXPECT_EQ(0x53, svc_create(name("NEW.EXE").c_str(), 0, handle));
    EXPECT_FALSE(svc_critical_take(record));

    // The platform's own delete and rename report the device error code.
    // They take DOS names (64 bytes at most): plain names in the disk's folder.
    ScopedChdir on_disk(disk);
    TestString from("QBASIC.EXE"), to("QBASIC.BAK");
    EXPECT_EQ(kWriteProtected, plat_delete(from).device_code);
    EXPECT_EQ(kWriteProtected, plat_rename(from, to).device_code);
    struct stat st;
    EXPECT_EQ(0, stat(name("QBASIC.EXE").c_str(), &st));
}

TEST_F(MountedDisk, FullDiskGivesShortWrites) {
    uint16_t handle = 0;
    ASSERT_EQ(0, svc_create(name("BIG").c_str(), 0, handle));
    std::string chunk(2048, 'x');
    uint16_t done = 0;
    long total = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(0, svc_write(handle, chunk.data(), 2048, done));  // never an error
        total += done;
        if (done < 2048) break;
    }
    EXPECT_LT(done, 2048);
    EXPECT_LE(total, 64 * 1024);
    EXPECT_EQ(0, svc_close(handle));
}

}  // namespace
