// The original and the backup: QBASIC.EXE rewritten, replaced, made a link
// or a FIFO, immutable or append-only, or replaced at the very moment of its
// rename; an earlier QBASIC.BAK that is a hard link of it, replaced, or
// append-only; and renames that the folder makes hard.
#include "tests/support/hostile.h"

namespace {

// Someone else's update of QBASIC.EXE while the run works on its copy.
void rewrite_program(Scene& s) {
    s.dir->write("QBASIC.EXE", kUpdate);
}

void replace_program(Scene& s) {
    s.dir->write("new", kUpdate);
    chmod(s.dir->file("new").c_str(), 0644);
    rename(s.dir->file("new").c_str(), s.dir->file("QBASIC.EXE").c_str());
}

// Immutable or append-only: a program whose rename the file system refuses.
std::function<void(Scene&)> fixed_program(const char* flag) {
    return [flag](Scene& s) {
        program_and_stale_backup(s);
        ASSERT_TRUE(run_tool({"chattr", flag, s.dir->file("QBASIC.EXE")}));
    };
}

// The same bytes as the original but for a word, as an editor that keeps
// the file in place writes them.
const std::string kRewritten = with_text_at(kOriginal, 100, "updated");

// Someone else's update of QBASIC.EXE in place: the same size, and its
// modification time put back, so that only its change time tells.
void rewrite_in_place_keeping_time(Scene& s) {
    const std::string exe = s.dir->file("QBASIC.EXE");
    struct stat before;
    ASSERT_EQ(0, stat(exe.c_str(), &before));
    const int fd = open(exe.c_str(), O_WRONLY);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open QBASIC.EXE to rewrite it";
        return;
    }
    EXPECT_EQ(7, pwrite(fd, "updated", 7, 99));
    close(fd);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    EXPECT_EQ(0, utimensat(AT_FDCWD, exe.c_str(), times, 0));
}

// Another's process that waits to write to a FIFO: each time a reader opens
// it, it writes how many readers have opened it so far. It opens the FIFO
// by a second name of its own, which stays wherever the first one goes.
void waiting_writer(Scene& s, const std::string& fifo) {
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    const std::string kept = fifo + ".kept";
    ASSERT_EQ(0, link(fifo.c_str(), kept.c_str()));
    s.writer = fork();
    if (s.writer == 0) {
        signal(SIGPIPE, SIG_IGN);
        for (int readers = 1;; ++readers) {
            const int fd = open(kept.c_str(), O_WRONLY);
            if (fd < 0) _exit(1);
            const std::string count = std::to_string(readers) + "\n";
            (void)!write(fd, count.data(), count.size());
            close(fd);
        }
    }
}

