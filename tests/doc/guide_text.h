// The guides as their readers meet them, for the tests that hold what they
// say and run what they tell a reader to type: the sources' texts, the man
// page as man shows it, README.md's sections and the commands in them.
#pragma once

#include <string>
#include <vector>

namespace guide {

// A file of the sources, by its path there ("README.md", "doc/BRENNICK.TXT").
std::string source_file(const std::string& path);

// The man page as text: no bold or underline, no hyphenation, lines long
// enough that no sentence of interest is broken. Throws std::runtime_error
// when groff is missing or fails; a test without groff skips, after asking
// man_renderer_installed.
std::string rendered_man_page();
bool man_renderer_installed();

// Runs of blanks and line ends as one space, on both sides of a search, as
// a guide wraps its lines where it likes.
std::string folded(const std::string& text);
bool says(const std::string& text, const std::string& words);

// README.md's section under a heading ("## Undo"): its lines up to the next
// heading of that level or above; "" when there is none.
std::string markdown_section(const std::string& markdown, const std::string& heading);

// The lines of a Markdown text's code blocks (indented by four spaces or
// more, within a list item too), without the indent; and the same lines a
// block at a time (a block ends at a line of prose).
std::vector<std::string> code_lines(const std::string& markdown);
std::vector<std::vector<std::string>> code_blocks(const std::string& markdown);

// What a line shows typed at a DOS prompt: "C:\DOS> DEL QBASIC.EXE" gives
// "DEL QBASIC.EXE"; "" for a line without a prompt.
std::string dos_command(const std::string& line);

// README.md's section under a heading, or under a subheading of it
// ("## Install", "### FreeDOS"), and the code lines or blocks in it.
std::string readme_section(const std::string& heading, const std::string& subheading = "");
std::vector<std::string> readme_code(const std::string& heading, const std::string& subheading = "");
std::vector<std::vector<std::string>> readme_blocks(const std::string& heading, const std::string& subheading = "");

// Those of the code lines typed at a DOS prompt, as commands ("DEL
// QBASIC.EXE"), and the rest, the host's.
std::vector<std::string> dos_commands(const std::vector<std::string>& code);
std::vector<std::string> host_commands(const std::vector<std::string>& code);

// The top of the sources, where README.md's make commands run.
std::string source_dir();

}  // namespace guide
