// A leftover QBASIC.$$$ of every kind, as a killed run or whoever may write
// the folder leaves it: a file, a read-only one, a link out of the folder, a
// hard link of QBASIC.EXE or of another's file, a directory, FIFO or socket,
// another user's file renamed in. The name is the program's own: a file is
// replaced as it is; a read-only one, which the run does not make writable
// (it changes no file it did not make), is in the way, as anything that is
// not a file is, which stays as it was, named in the message.
#include "tests/support/hostile.h"

namespace {

// Makes a socket file of that name and leaves it behind.
bool make_socket(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    memcpy(address.sun_path, path.c_str(), path.size());
    const bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return made;
}

// The original, and a leftover QBASIC.$$$ that make leaves.
std::function<void(Scene&)> leftover(void (*make)(const std::string& path)) {
    return [make](Scene& s) {
        program_only(s);
        make(in_folder(s, "QBASIC.$$$"));
    };
}

// What was in the way is left as it was: not made a file.
void leftover_not_a_file(Scene& s) {
    struct stat st;
    ASSERT_EQ(0, lstat(in_folder(s, "QBASIC.$$$").c_str(), &st));
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "what was in the way is left as it was";
}

// Another user's read-only file (0444), renamed into the folder as a
// leftover QBASIC.$$$ by whoever may write it.
void their_read_only_file_as_leftover(Scene& s) {
    program_only(s);
    their_file(s);
    ASSERT_EQ(0, chmod(outside_file(s).c_str(), 0444));
    ASSERT_EQ(0, rename(outside_file(s).c_str(), in_folder(s, "QBASIC.$$$").c_str()));
}

// ... and renamed back where it came from, with whatever the run did to it.
void their_file_taken_back(const Scene& s) {
    ASSERT_EQ(0, rename(in_folder(s, "QBASIC.$$$").c_str(), outside_file(s).c_str()));
}

const std::vector<Row> kRows = {
    {.name = "LeftoverFile",
     .what = "a leftover QBASIC.$$$",
     .prepare = leftover([](const std::string& path) { write_file(path, "leftover"); }),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "LeftoverReadOnlyFile",
     .what = "a read-only leftover QBASIC.$$$: not made writable, so in the way",
     .prepare = leftover([](const std::string& path) {
         write_file(path, "leftover");
         ASSERT_EQ(0, chmod(path.c_str(), 0444));
     }),
     .out = run_ending_with(lines::kInTheWay),
     .after = {{"QBASIC.$$$", std::string("leftover"), 0444}, kUntouched}},
    {.name = "LeftoverDirectory",
     .what = "a directory named QBASIC.$$$: it is in the way",
     .prepare = leftover([](const std::string& path) { ASSERT_EQ(0, mkdir(path.c_str(), 0755)); }),
     .out = run_ending_with(lines::kInTheWay),
     .after = {{"QBASIC.$$$"}, kUntouched},
     .also = leftover_not_a_file},
    {.name = "LeftoverFifo",
     .what = "a FIFO named QBASIC.$$$: it is in the way",
     .prepare = leftover([](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0644)); }),
     .out = run_ending_with(lines::kInTheWay),
     .after = {{"QBASIC.$$$"}, kUntouched},
     .also = leftover_not_a_file},
    {.name = "LeftoverSocket",
     .what = "a socket named QBASIC.$$$: it is in the way",
     .prepare = leftover([](const std::string& path) { ASSERT_TRUE(make_socket(path)); }),
     .out = run_ending_with(lines::kInTheWay),
     .after = {{"QBASIC.$$$"}, kUntouched},
     .also = leftover_not_a_file},
    {.name = "LeftoverLinkOutOfTheFolder",
     .what = "qbasic.$$$ a link to another's file outside the folder: never written through",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
             ASSERT_EQ(0, symlink(outside_file(s).c_str(), in_folder(s, "qbasic.$$$").c_str()));
         },
     .out = kCopyRefused,
     .after = {kUntouched},  // the link goes with the copy that failed
     .outside_after = kOutside},
    {.name = "HardLinkOfTheProgram",
     .what = "QBASIC.$$$ a hard link of QBASIC.EXE",
     .prepare =
         [](Scene& s) {
             program_only(s);
             ASSERT_EQ(0, link(s.dir->file("QBASIC.EXE").c_str(), s.dir->file("QBASIC.$$$").c_str()));
         },
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "HardLinkOfAnOutsideFile",
     .what = "QBASIC.$$$ a hard link of a file outside the folder",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
             ASSERT_EQ(0, link(outside_file(s).c_str(), s.dir->file("QBASIC.$$$").c_str()));
         },
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .outside_after = kOutside},
    {.name = "SwapCutBetweenLinkAndUnlink",
     .what = "the swap's link and unlink cut between the two, then run again",
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.BAK", kOriginal, 0644);
             write_mode(*s.dir, "QBASIC.EXE", kPatched, 0644);
             ASSERT_EQ(0, link(s.dir->file("QBASIC.EXE").c_str(), s.dir->file("QBASIC.$$$").c_str()));
         },
     .out = kNothingFound,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "AppendOnlyFolderWithALeftover",
     .what = "a leftover QBASIC.$$$ in an append-only folder, where nothing may go: it is in the way",
     .needs = {.root = true, .chattr = true},
     .prepare =
         [](Scene& s) {
             program_only(s);
             write_mode(*s.dir, "QBASIC.$$$", kPatched, 0644);
             ASSERT_TRUE(run_tool({"chattr", "+a", s.dir->path()}));
         },
     .out = run_ending_with(lines::kInTheWay),
     // The lock's file cannot go either; it holds nothing.
     .after = {{"BRENNICK.LCK", std::string()}, {"QBASIC.$$$", kPatched, 0644}, kUntouched}},
    {.name = "ReadOnlyLeftoverSwappedAtItsModeChange",
     .what = "a set-user-ID read-only leftover QBASIC.$$$, made a hard link of another's file at any change of mode",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
             write_mode(*s.dir, "QBASIC.$$$", "left", 04555);
         },
     .launch = {.shim = "link@chmod={outside}"},
     .out = run_ending_with(lines::kInTheWay),
     .after = {{"QBASIC.$$$", std::string("left"), 04555}, kUntouched},
     .outside_after = kOutside},
    {.name = "TheirReadOnlyFileAsALeftoverTakenBackMeanwhile",
     .what = "another user's read-only file renamed in as QBASIC.$$$, and back out while the run opens QBASIC.EXE",
     .needs = {.root = true},
     .prepare = their_read_only_file_as_leftover,
     .launch = {.stop_at = "open@QBASIC.EXE:2", .on_stop = their_file_taken_back},
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .outside_after = kOutside,
     .outside_mode = 0444},
};

INSTANTIATE_TEST_SUITE_P(Leftovers, Hostile, ::testing::ValuesIn(kRows), row_name);

}  // namespace