// How many readers opened the FIFO, this one included: 1 when it is the
// first. The writer waits for a reader, so it answers at once; the limit is
// only a guard against a writer that is gone.
std::string readers_of(const std::string& fifo) {
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return "cannot open it";
    std::string count;
    for (int waited = 0; waited < 60000;) {
        struct pollfd in = {fd, POLLIN, 0};
        if (poll(&in, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n') break;
        count += c;
    }
    close(fd);
    return count.empty() ? "no writer" : count;
}

const std::vector<Row> kRows = {
    {.name = "StickyFolderRefusesTheRename",
     .what = "a sticky folder refuses the rename, and no backup is there",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 01777));
             program_only(s);
         },
     .launch = {.as_nobody = true},
     .out = as_text(untrapped_lines("Permission denied", kPlaceRenameToBackup)),
     .after = {kUntouched}},
    {.name = "ImmutableProgramBesideABackup",
     .what = "an immutable QBASIC.EXE beside an earlier backup: the backup stays",
     .needs = {.root = true, .chattr = true},
     .prepare = fixed_program("+i"),
     .out = as_text(untrapped_lines("Permission denied", kPlaceRenameToBackup)),
     .after = {kStaleBackup, kUntouched}},
    {.name = "AppendOnlyProgramBesideABackup",
     .what = "an append-only QBASIC.EXE beside an earlier backup: the backup stays",
     .needs = {.root = true, .chattr = true},
     .prepare = fixed_program("+a"),
     .out = as_text(untrapped_lines("Permission denied", kPlaceRenameToBackup)),
     .after = {kStaleBackup, kUntouched}},
    {.name = "FileMadeAtTheNewName",
     .what = "a file made at QBASIC.BAK just before the rename to it",
     .prepare = program_only,
     .launch = {.shim = "file-at-rename"},
     .out = as_text(untrapped_lines("File already exists", kPlaceRenameToBackup)),
     .after = {{"QBASIC.BAK", std::string("made meanwhile")}, kUntouched}},
    {.name = "ProgramLinksToTheBackup",
     .what = "QBASIC.EXE a link to QBASIC.BAK: two names for one file",
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.BAK", kOriginal, 0644);
             ASSERT_EQ(0, symlink("QBASIC.BAK", s.dir->file("QBASIC.EXE").c_str()));
         },
     .out = kCopyRefused,
     .after = {{"QBASIC.BAK", kOriginal, 0644}, {.name = "QBASIC.EXE", .link = "QBASIC.BAK"}}},
    {.name = "ProgramLinksToTheWorkingCopy",
     .what = "QBASIC.EXE a link to QBASIC.$$$: two names for one file",
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.$$$", kOriginal, 0644);
             ASSERT_EQ(0, symlink("QBASIC.$$$", s.dir->file("QBASIC.EXE").c_str()));
         },
     .out = kCopyRefused,
     .after = {{"QBASIC.$$$", kOriginal, 0644}, {.name = "QBASIC.EXE", .link = "QBASIC.$$$"}}},
    {.name = "ProgramRewrittenMeanwhile",
     .what = "QBASIC.EXE rewritten by someone else between the copy and the swap",
     .prepare = program_and_stale_backup,
     .launch = {.stop_at = "close@QBASIC.$$$:2", .on_stop = rewrite_program},
     .out = kChangedMeanwhile,
     .after = {kStaleBackup, {"QBASIC.EXE", kUpdate, 0644}}},
    {.name = "ProgramReplacedMeanwhile",
     .what = "QBASIC.EXE replaced by someone else between the copy and the swap",
     .prepare = program_and_stale_backup,
     .launch = {.stop_at = "close@QBASIC.$$$:2", .on_stop = replace_program},
     .out = kChangedMeanwhile,
     .after = {kStaleBackup, {"QBASIC.EXE", kUpdate, 0644}}},
    {.name = "DeviceErrorOnEveryLookAtTheBackup",
     .what = "every look at QBASIC.BAK fails with EIO: a device error where it is needed, not a missing file",
     .prepare = program_and_stale_backup,
     .launch = {.shim = "eio-look=QBASIC.BAK"},
     // Find-first cannot tell, so the rename onto it is where it stops.
     .out = as_text(untrapped_lines("Device I/O error", kPlaceRenameToBackup)),
     .after = {kStaleBackup, kUntouched}},
    // Renames that the folder makes hard.
    {.name = "BackupThatIsAHardLinkOfTheProgram",
     .what = "QBASIC.BAK another name of QBASIC.EXE: it goes first, the run patches",
     .prepare =
         [](Scene& s) {
             program_only(s);
             ASSERT_EQ(0, link(s.dir->file("QBASIC.EXE").c_str(), s.dir->file("QBASIC.BAK").c_str()));
         },
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "RenamesWithoutNoReplace",
     .what = "a file system without RENAME_NOREPLACE: both renames by link and unlink",
     .prepare = program_and_stale_backup,
     .launch = {.shim = "noreplace-einval"},
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "NameTakenAndGoneAgainWithoutNoReplace",
     .what = "without RENAME_NOREPLACE, a file at the new name that goes again right after the link is refused",
     .prepare = program_only,
     .launch = {.shim = "noreplace-einval,file-at-rename,gone-after-link"},
     .out = as_text(untrapped_lines("File already exists", kPlaceRenameToBackup)),
     .after = {kUntouched}},
    {.name = "BackupReplacedBeforeTheRenameOntoIt",
     .what = "the earlier QBASIC.BAK replaced by another's file once its delete was put off: that file stays",
     .prepare = program_and_stale_backup,
     .launch = {.stop_at = "op-rename:1",
                .on_stop =
                    [](Scene& s) {
                        write_mode(*s.dir, "NEW.BAK", "made meanwhile", 0644);
                        ASSERT_EQ(0, rename(s.dir->file("NEW.BAK").c_str(), s.dir->file("QBASIC.BAK").c_str()));
                    }},
     .out = as_text(untrapped_lines("File already exists", kPlaceRenameToBackup)),
     .after = {{"QBASIC.BAK", std::string("made meanwhile"), 0644}, kUntouched}},
    // The original, changed or replaced after it was copied.
    {.name = "ProgramReplacedAtItsRename",
     .what = "the owner's mv NEW.EXE QBASIC.EXE at the very moment of the rename to QBASIC.BAK",
     .prepare =
         [](Scene& s) {
             program_only(s);
             write_mode(*s.dir, "NEW.EXE", kUpdate, 0644);
         },
     .launch = {.shim = "replace@rename=NEW.EXE"},
     .out = as_text(untrapped_lines("File not found", kPlaceRenameToBackup)),
     .after = {{"QBASIC.EXE", kUpdate, 0644}}},
    {.name = "ProgramRewrittenInPlaceJustBeforeItsRename",
     .what = "QBASIC.EXE rewritten in place, its time put back, just before its rename",
     .prepare = program_only,
     .launch = {.stop_at = "op-rename:1", .on_stop = rewrite_in_place_keeping_time},
     .out = as_text(untrapped_lines("File not found", kPlaceRenameToBackup)),
     .after = {{"QBASIC.EXE", kRewritten, 0644}}},
    {.name = "ProgramRewrittenInPlaceWithItsTimePutBack",
     .what = "QBASIC.EXE rewritten in place between the copy and the swap, the same size, its time put back",
     .prepare = program_and_stale_backup,
     .launch = {.stop_at = "close@QBASIC.$$$:2", .on_stop = rewrite_in_place_keeping_time},
     .out = kChangedMeanwhile,
     .after = {kStaleBackup, {"QBASIC.EXE", kRewritten, 0644}}},
    {.name = "HardLinkAfterTheSwapIn",
     .what = "QBASIC.EXE a hard link of another's file right after the swap, before its protections are given",
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0444);
             their_file(s);
         },
     .launch = {.shim = "link@swapped-in={outside}"},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0444}, {"QBASIC.EXE", kOutside}},
     .outside_after = kOutside},
    {.name = "ProgramBecomesAFifoOnceLocked",
     .what = "QBASIC.EXE moved aside for another's FIFO once the run holds the lock: the FIFO is never opened",
     .prepare =
         [](Scene& s) {
             program_only(s);
             waiting_writer(s, outside_file(s));
         },
     .launch = {.shim = "fifo@locked={outside}"},
     .out = kCopyRefused,
     .after = {{"QBASIC.OLD", kOriginal, 0644}, {"QBASIC.EXE"}},
     .also = [](Scene& s) { EXPECT_EQ(readers_of(s.dir->file("QBASIC.EXE")), "1") << "the run opened the FIFO"; }},
    {.name = "ProgramBecomesALinkToAFifoOnceLocked",
     .what = "QBASIC.EXE moved aside for a link to another's FIFO once the run holds the lock",
     .prepare =
         [](Scene& s) {
             program_only(s);
             waiting_writer(s, outside_file(s));
         },
     .launch = {.shim = "fifo-link@locked={outside}"},
     .out = kCopyRefused,
     .after = {{"QBASIC.OLD", kOriginal, 0644}, {.name = "QBASIC.EXE", .link = "{outside}"}},
     .also = [](Scene& s) { EXPECT_EQ(readers_of(outside_file(s)), "1") << "the run opened the FIFO"; }},
    {.name = "AppendOnlyBackup",
     .what = "an append-only QBASIC.BAK of an earlier run: its delete fails where a delete fails",
     .needs = {.root = true, .chattr = true},
     .prepare =
         [](Scene& s) {
             program_and_stale_backup(s);
             ASSERT_TRUE(run_tool({"chattr", "+a", s.dir->file("QBASIC.BAK")}));
         },
     .out = as_text(untrapped_lines("Path/File access error", kPlaceDeleteStaleBackup)),
     .after = {kStaleBackup, kUntouched}},
    {.name = "AppendOnlyFolderWithABackup",
     .what = "an earlier QBASIC.BAK in an append-only folder: its delete fails where a delete fails",
     .needs = {.root = true, .chattr = true},
     .prepare =
         [](Scene& s) {
             program_and_stale_backup(s);
             ASSERT_TRUE(run_tool({"chattr", "+a", s.dir->path()}));
         },
     .out = as_text(untrapped_lines("Path/File access error", kPlaceDeleteStaleBackup)),
     .after = {kStaleBackup, kUntouched, {"QBASIC.$$$", kPatched}, {"BRENNICK.LCK", std::string()}}},
};

INSTANTIATE_TEST_SUITE_P(Original, Hostile, ::testing::ValuesIn(kRows), row_name);

}  // namespace
