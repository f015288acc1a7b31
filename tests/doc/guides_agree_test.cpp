// What the guides tell a user about one thing, told the same way in each:
// where BRENNICK.COM goes, the undo, FreeDOS's folders. And BRENNICK.TXT as
// an 80-column DOS screen shows it: its first screenful says what a user
// needs first, and it says where a line of the program's wraps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "tests/doc/guide_text.h"
#include "tests/support/text_lines.h"

namespace {

// Where BRENNICK.COM goes: one sentence, the same in every guide.
const char kPlacement[] =
    "Copy BRENNICK.COM (BIN\\BRENNICK.COM in BRENNICK.ZIP) into the folder that holds QBASIC.EXE, or into a "
    "folder on the PATH, and run BRENNICK in the folder that holds QBASIC.EXE.";

// The lines a DOS screen shows at once, the prompt's row aside.
const size_t kScreenRows = 24;
const size_t kScreenColumns = 80;

struct Guide {
    std::string name;
    std::string text;
};

const std::string kDosGuide = guide::source_file("doc/BRENNICK.TXT");
const std::string kPackageGuide = guide::source_file("doc/README.package");

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(GuidesAgree, OnePlacementOfBrennickCom) {
    if (!guide::man_renderer_installed()) GTEST_SKIP() << "groff is not installed";
    const std::string man = guide::rendered_man_page();
    const std::vector<Guide> guides = {
        {"README.md", guide::source_file("README.md")},
        {"doc/brennick.1", man},
        {"doc/BRENNICK.TXT", kDosGuide},
        {"doc/README.package", kPackageGuide},
    };
    for (const Guide& g : guides)
        EXPECT_TRUE(guide::says(g.text, kPlacement)) << g.name << " does not say: " << kPlacement;
}

TEST(GuidesAgree, OneUndo) {
    if (!guide::man_renderer_installed()) GTEST_SKIP() << "groff is not installed";
    const std::string man = guide::rendered_man_page();
    const std::vector<std::string> undo = guide::readme_code("## Undo");
    const std::vector<std::string> host = guide::host_commands(undo);
    const std::vector<std::string> dos = guide::dos_commands(undo);
    ASSERT_FALSE(host.empty());
    ASSERT_FALSE(dos.empty());
    // The host's undo where the host program's user reads.
    for (const Guide& g : {Guide{"doc/brennick.1", man}, Guide{"doc/README.package", kPackageGuide}}) {
        EXPECT_TRUE(guide::says(g.text, joined(host))) << g.name << " does not say README.md's undo:\n" << joined(host);
    }
    // DOS's in the DOS guide, prompt and all.
    std::vector<std::string> dos_lines;
    for (const std::string& line : undo) {
        if (!guide::dos_command(line).empty()) dos_lines.push_back(line);
    }
    EXPECT_TRUE(guide::says(kDosGuide, joined(dos_lines))) << "BRENNICK.TXT does not say README.md's undo:\n"
                                                           << joined(dos_lines);
}

// Each of README.md's blocks of FreeDOS lines, the same lines together in
// BRENNICK.TXT.
TEST(GuidesAgree, FreeDosFoldersAsInTheReadme) {
    for (const char* heading : {"## Install", "## Remove"}) {
        SCOPED_TRACE(heading);
        const std::vector<std::vector<std::string>> blocks = guide::readme_blocks(heading, "### FreeDOS");
        ASSERT_FALSE(blocks.empty()) << "README.md's section has no FreeDOS lines";
        for (const std::vector<std::string>& block : blocks)
            EXPECT_TRUE(guide::says(kDosGuide, joined(block))) << "BRENNICK.TXT does not say:\n" << joined(block);
    }
}

TEST(DosGuide, FirstScreenfulSaysWhatItDoesHowToRunAndUndo) {
    const std::vector<std::string> lines = lines_of(kDosGuide);
    std::string first_screen;
    for (size_t row = 0; row < kScreenRows && row < lines.size(); ++row) first_screen += lines[row] + "\n";
    std::vector<std::string> needed = {"QBASIC.BAK", kPlacement, "C:\\DOS> BRENNICK", "ENTER"};
    for (const std::string& line : guide::readme_code("## Undo")) {
        if (!guide::dos_command(line).empty()) needed.push_back(line);
    }
    for (const std::string& words : needed) {
        EXPECT_TRUE(guide::says(first_screen, words))
            << "BRENNICK.TXT's first " << kScreenRows << " lines do not say: " << words << "\n"
            << first_screen;
    }
}

// A line of 80 characters or more is two rows on the DOS screen: the guide
// says where it breaks, never that it is one line.
TEST(DosGuide, SaysWhereALongLineWraps) {
    for (const char* line : lines::kEndLines) {
        const std::string text = line;
        if (text.size() < kScreenColumns) continue;
        const std::string first_row = text.substr(0, kScreenColumns);
        const std::string last_word = first_row.substr(first_row.rfind(' ') + 1);
        const std::string words = "wraps it after \"" + last_word + "\"";
        EXPECT_TRUE(guide::says(kDosGuide, words)) << "BRENNICK.TXT does not say, of " << text << ": " << words;
    }
}

}  // namespace
