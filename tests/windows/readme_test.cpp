// README.md's Windows section followed as a user would, under wine: a patch
// by brennick.exe, then the section's own undo lines, read from it and
// typed into cmd.exe in the folder, give back the original, whatever
// attributes the original had.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sample.h"
#include "tests/windows/support.h"

namespace {

const std::string kProgram = beside_tests(BRENNICK_EXE);

using Lines = std::vector<std::string>;

const DWORD kProtection = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The section "## Windows", to the next section.
Lines windows_section() {
    std::istringstream readme(read_file(BRENNICK_README));
    Lines section;
    bool inside = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0) {
            if (inside) break;
            inside = line == "## Windows";
            continue;
        }
        if (inside) section.push_back(line);
    }
    return section;
}

// The indented block that follows the paragraph that starts with opening.
Lines block_after(const Lines& section, const std::string& opening) {
    Lines block;
    size_t at = 0;
    while (at < section.size() && section[at].rfind(opening, 0) != 0) ++at;
    while (at < section.size() && section[at].rfind("    ", 0) != 0) ++at;
    for (; at < section.size() && section[at].rfind("    ", 0) == 0; ++at) block.push_back(section[at].substr(4));
    return block;
}

// The command quoted in the section's text that starts with start.
std::string quoted_command(const Lines& section, const std::string& start) {
    std::string text;
    for (const std::string& line : section) text += line + " ";
    const size_t from = text.find("`" + start);
    if (from == std::string::npos) return "";
    return text.substr(from + 1, text.find('`', from + 1) - from - 1);
}

// Lines typed into cmd.exe in a folder, as a user types them there.
RunResult in_cmd(const std::string& dir, const Lines& lines) {
    std::string typed;
    for (const std::string& line : lines) typed += line + "\r\n";
    typed += "exit\r\n";
    return run_program("C:\\windows\\system32\\cmd.exe", dir, typed);
}

TEST(Readme, UndoGivesBackTheOriginal) {
    const Lines section = windows_section();
    const Lines undo = block_after(section, "Undo");
    ASSERT_FALSE(undo.empty()) << "no undo block after the paragraph that starts with Undo";
    const std::string unprotect = quoted_command(section, "attrib ");
    ASSERT_EQ(unprotect, "attrib -r -h -s QBASIC.EXE");

    const std::string original = sample_program(9000, {{4000, "*.TXT"}});
    const struct {
        const char* what;
        DWORD attributes;
    } cases[] = {
        {"a plain original", FILE_ATTRIBUTE_ARCHIVE},
        {"a read-only original", FILE_ATTRIBUTE_READONLY},
        {"a read-only, hidden, system original", kProtection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("QBASIC.EXE", original);
        set_attributes(dir.file("QBASIC.EXE"), c.attributes);
        ASSERT_EQ(run_program(kProgram, dir.path(), "\r\r").exit_code, 0u);
        ASSERT_TRUE(dir.read("QBASIC.BAK") == original) << "patched, the original kept";
        ASSERT_FALSE(dir.read("QBASIC.EXE") == original);

        // What the section's attrib line does, done here: wine's attrib
        // takes only the last of several attributes it is given.
        if (c.attributes & kProtection) set_attributes(dir.file("QBASIC.EXE"), FILE_ATTRIBUTE_ARCHIVE);
        const RunResult r = in_cmd(dir.path(), undo);
        EXPECT_EQ(dir.names(), (Lines{"QBASIC.EXE"})) << r.out << r.err;
        EXPECT_TRUE(dir.read("QBASIC.EXE") == original) << "the original, byte for byte";
        EXPECT_EQ(attributes_of(dir.file("QBASIC.EXE")) & kProtection, c.attributes & kProtection)
            << "with its own attributes";
    }
}

}  // namespace
