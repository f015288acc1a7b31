// The platform's own delete and rename on real files: a rename never
// replaces what is there, whatever the case of its name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

namespace {

// Both names go in as given, relative and with DOS backslashes, so they resolve against the
// current folder: a caller must already be inside its temporary folder.
OpOutcome rename_file(const char* from, const char* to) {
    return plat_rename(TestString(from), TestString(to));
}
OpOutcome delete_file(const char* name) {
    return plat_delete(TestString(name));
}

class PosixFileOps : public ::testing::Test {
protected:
    // The order of these two members matters: here is built from dir.path(), so dir must exist
    // first, and here is destroyed before the folder it points into.
    TempDir dir;
    ScopedChdir here{dir.path()};
};

TEST_F(PosixFileOps, RenameNeverReplaces) {
    struct Case {
        const char* what;
        const char* existing;  // made before the rename, beside QBASIC.EXE
        bool existing_is_folder;
        const char* to;
        uint16_t code;
    } cases[] = {
        {"the new name exists", "QBASIC.BAK", false, "QBASIC.BAK", 5},
        {"it exists in small letters", "qbasic.bak", false, "QBASIC.BAK", 5},
        {"a folder has the new name", "QBASIC.BAK", true, "QBASIC.BAK", 5},
        {"a folder on the way is missing", nullptr, false, "NODIR\\QBASIC.BAK", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works in a fresh folder of its own, because a refused rename leaves its files
        // behind and they would collide with the next case.
        TempDir scenario;
        ScopedChdir in(scenario.path());
        scenario.write("QBASIC.EXE", "program");
        if (c.existing != nullptr) {
            if (c.existing_is_folder) {
                mkdir(scenario.file(c.existing).c_str(), 0755);
            } else {
                scenario.write(c.existing, "backup");
            }
        }
        OpOutcome outcome = rename_file("QBASIC.EXE", c.to);
        // Code 5 is access denied, for a file or a folder under the new name alike; 3 is path not
        // found, when NODIR is missing.
        EXPECT_EQ(c.code, code_of(outcome.code));
        // A refusal is no device error, so the device code stays -1, just as it does after a
        // successful rename.
        EXPECT_EQ(-1, outcome.device_code);
        EXPECT_EQ("program", scenario.read("QBASIC.EXE"));
        if (c.existing != nullptr && !c.existing_is_folder) {
            EXPECT_EQ("backup", scenario.read(c.existing));
        }
    }
}

// The new name follows the spelling of the renamed entry.
TEST_F(PosixFileOps, RenameFindsTheSourceWithoutRegardToCase) {
    dir.write("qbasic.exe", "program");
    OpOutcome outcome = rename_file("QBASIC.EXE", "QBASIC.BAK");
    EXPECT_EQ(DosError::None, outcome.code);
    EXPECT_EQ(-1, outcome.device_code);
    // The list holds one name, so the old entry is gone as well; capitals were asked for, yet
    // small letters result because the source was qbasic.exe.
    EXPECT_EQ(std::vector<std::string>{"qbasic.bak"}, dir.names());
    EXPECT_EQ("program", dir.read("qbasic.bak"));
}

TEST_F(PosixFileOps, RenameOfWhatIsNotAFile) {
    mkdir(dir.file("FOLDER").c_str(), 0755);
    // The link itself exists but leads nowhere, and a rename of it must report 2, file not found,
    // as for MISSING.
    ASSERT_EQ(0, symlink("nowhere", dir.file("DANGLING").c_str()));
    struct Case {
        const char* from;
        uint16_t code;
    } cases[] = {{"MISSING", 2}, {"DANGLING", 2}, {"FOLDER", 5}, {"NODIR\\X", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(c.code, code_of(rename_file(c.from, "NEW").code));
    }
    // The cases share one folder and one new name, so a single check after the loop shows that
    // none of them was renamed.
    EXPECT_FALSE(dir.exists("NEW"));
}

TEST_F(PosixFileOps, DeleteOnlyRemovesWritableFiles) {
    dir.write("FILE", "x");
    dir.write("READONLY", "x");
    // POSIX lets the folder's permissions, not the file's, decide whether an entry can be
    // unlinked, so the refusal expected for this file has to come from the platform layer.
    chmod(dir.file("READONLY").c_str(), 0444);
    mkdir(dir.file("FOLDER").c_str(), 0755);
    struct Case {
        const char* name;
        uint16_t code;
        bool remains;
    } cases[] = {{"file", 0, false},
                 {"READONLY", 5, true},
                 {"FOLDER", 5, true},
                 {"MISSING", 2, false},
                 {"NODIR\\FILE", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpOutcome outcome = delete_file(c.name);
        EXPECT_EQ(c.code, code_of(outcome.code));
        EXPECT_EQ(-1, outcome.device_code);
        EXPECT_EQ(c.remains, dir.exists(c.name));
    }
    // FILE was deleted under the name file, so the full listing is what shows that the entry in
    // capitals went and the two refused ones stayed.
    EXPECT_EQ((std::vector<std::string>{"FOLDER", "READONLY"}), dir.names());
}

}  // namespace
