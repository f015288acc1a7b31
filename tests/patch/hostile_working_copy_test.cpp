// The working copy's name given to something else by whoever may write the
// folder, at each of the run's steps: a link or hard link at each reopen or
// at its rename, the copy renamed aside, its inode number sought by files
// made meanwhile; and a copy whose size cannot be had.
#include "tests/support/hostile.h"

namespace {

const std::vector<Row> kRows = {
    {.name = "WorkingCopySwappedAtEachOpen",
     .what = "QBASIC.$$$ swapped for a link to another's file at each open after its create",
     .prepare = program_and_their_file,
     .launch = {.shim = "symlink@reopen={outside}"},
     .out = kUnreadable,
     .after = {{.name = "QBASIC.$$$", .link = "{outside}"}, kUntouched},
     .outside_after = kOutside},
    {.name = "WorkingCopySwappedBeforeItsRename",
     .what = "QBASIC.$$$ swapped for a link to another's file just before it becomes QBASIC.EXE",
     .prepare = program_and_their_file,
     .launch = {.shim = "symlink@rename={outside}"},
     .out = as_text(untrapped_lines("File not found", kPlaceSwapIn)),
     .after = {{.name = "QBASIC.$$$", .link = "{outside}"}, kUntouched},
     .outside_after = kOutside},
    {.name = "HardLinkMadeInTheCreatesWindow",
     .what = "QBASIC.$$$ made a hard link of another's file between the check and the create",
     .prepare = program_and_their_file,
     .launch = {.shim = "link@create={outside}"},
     .out = kCopyRefused,
     .after = {kUntouched},
     .outside_after = kOutside},
    {.name = "SizeThatCannotBeHad",
     .what = "the working copy's size cannot be had (a device error): not read, not 'not located'",
     .prepare = program_only,
     .launch = {.fault = "seek@QBASIC.$$$:2:device=12"},
     .out = kUnreadable,
     .after = {kUntouched}},
    {.name = "WorkingCopyAsideWithALinkToIt",
     .what = "QBASIC.$$$ renamed aside, a link to it in its place: nothing goes through the link",
     .prepare = program_only,
     .launch = {.shim = "aside@first-reopen"},
     .out = kUnreadable,
     .after = {{.name = "QBASIC.$$$", .link = "QBASIC.$AS"}, {"QBASIC.$AS", kOriginal, 0600}, kUntouched}},
    {.name = "HardLinkAtEachReopenWithoutBirthTimes",
     .what = "on a disk without birth times, QBASIC.$$$ a hard link of another's file at each reopen",
     .needs = {.root = true, .disk = LoopDisk::Kind::kExt4WithoutBirthTimes},
     .prepare =
         [](Scene& s) {
             program_in_folder(s);
             their_file(s);
         },
     .launch = {.shim = "link@reopen={outside}"},
     .out = kUnreadable,
     .after = {{"QBASIC.$$$", kOutside}, kUntouched},
     .outside_after = kOutside},
    {.name = "InodeNumberSoughtAtTheFirstReopen",
     .what = "QBASIC.$$$ deleted and files made to take its inode number: none can while the run holds it",
     .needs = {.root = true, .disk = LoopDisk::Kind::kExt4},
     .prepare = program_in_folder,
     .launch = {.shim = "reuse@first-reopen"},
     .out = kUnreadable,
     .after = {{"NO-REUSE"}, kUntouched}},
    {.name = "WorkingCopyMadeAgainAtItsCloseWithoutBirthTimes",
     .what = "on a disk without birth times, QBASIC.$$$ deleted at its close and files made to take its inode number",
     .needs = {.root = true, .disk = LoopDisk::Kind::kExt4WithoutBirthTimes},
     .prepare = program_in_folder,
     .launch = {.shim = "reuse@close"},
     .out = kUnreadable,
     .after = {{"NO-REUSE"}, kUntouched}},
};

INSTANTIATE_TEST_SUITE_P(WorkingCopy, Hostile, ::testing::ValuesIn(kRows), row_name);

}  // namespace
