// The user's guides carry every line that ends a run, as the program prints
// it (core/messages.h): README.md, the man page as man shows it, and the
// DOS guide BRENNICK.TXT. A new ending without its documentation fails here.
// A guide wraps long lines, so runs of spaces and line ends count as one
// space on both sides.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/messages.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSource = BRENNICK_SOURCE_DIR;

std::string folded(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!space) {
            out += c;
        } else if (out.empty() || out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

// The man page as text: no bold or underline, no hyphenation, lines long
// enough that none of the program's is broken.
RunResult rendered_man_page() {
    return run_tool("groff", {"-man", "-Tascii", "-P-cbou", "-rHY=0", "-rLL=300n", kSource + "/doc/brennick.1"});
}

TEST(Guides, CarryEveryLineThatEndsARun) {
    RunResult man;
    try {
        man = rendered_man_page();
    } catch (const std::runtime_error& missing) {
        GTEST_SKIP() << missing.what();
    }
    ASSERT_EQ(man.exit_code, 0) << man.err;
    const struct {
        const char* name;
        std::string text;
    } guides[] = {
        {"README.md", read_file(kSource + "/README.md")},
        {"doc/brennick.1", man.out},
        {"doc/BRENNICK.TXT", read_file(kSource + "/doc/BRENNICK.TXT")},
    };
    for (const auto& guide : guides) {
        const std::string text = folded(guide.text);
        for (const char* line : lines::kEndLines) {
            EXPECT_NE(text.find(folded(line)), std::string::npos) << guide.name << " does not say: " << line;
        }
    }
}

}  // namespace
