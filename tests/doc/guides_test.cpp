// The user's guides carry what the program itself holds: every line that
// ends a run, as the program prints it (core/messages.h), in README.md, the
// man page as man shows it and the DOS guide BRENNICK.TXT; the banner, line
// for line, in the man page and BRENNICK.TXT; and the places of the report
// (patch/untrapped.h), each guide's table of places the program's own list.
// A new ending or place without its documentation fails here. A guide wraps
// long lines, so runs of spaces and line ends count as one space on both
// sides.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/messages.h"
#include "patch/untrapped.h"
#include "tests/doc/guide_text.h"
#include "tests/support/printed.h"

namespace {

struct Guide {
    const char* name;
    std::string text;
};

// The banner's lines up to its prompt, without the two empty lines after it.
const size_t kBannerShown = std::size(lines::kBanner) - 2;

TEST(Guides, CarryEveryLineThatEndsARun) {
    if (!guide::man_renderer_installed()) GTEST_SKIP() << "groff is not installed";
    const Guide guides[] = {
        {"README.md", guide::source_file("README.md")},
        {"doc/brennick.1", guide::rendered_man_page()},
        {"doc/BRENNICK.TXT", guide::source_file("doc/BRENNICK.TXT")},
    };
    for (const Guide& g : guides) {
        for (const char* line : lines::kEndLines)
            EXPECT_TRUE(guide::says(g.text, line)) << g.name << " does not say: " << line;
    }
}

// The banner as a guide shows it: its lines one under the other, each with
// the same indentation, from the title down to the prompt (the two empty
// lines after it are told in words). Empty where the guide has no banner.
std::vector<std::string> banner_in(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        lines.push_back(line);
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
    if (!guide::man_renderer_installed()) GTEST_SKIP() << "groff is not installed";
    const std::vector<std::string> banner(std::begin(lines::kBanner), std::begin(lines::kBanner) + kBannerShown);
    const Guide guides[] = {
        {"doc/brennick.1", guide::rendered_man_page()},
        {"doc/BRENNICK.TXT", guide::source_file("doc/BRENNICK.TXT")},
    };
    for (const Guide& g : guides) EXPECT_EQ(banner_in(g.text), banner) << g.name;
}

// The places a guide's table lists, in its order: the SSSS:OOOO that starts
// each of its rows, as pattern finds it (its first group).
std::vector<std::string> places_in(const std::string& text, const std::string& pattern) {
    std::vector<std::string> places;
    const std::regex row(pattern, std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        places.push_back((*it)[1]);
    return places;
}

TEST(Guides, ListEveryPlaceOfTheReport) {
    std::vector<std::string> program;
    for (const ErrorPlace& place : kPlaces) program.push_back(place_text(place));
    const struct {
        const char* name;
        std::string places_row;  // how a row of its table of places starts
    } guides[] = {
        {"README.md", R"(^\| ([0-9A-F]{4}:[0-9A-F]{4}) \|)"},            // | place | step | the folder afterwards |
        {"doc/brennick.1", R"(^\.TP\n\.B ([0-9A-F]{4}:[0-9A-F]{4})$)"},  // a tagged paragraph
        {"doc/BRENNICK.TXT", R"(^  ([0-9A-F]{4}:[0-9A-F]{4})  \S)"},     // the place, then its step
    };
    for (const auto& g : guides) {
        EXPECT_EQ(places_in(guide::source_file(g.name), g.places_row), program) << g.name;
    }
}

}  // namespace
