// BRENNICK.ZIP as a DOS user gets it: unpacked into the folder that holds
// QBASIC.EXE, its BIN\BRENNICK run from that folder, on the FreeDOS kernel.
#include <gtest/gtest.h>

#include <string>

#include "tests/dos/dosbox.h"
#include "tests/dos/freedos.h"
#include "tests/dos/host_tools.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kZipFiles[] = {"APPINFO/BRENNICK.LSM", "BIN/BRENNICK.COM", "DOC/BRENNICK/BRENNICK.TXT",
                                 "DOC/BRENNICK/LICENSE.TXT"};

TEST(PackageZipFreeDos, BinBrennickPatchesTheFolderItIsUnpackedIn) {
    SKIP_WITHOUT_FREEDOS();
    TempDir root;
    const RunResult unpacked = run_tool("unzip", {"-q", BRENNICK_ZIP, "-d", root.file("zip")});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    const RunResult sample = run_program(MAKE_SAMPLE, root.path(), "", {root.file("QBASIC.EXE")});
    ASSERT_EQ(sample.exit_code, 0) << sample.err;
    const std::string original = read_file(root.file("QBASIC.EXE"));
    const size_t text_at = original.find("*.TXT");
    ASSERT_NE(text_at, std::string::npos);

    // B:\DOS holds QBASIC.EXE and the ZIP's folders, as UNZIP leaves them.
    const std::string data = root.file("data.img");
    make_floppy(data);
    for (const char* folder : {"/DOS", "/DOS/APPINFO", "/DOS/BIN", "/DOS/DOC", "/DOS/DOC/BRENNICK"})
        floppy_mkdir(data, folder);
    for (const char* name : kZipFiles)
        floppy_put(data, std::string("/DOS/") + name, read_file(root.file("zip/") + name));
    floppy_put(data, "/DOS/QBASIC.EXE", original);

    FreedosBoot boot;
    boot.folder = root.path();
    boot.files = {{"KEYS", "\r"}};
    boot.batch = dos_lines({"B:", "CD \\DOS"}) + batch_run("BIN\\BRENNICK", "A:\\KEYS", "A:\\OUT.TXT", "A:\\RC.TXT", 1);
    boot.data_image = data;
    FreedosMachine machine(boot);
    machine.finish();

    const std::string out = machine.boot_file("OUT.TXT");
    EXPECT_NE(out.find("Patch complete...\r\n"), std::string::npos) << out;
    EXPECT_EQ(machine.boot_file("RC.TXT"), "0\r\n");
    std::string patched = original;
    patched.replace(text_at, 5, std::string("*.* \0", 5));
    EXPECT_EQ(floppy_get(data, "/DOS/QBASIC.EXE"), patched);
    EXPECT_EQ(floppy_get(data, "/DOS/QBASIC.BAK"), original);
    // The program itself is untouched in its folder.
    EXPECT_EQ(floppy_get(data, "/DOS/BIN/BRENNICK.COM"), read_file(root.file("zip/BIN/BRENNICK.COM")));
}

}  // namespace

// One ctest entry: skipped (77) when its test was, so that ctest says so.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (failed == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) return 77;
    return failed;
}
