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

#include "platform/program.h"
#include "platform/services.h"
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
    EXPECT_EQ(DosError::None, svc_create(name("NEW.EXE").c_str(), 0, handle));  // as after an Ignore
    ASSERT_TRUE(svc_critical_take(record));
    EXPECT_EQ(kWriteProtected, record.device_code);
    EXPECT_EQ(1, record.has_extended);
    EXPECT_EQ(DosError::WriteProtected, record.extended);
    EXPECT_FALSE(svc_critical_take(record));  // taken once
    EXPECT_EQ(DosError::None, svc_open(name("QBASIC.EXE").c_str(), 2, handle));
    EXPECT_TRUE(svc_critical_take(record));

    // Without the library's handler the service fails instead, as MS-DOS
    // fails it after a Fail answer: with the function's own code, and "fail
    // on INT 24h" (53h) only as the extended error.
    svc_set_int24(before);
    const struct {
        const char* what;
        const char* file;
        DosError (*call)(const std::string& name);
        uint16_t code;
    } failed[] = {
        {"create", "NEW.EXE",
         [](const std::string& n) {
             uint16_t h = 0;
             return svc_create(n.c_str(), 0, h);
         },
         0x05},
        {"open for writing", "QBASIC.EXE",
         [](const std::string& n) {
             uint16_t h = 0;
             return svc_open(n.c_str(), 2, h);
         },
         0x03},
        {"delete", "QBASIC.EXE", [](const std::string& n) { return svc_delete(n.c_str()); }, 0x02},
    };
    for (const auto& f : failed) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(f.code, code_of(f.call(name(f.file))));
        EXPECT_EQ(DosError::FailOnInt24, svc_extended_error());
        EXPECT_FALSE(svc_critical_take(record));
    }

    // The platform's own delete and rename report the device error code,
    // beside the code that alone would say the file is missing.
    // They take DOS names (64 bytes at most): plain names in the disk's folder.
    ScopedChdir on_disk(disk);
    TestString from("QBASIC.EXE"), to("QBASIC.BAK");
    const OpOutcome deleted = plat_delete(from), renamed = plat_rename(from, to);
    EXPECT_EQ(kWriteProtected, deleted.device_code);
    EXPECT_EQ(DosError::FileNotFound, deleted.code);
    EXPECT_EQ(kWriteProtected, renamed.device_code);
    EXPECT_EQ(DosError::PathNotFound, renamed.code);
    struct stat st;
    EXPECT_EQ(0, stat(name("QBASIC.EXE").c_str(), &st));
}

TEST_F(MountedDisk, FullDiskGivesShortWrites) {
    uint16_t handle = 0;
    ASSERT_EQ(DosError::None, svc_create(name("BIG").c_str(), 0, handle));
    std::string chunk(2048, 'x');
    uint16_t done = 0;
    long total = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(DosError::None, svc_write(handle, chunk.data(), 2048, done));  // never an error
        total += done;
        if (done < 2048) break;
    }
    EXPECT_LT(done, 2048);
    EXPECT_LE(total, 64 * 1024);
    EXPECT_EQ(DosError::None, svc_close(handle));
}

}  // namespace
