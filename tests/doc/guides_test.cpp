// The user's guides carry every line that ends a run, as the program prints
// it (core/messages.h): README.md, the man page as man shows it, and the
// DOS guide BRENNICK.TXT. A new ending without its documentation fails here.
// A guide wraps long lines, so runs of spaces and line ends count as one
// space on both sides. The man page and BRENNICK.TXT show the banner too,
// line for line.
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/messages.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSource = BRENNICK_SOURCE_DIR;

// The banner's lines up to its prompt, without the two empty lines after it.
const size_t kBannerShown = std::size(lines::kBanner) - 2;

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

// The banner as a guide shows it: its lines one under the other, each with
// the same indentation, from the title down to the prompt (the two empty
// lines after it are told in words). Empty where the guide has no banner.
std::vector<std::string> banner_in(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    const std::string title = lines::kBanner[0];
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() < title.size()) continue;
        const size_t indent = line.size() - title.size();
        if (line.compare(indent, title.size(), title) != 0 || line.find_first_not_of(' ') < indent) continue;
        std::vector<std::string> shown;
        for (size_t j = i; j < lines.size() && shown.size() < kBannerShown; ++j)
            shown.push_back(lines[j].size() > indent ? lines[j].substr(indent) : "");
        return shown;
    }
    return {};
}

TEST(Guides, ShowTheBannerAsTheProgramPrintsIt) {
    RunResult man;
    try {
        man = rendered_man_page();
    } catch (const std::runtime_error& missing) {
        GTEST_SKIP() << missing.what();
    }
    ASSERT_EQ(man.exit_code, 0) << man.err;
    const std::vector<std::string> banner(std::begin(lines::kBanner), std::begin(lines::kBanner) + kBannerShown);
    const struct {
        const char* name;
        std::string text;
    } guides[] = {
        {"doc/brennick.1", man.out},
        {"doc/BRENNICK.TXT", read_file(kSource + "/doc/BRENNICK.TXT")},
    };
    for (const auto& guide : guides) EXPECT_EQ(banner_in(guide.text), banner) << guide.name;
}

}  // namespace
