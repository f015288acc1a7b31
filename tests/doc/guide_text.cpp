/*
 * Reads the project's documents and reduces them to what a test can compare: text with its white
 * space folded, sections, code blocks and commands. The README functions run as a chain: the file
 * is read, cut to a section and perhaps a subsection, then split into indented blocks or one flat
 * list of lines. That list is sorted into DOS and host commands by whether a line opens with a DOS
 * prompt. No state is kept, so the README is read afresh on each call.
 */
#include "tests/doc/guide_text.h"

#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/text_lines.h"

namespace guide {

std::string source_file(const std::string& path) {
    return read_file(std::string(BRENNICK_SOURCE_DIR) + "/" + path);
}

std::string rendered_man_page() {
    // No hyphenation and very long lines keep words whole, and the options after -P keep the
    // terminal driver from adding escapes and overstrikes for bold and underline.
    const RunResult man = run_tool("groff", {"-man", "-Tascii", "-P-cbou", "-rHY=0", "-rLL=300n",
                                             std::string(BRENNICK_SOURCE_DIR) + "/doc/brennick.1"});
    if (man.exit_code != 0) throw std::runtime_error("groff failed: " + man.err);
    return man.out;
}

bool man_renderer_installed() {
    // The path itself is dropped: a runtime_error from the lookup is the answer no.
    try {
        (void)tool_path("groff");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::string folded(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!space) {
            // A run of white space becomes one space, at the start and end too: "a \n b" gives "a
            // b". A phrase is thus found across a line break.
            out += c;
        } else if (out.empty() || out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

bool says(const std::string& text, const std::string& words) {
    return folded(text).find(folded(words)) != std::string::npos;
}

namespace {

// The level of a heading line ("## Undo" is 2), 0 for any other line.
size_t heading_level(const std::string& line) {
    const size_t hashes = line.find_first_not_of('#');
    // The space after the hashes is required, so "#tag" gives 0, as does a line of hashes alone.
    // An indented shell comment also gives 0 and cannot end a section.
    return hashes != std::string::npos && hashes > 0 && line[hashes] == ' ' ? hashes : 0;
}

}  // namespace

std::string markdown_section(const std::string& markdown, const std::string& heading) {
    const size_t level = heading_level(heading);
    std::string section;
    bool inside = false;
    for (const std::string& line : lines_of(markdown)) {
        // Only a heading of the same or a higher rank ends the section: under "## Remove", "###
        // Without root" stays inside and the next "##" stops it. The test comes before inside is
        // set, so the section's own heading does not end it.
        if (inside && heading_level(line) != 0 && heading_level(line) <= level) break;
        if (line == heading) inside = true;
        if (inside) section += line + "\n";
    }
    return section;
}

namespace {

// The code line a line of Markdown is (without its indent), or none.
bool as_code(const std::string& line, std::string& code) {
    const size_t indent = line.find_first_not_of(' ');
    // Four spaces or more make code. A blank line has no first character and is none.
    if (indent == std::string::npos || indent < 4) return false;
    code = line.substr(indent);
    return true;
}

}  // namespace

std::vector<std::string> code_lines(const std::string& markdown) {
    std::vector<std::string> code;
    for (const std::vector<std::string>& block : code_blocks(markdown))
        code.insert(code.end(), block.begin(), block.end());
    return code;
}

std::vector<std::vector<std::string>> code_blocks(const std::string& markdown) {
    std::vector<std::vector<std::string>> blocks;
    bool in_block = false;
    for (const std::string& line : lines_of(markdown)) {
        std::string code;
        if (as_code(line, code)) {
            // The first code line after prose opens a block, so back() has one to return.
            if (!in_block) blocks.emplace_back();
            blocks.back().push_back(code);
            in_block = true;
        } else if (line.find_first_not_of(' ') != std::string::npos) {
            in_block = false;  // prose; an empty line goes on with the block
        }
    }
    return blocks;
}

std::string dos_command(const std::string& line) {
    // A drive letter, a colon, a path from the root, then "> ".
    if (line.size() < 5 || line[0] < 'A' || line[0] > 'Z' || line[1] != ':' || line[2] != '\\') return "";
    const size_t prompt_end = line.find("> ");
    // The first space or ">" must be the prompt's own: "C:\DOS> dir" gives "dir", while a space
    // earlier in the line gives an empty result.
    if (prompt_end == std::string::npos || line.find_first_of(" >") != prompt_end) return "";
    return line.substr(prompt_end + 2);
}

std::string readme_section(const std::string& heading, const std::string& subheading) {
    const std::string section = markdown_section(source_file("README.md"), heading);
    // The subheading is sought within the section alone, since the same one may stand under
    // several headings.
    return subheading.empty() ? section : markdown_section(section, subheading);
}

std::vector<std::string> readme_code(const std::string& heading, const std::string& subheading) {
    return code_lines(readme_section(heading, subheading));
}

std::vector<std::vector<std::string>> readme_blocks(const std::string& heading, const std::string& subheading) {
    return code_blocks(readme_section(heading, subheading));
}

std::vector<std::string> dos_commands(const std::vector<std::string>& code) {
    std::vector<std::string> commands;
    for (const std::string& line : code) {
        if (!dos_command(line).empty()) commands.push_back(dos_command(line));
    }
    return commands;
}

std::vector<std::string> host_commands(const std::vector<std::string>& code) {
    std::vector<std::string> commands;
    for (const std::string& line : code) {
        // The complement of dos_commands, so each code line lands in exactly one of the two lists.
        if (dos_command(line).empty()) commands.push_back(line);
    }
    return commands;
}

std::string source_dir() {
    return BRENNICK_SOURCE_DIR;
}

}  // namespace guide
