// The Windows platform's own delete and rename on real files under wine: a
// rename never replaces what is there, whatever the case of its name, and a
// delete takes DOS's view of what it may take (no read-only file, no hidden
// or system file, no folder); each refusal's outcome in DOS terms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program.h"
#include "tests/support/test_string.h"
#include "tests/windows/support.h"

namespace {

OpOutcome rename_file(const char* from, const char* to) {
    TestString old_name(from), new_name(to);
    return plat_rename(old_name, new_name);
}
OpOutcome delete_file(const char* name) {
    TestString dos_name(name);
    return plat_delete(dos_name);
}

TEST(WindowsFileOps, RenameNeverReplaces) {
    const struct {
        const char* what;
        const char* existing;  // made before the rename, beside QBASIC.EXE
        bool existing_is_folder;
        DWORD attributes;
        const char* to;
        uint16_t code;
    } cases[] = {
        {"the new name exists", "QBASIC.BAK", false, 0, "QBASIC.BAK", 5},
        {"it exists in small letters", "qbasic.bak", false, 0, "QBASIC.BAK", 5},
        {"it is read-only", "QBASIC.BAK", false, FILE_ATTRIBUTE_READONLY, "QBASIC.BAK", 5},
        {"a folder has the new name", "QBASIC.BAK", true, 0, "QBASIC.BAK", 5},
        {"a folder on the way is missing", nullptr, false, 0, "NODIR\\QBASIC.BAK", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScopedChdir in(dir.path());
        dir.write("QBASIC.EXE", "program");
        if (c.existing != nullptr) {
            if (c.existing_is_folder) {
                ASSERT_TRUE(CreateDirectoryW(wide(dir.file(c.existing)).c_str(), nullptr));
            } else {
                dir.write(c.existing, "backup");
                if (c.attributes != 0) set_attributes(dir.file(c.existing), c.attributes);
            }
        }
        const OpOutcome outcome = rename_file("QBASIC.EXE", c.to);
        EXPECT_EQ(code_of(outcome.code), c.code);
        EXPECT_EQ(outcome.device_code, -1);
        EXPECT_EQ(dir.read("QBASIC.EXE"), "program");
        if (c.existing != nullptr && !c.existing_is_folder) {
            EXPECT_EQ(dir.read(c.existing), "backup");
        }
    }
}

TEST(WindowsFileOps, RenameMovesTheFileItFound) {
    TempDir dir;
    ScopedChdir in(dir.path());
    dir.write("QBASIC.EXE", "program");
    set_attributes(dir.file("QBASIC.EXE"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const std::string id = file_id(dir.file("QBASIC.EXE"));
    const OpOutcome outcome = rename_file("qbasic.exe", "QBASIC.BAK");  // DOS renames protected files too
    EXPECT_EQ(outcome.code, DosError::None);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"QBASIC.BAK"}));
    EXPECT_EQ(file_id(dir.file("QBASIC.BAK")), id);
    EXPECT_EQ(code_of(rename_file("MISSING.EXE", "OTHER.EXE").code), 2u);
}

TEST(WindowsFileOps, DeleteTakesWhatDosTakes) {
    const struct {
        const char* what;
        bool folder;
        DWORD attributes;
        uint16_t code;
        bool gone;
    } cases[] = {
        {"an ordinary file", false, 0, 0, true},
        {"a read-only file", false, FILE_ATTRIBUTE_READONLY, 5, false},
        {"a hidden file: DOS finds none", false, FILE_ATTRIBUTE_HIDDEN, 2, false},
        {"a system file: DOS finds none", false, FILE_ATTRIBUTE_SYSTEM, 2, false},
        {"a folder", true, 0, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScopedChdir in(dir.path());
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(wide(dir.file("NAME.DAT")).c_str(), nullptr));
        } else {
            dir.write("NAME.DAT", "x");
            if (c.attributes != 0) set_attributes(dir.file("NAME.DAT"), c.attributes);
        }
        const OpOutcome outcome = delete_file("name.dat");
        // The put-off delete of a file the run did not make says None at
        // once; the file goes with the next step, here the end of the wait.
        plat_unlock_folder();
        EXPECT_EQ(code_of(outcome.code), c.code);
        EXPECT_EQ(dir.exists("NAME.DAT"), !c.gone);
    }
    TempDir dir;
    ScopedChdir in(dir.path());
    EXPECT_EQ(code_of(delete_file("MISSING.DAT").code), 2u);
}

}  // namespace
