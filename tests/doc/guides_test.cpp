// The user's guides carry what the program itself holds: every line that
// ends a run, as the program prints it (core/messages.h), in README.md, the
// man page as man shows it and the DOS guide BRENNICK.TXT; the banner, line
// for line, in the man page and BRENNICK.TXT; and the places of the report
// (patch/untrapped.h), each guide's table of places the program's own list.
// A line cut short in a guide ("Could not locate ...") is still the start of
// one of the program's. A new ending or place without its documentation, or
// a reworded line that a guide still names the old way, fails here. A guide
// wraps long lines, so runs of spaces and line ends count as one space on
// both sides.
#include <ctype.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "patch/untrapped.h"
#include "tests/doc/guide_text.h"
#include "tests/support/printed.h"
#include "tests/support/text_lines.h"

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
        {"README.md's table of lines", guide::readme_section("## What it prints")},
        {"doc/brennick.1", guide::rendered_man_page()},
        {"doc/BRENNICK.TXT", guide::source_file("doc/BRENNICK.TXT")},
    };
    for (const Guide& g : guides) {
        for (const char* line : lines::kEndLines)
            EXPECT_TRUE(guide::says(g.text, line)) << g.name << " does not say: " << line;
    }
}

// The program's lines, every one a guide may name.
std::vector<std::string> program_lines() {
    std::vector<std::string> all(std::begin(lines::kEndLines), std::end(lines::kEndLines));
    for (const char* line : {lines::kCopying, lines::kWaiting, lines::kFinalPrompt, lines::kReportPrompt})
        all.emplace_back(line);
    for (const char* line : lines::kBanner) all.emplace_back(line);
    return all;
}

// The man page's source as its reader sees the characters: its escapes for
// quotes, hyphens and backslashes taken for what they print.
std::string man_source_as_printed() {
    std::string text = guide::source_file("doc/brennick.1");
    const std::pair<std::string, std::string> escapes[] = {
        {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\-", "-"}, {"\\&", ""}, {"\\e", "\\"}};
    for (const auto& [escape, printed] : escapes) {
        for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at + printed.size()))
            text.replace(at, escape.size(), printed);
    }
    return text;
}

// The lines a guide names cut short: the words in double quotes before a
// space and "...", as in "Could not locate ..." (a line of the program ends
// its own "..." without a space).
std::vector<std::string> shortened_mentions(const std::string& text) {
    const std::string flat = guide::folded(text);
    std::vector<std::string> mentions;
    const std::string cut = " ...\"";
    for (size_t end = flat.find(cut); end != std::string::npos; end = flat.find(cut, end + cut.size())) {
        const size_t open = flat.rfind('"', end);
        if (open != std::string::npos) mentions.push_back(flat.substr(open + 1, end - open - 1));
    }
    return mentions;
}

TEST(Guides, CutALineShortOnlyWhereItStartsAsTheProgramPrintsIt) {
    const Guide guides[] = {
        {"README.md", guide::source_file("README.md")},
        {"doc/HOW-IT-WORKS.md", guide::source_file("doc/HOW-IT-WORKS.md")},
        {"doc/brennick.1", man_source_as_printed()},
        {"doc/BRENNICK.TXT", guide::source_file("doc/BRENNICK.TXT")},
        {"doc/README.package", guide::source_file("doc/README.package")},
    };
    const std::vector<std::string> program = program_lines();
    size_t mentions = 0;
    for (const Guide& g : guides) {
        for (const std::string& words : shortened_mentions(g.text)) {
            ++mentions;
            bool starts_a_line = false;
            for (const std::string& line : program) starts_a_line |= line.rfind(words, 0) == 0;
            EXPECT_TRUE(starts_a_line) << g.name << " names \"" << words
                                       << " ...\", which starts no line of the program";
        }
    }
    EXPECT_GT(mentions, 0u) << "no guide names a line cut short: the search finds none";
}

// The banner as a guide shows it: its lines one under the other, each with
// the same indentation, from the title down to the prompt (the two empty
// lines after it are told in words). Empty where the guide has no banner.
std::vector<std::string> banner_in(const std::string& text) {
    std::vector<std::string> lines = lines_of(text);
    for (std::string& line : lines) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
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

// Whether text is a place as the report writes it: SSSS:OOOO, in capitals.
bool is_place(const std::string& text) {
    if (text.size() != 9 || text[4] != ':') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 4 && !isdigit(static_cast<unsigned char>(text[i])) && (text[i] < 'A' || text[i] > 'F')) return false;
    }
    return true;
}

// How a row of a guide's table of places reads: after a line that is
// previous_line (when it is not empty), a line that starts with before, the
// place, and after it what starts with after (or the line's end, when after
// is empty).
struct PlacesTable {
    const char* guide;
    std::string previous_line, before, after;
};

// The places the table lists, in its order.
std::vector<std::string> places_in(const std::string& text, const PlacesTable& table) {
    std::vector<std::string> places;
    std::string previous;
    for (const std::string& line : lines_of(text)) {
        const bool follows = table.previous_line.empty() || previous == table.previous_line;
        previous = line;
        if (!follows) continue;
        if (line.compare(0, table.before.size(), table.before) != 0) continue;
        const std::string place = line.substr(table.before.size(), 9);
        const std::string rest = line.size() > table.before.size() + 9 ? line.substr(table.before.size() + 9) : "";
        const bool ends_right =
            table.after.empty() ? rest.empty() : rest.compare(0, table.after.size(), table.after) == 0;
        if (is_place(place) && ends_right) places.push_back(place);
    }
    return places;
}

TEST(Guides, ListEveryPlaceOfTheReport) {
    std::vector<std::string> program;
    for (const ErrorPlace& place : kPlaces) program.push_back(place_text(place));
    const PlacesTable tables[] = {
        {"README.md", "", "| ", " | "},        // | place | step | the folder afterwards |
        {"doc/brennick.1", ".TP", ".B ", ""},  // a tagged paragraph
        {"doc/BRENNICK.TXT", "", "  ", "  "},  // the place, then its step
    };
    for (const PlacesTable& table : tables) {
        EXPECT_EQ(places_in(guide::source_file(table.guide), table), program) << table.guide;
    }
}

// The pages link to one another and to files of the sources: every link
// that is no web address names a file that is there.
TEST(Guides, LinkOnlyToFilesThatExist) {
    for (const std::string page : {"README.md", "DEVELOPING.md", "doc/HOW-IT-WORKS.md"}) {
        const std::string text = guide::source_file(page);
        const std::string folder = page.find('/') == std::string::npos ? "" : page.substr(0, page.rfind('/') + 1);
        for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
            const size_t end = text.find(')', at);
            ASSERT_NE(end, std::string::npos) << page << ": a link without its end";
            const std::string target = text.substr(at + 2, end - at - 2);
            if (target.rfind("http", 0) == 0 || target.rfind('#', 0) == 0) continue;
            const std::string file = target.substr(0, target.find('#'));
            EXPECT_EQ(access((guide::source_dir() + "/" + folder + file).c_str(), F_OK), 0)
                << page << " links to " << target << ", which is not there";
        }
    }
}

}  // namespace
