// brennick.exe in folders that hold more than QBASIC.EXE alone, under wine:
// a leftover QBASIC.$$$ of each kind, a backup of an earlier run of each
// kind, an original with DOS's attributes (read-only, hidden, system), run
// again beside its protected backup, names in small letters, and a run
// whose standard input or output is one of its own files. One table; each
// row says what the folder holds before, what the run prints on standard
// output and on standard error, and what the folder holds after.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/windows/support.h"

namespace {

const std::string kProgram = beside_tests(BRENNICK_EXE);
const std::string kOriginal = sample_program(9000, {{4500, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 4500);
const std::string kFolder = "\x01";  // stands for a folder in the table

const DWORD kR = FILE_ATTRIBUTE_READONLY, kH = FILE_ATTRIBUTE_HIDDEN, kS = FILE_ATTRIBUTE_SYSTEM,
            kA = FILE_ATTRIBUTE_ARCHIVE;

// A file of the folder: its bytes (kFolder for a folder) and its DOS
// attributes (read-only, hidden, system and archive: the ones DOS carries).
// Wine shows every file with the archive bit, so the rows say where it is
// and compare the other three (ArchiveBit below).
struct Entry {
    std::string bytes{};
    DWORD attributes = 0;
};
using Folder = std::map<std::string, Entry>;

std::string out_ending(const std::string& ending) {
    return crlf(run_ending_with(ending));
}
std::string out_report(const std::string& message, ErrorPlace place) {
    return crlf(as_text(untrapped_lines(message, place)));
}
std::string reason(const std::string& name, DWORD err) {
    return "brennick: " + name + ": " + system_words(err) + "\r\n";
}

struct Row {
    std::string name{};
    Folder before{};
    std::string out{};
    std::string err{};
    Folder after{};
    // Run once more, with a fresh QBASIC.EXE given the attributes the
    // original had: what that run prints and leaves.
    bool again = false;
    std::string out_again{};
    Folder after_again{};
    Redirect redirect{};  // relative to the row's folder
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const std::string kDone = out_ending(lines::kComplete);

// A protected original, patched, then run again: the new QBASIC.EXE has its
// protections and the archive bit, as a file just written; the second run
// meets the protected backup, which a delete does not take.
Row protected_original(const std::string& name, DWORD attributes, const std::string& second_report) {
    Row row;
    row.name = name;
    row.before = {{"QBASIC.EXE", {kOriginal, attributes}}};
    row.out = kDone;
    row.after = {{"QBASIC.BAK", {kOriginal, attributes}}, {"QBASIC.EXE", {kPatched, attributes | kA}}};
    row.again = true;
    row.out_again = out_report(second_report, kPlaceDeleteStaleBackup);
    row.after_again = {{"QBASIC.BAK", {kOriginal, attributes}}, {"QBASIC.EXE", {kOriginal, attributes}}};
    return row;
}

std::vector<Row> rows() {
    const std::string in_the_way = out_ending(lines::kInTheWay);
    const Folder untouched = {{"QBASIC.EXE", {kOriginal, 0}}};
    const Folder patched = {{"QBASIC.BAK", {kOriginal, 0}}, {"QBASIC.EXE", {kPatched, kA}}};
    std::vector<Row> table = {
        // QBASIC.$$$ is the program's own name: a leftover file is replaced;
        // a protected one the run does not make writable (it changes no file
        // it did not make), so it is in the way, as a folder is.
        {.name = "LeftoverFile",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.$$$", {"leftover", 0}}},
         .out = kDone,
         .after = patched},
        {.name = "LeftoverReadOnly",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.$$$", {"leftover", kR}}},
         .out = in_the_way,
         .err = reason("QBASIC.$$$", ERROR_ACCESS_DENIED),
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.$$$", {"leftover", kR}}}},
        {.name = "LeftoverHidden",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.$$$", {"leftover", kH}}},
         .out = in_the_way,
         .err = reason("QBASIC.$$$", ERROR_ACCESS_DENIED),
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.$$$", {"leftover", kH}}}},
        {.name = "LeftoverFolder",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.$$$", {kFolder, 0}}},
         .out = in_the_way,
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.$$$", {kFolder, 0}}}},
        // A backup of an earlier run: a file is replaced as the new one
        // takes its name; a protected one stops the run with the report of
        // its delete, before anything else changed, as on DOS.
        {.name = "StaleBackup",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", 0}}},
         .out = kDone,
         .after = patched},
        {.name = "StaleBackupReadOnly",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", kR}}},
         .out = out_report("Path/File access error", kPlaceDeleteStaleBackup),
         .err = reason("QBASIC.BAK", ERROR_ACCESS_DENIED),
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", kR}}}},
        {.name = "StaleBackupHidden",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", kH}}},
         .out = out_report("File not found", kPlaceDeleteStaleBackup),
         .err = reason("QBASIC.BAK", ERROR_FILE_NOT_FOUND),
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", kH}}}},
        {.name = "StaleBackupSystem",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", kS}}},
         .out = out_report("File not found", kPlaceDeleteStaleBackup),
         .err = reason("QBASIC.BAK", ERROR_FILE_NOT_FOUND),
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", kS}}}},
        {.name = "BackupFolder",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {kFolder, 0}}},
         .out = out_report("File already exists", kPlaceRenameToBackup),
         .err = reason("QBASIC.BAK", ERROR_ALREADY_EXISTS),
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {kFolder, 0}}}},
        // Names keep their letters: the backup is spelled as the original.
        {.name = "SmallLetters",
         .before = {{"qbasic.exe", {kOriginal, 0}}},
         .out = kDone,
         .after = {{"qbasic.bak", {kOriginal, 0}}, {"qbasic.exe", {kPatched, kA}}}},
        {.name = "MixedLetters",
         .before = {{"Qbasic.Exe", {kOriginal, 0}}},
         .out = kDone,
         .after = {{"Qbasic.Bak", {kOriginal, 0}}, {"Qbasic.Exe", {kPatched, kA}}}},
        // A backup that is replaced keeps the name as it was spelled.
        {.name = "MixedLettersOverAStaleBackup",
         .before = {{"Qbasic.Exe", {kOriginal, 0}}, {"qbasic.BAK", {"stale", 0}}},
         .out = kDone,
         .after = {{"Qbasic.Exe", {kPatched, kA}}, {"qbasic.BAK", {kOriginal, 0}}}},
        // Standard output or input one of the program's own files: nothing
        // is done, said where the user sees it, never into the file.
        {.name = "OutputAppendedToTheBackup",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", 0}}},
         .err = lines::kOwnRedirection + std::string("\r\n"),
         .after = {{"QBASIC.EXE", {kOriginal, 0}}, {"QBASIC.BAK", {"stale", 0}}},
         .redirect = {"", "qbasic.bak"}},
        {.name = "InputFromTheProgram",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}},
         .out = lines::kOwnRedirection + std::string("\r\n"),
         .after = untouched,
         .redirect = {"QBASIC.EXE", ""}},
        {.name = "OutputIntoAnotherFile",
         .before = {{"QBASIC.EXE", {kOriginal, 0}}, {"LOG.TXT", {"", 0}}},
         .after = {{"QBASIC.BAK", {kOriginal, 0}}, {"QBASIC.EXE", {kPatched, kA}}, {"LOG.TXT", {kDone, kA}}},
         .redirect = {"", "LOG.TXT"}},
    };
    table.push_back(protected_original("ReadOnlyOriginal", kR, "Path/File access error"));
    table.push_back(protected_original("HiddenOriginal", kH, "File not found"));
    table.push_back(protected_original("SystemOriginal", kS, "File not found"));
    table.push_back(protected_original("ReadOnlyHiddenSystemOriginal", kR | kH | kS, "File not found"));
    return table;
}

void make(const TempDir& dir, const Folder& folder) {
    for (const auto& file : folder) {
        const std::string& name = file.first;
        const Entry& entry = file.second;
        if (entry.bytes == kFolder) {
            ASSERT_TRUE(CreateDirectoryW(wide(dir.file(name)).c_str(), nullptr));
        } else {
            dir.write(name, entry.bytes);
        }
        // Only what the row names: a file the tests write has its archive bit cleared.
        set_attributes(dir.file(name), entry.attributes != 0 ? entry.attributes : FILE_ATTRIBUTE_NORMAL);
    }
}

void expect_folder(const TempDir& dir, const Folder& expected) {
    std::vector<std::string> names;
    for (const auto& entry : expected) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.names(), names);
    for (const auto& file : expected) {
        const std::string& name = file.first;
        const Entry& entry = file.second;
        SCOPED_TRACE(name);
        const DWORD attributes = attributes_of(dir.file(name));
        if (entry.bytes == kFolder) {
            EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << "not a folder";
            continue;
        }
        EXPECT_EQ(dir.read(name) == entry.bytes, true) << "its bytes are not those expected";
        EXPECT_EQ(attributes & (kR | kH | kS), entry.attributes & ~kA);
    }
}

class Folders : public ::testing::TestWithParam<Row> {};

TEST_P(Folders, WhatTheRunLeaves) {
    const Row& row = GetParam();
    TempDir dir;
    make(dir, row.before);
    Redirect redirect;
    if (!row.redirect.input.empty()) redirect.input = dir.file(row.redirect.input);
    if (!row.redirect.output.empty()) redirect.output = dir.file(row.redirect.output);
    RunResult r = run_program(kProgram, dir.path(), "\r\r", Input::kFile, {}, redirect);
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    expect_folder(dir, row.after);
    if (!row.again) return;

    SCOPED_TRACE("run again with a fresh QBASIC.EXE");
    const DWORD attributes = row.before.at("QBASIC.EXE").attributes;
    set_attributes(dir.file("QBASIC.EXE"), FILE_ATTRIBUTE_NORMAL);
    dir.write("QBASIC.EXE", kOriginal);
    set_attributes(dir.file("QBASIC.EXE"), attributes);
    r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.out, row.out_again);
    expect_folder(dir, row.after_again);
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Windows, Folders, ::testing::ValuesIn(rows()), row_name);

// DOS sets the archive bit of a file it writes, and the new QBASIC.EXE has
// it beside the protections it carries (the rows above say where).
TEST(FoldersUnderWine, ArchiveBit) {
    TempDir dir;
    dir.write("plain.txt", "x");
    set_attributes(dir.file("plain.txt"), FILE_ATTRIBUTE_NORMAL);
    if ((attributes_of(dir.file("plain.txt")) & kA) != 0) {
        GTEST_SKIP() << "wine gives every file the archive bit: whether the run sets it cannot be seen here";
    }
    make(dir, {{"QBASIC.EXE", {kOriginal, kR}}});
    RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(attributes_of(dir.file("QBASIC.EXE")) & (kR | kH | kS | kA), kR | kA);
    EXPECT_EQ(attributes_of(dir.file("QBASIC.BAK")) & (kR | kH | kS | kA), kR);
}

}  // namespace
