// File systems, names and limits: names in small letters, exFAT through
// FUSE, an overlay's lower folder, a QBASIC.EXE of 2 GiB, a file size limit,
// a stop at the prompt, a key typed ahead of the report, a read interrupted.
#include "tests/support/hostile.h"

namespace {

// Whether the program puts the terminal back into raw mode (no line
// editing) after it was continued; a guard against a program that never does.
bool raw_again(const PtySession& pty) {
    for (int tries = 0; tries < 60000; ++tries) {
        if ((pty.settings().c_lflag & ICANON) == 0) return true;
        const struct timespec step = {0, 1000000};
        nanosleep(&step, nullptr);
    }
    return false;
}

// A sparse QBASIC.EXE of 2 GiB (it costs no disk) with that mode.
std::function<void(Scene&)> two_gibibytes(mode_t mode) {
    return [mode](const Scene& s) {
        const std::string exe = in_folder(s, "QBASIC.EXE");
        write_file(exe, "MZ *.TXT");
        ASSERT_EQ(0, truncate(exe.c_str(), off_t{1} << 31));
        ASSERT_EQ(0, chmod(exe.c_str(), mode));
    };
}

void two_gibibytes_kept(Scene& s) {
    struct stat st;
    ASSERT_EQ(0, stat(in_folder(s, "QBASIC.EXE").c_str(), &st));
    EXPECT_EQ(st.st_size, off_t{1} << 31);
}

// The original and an earlier backup in the lower folder of an overlay.
void program_and_stale_backup_below(const Scene& s) {
    write_file(in_folder(s, "QBASIC.EXE"), kOriginal);
    ASSERT_EQ(0, chmod(in_folder(s, "QBASIC.EXE").c_str(), 0644));
    write_file(in_folder(s, "QBASIC.BAK"), kStale);
    ASSERT_EQ(0, chmod(in_folder(s, "QBASIC.BAK").c_str(), 0644));
}

const std::vector<Row> kRows = {
    {.name = "LowerCaseNames",
     .what = "lower-case names, a stale backup among them",
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "qbasic.exe", kOriginal, 0644);
             write_mode(*s.dir, "qbasic.bak", kOutside, 0644);
         },
     .out = kDone,
     .after = {{"qbasic.bak", kOriginal, 0644, kMe, kMine}, {"qbasic.exe", kPatched, 0644, kMe, kMine}}},
    {.name = "LowerCaseNamesAndARefusedSwapIn",
     .what = "lower-case names, the swap refused: the backup, renamed in lower case, is found to go back",
     .prepare = [](Scene& s) { write_mode(*s.dir, "qbasic.exe", kOriginal, 0644); },
     .launch = {.fault = "op-rename@QBASIC.$$$:1:dos=5"},
     .out = as_text(untrapped_lines("File already exists", kPlaceSwapIn)),
     .after = {{"qbasic.exe", kOriginal, 0644}, {"QBASIC.$$$", kPatched}}},
    // exFAT through FUSE, as a USB stick is often mounted: names ignore
    // case, and each spelling looked up has an inode number of its own.
    {.name = "ExfatSmallLetters",
     .what = "on exFAT, qbasic.exe in small letters",
     .needs = {.root = true, .disk = LoopDisk::Kind::kExfat},
     .prepare = [](Scene& s) { write_file(in_folder(s, "qbasic.exe"), kOriginal); },
     .out = kDone,
     .after = {{"qbasic.bak", kOriginal}, {"qbasic.exe", kPatched}}},
    {.name = "ExfatMixedCaseBesideAnEarlierBackup",
     .what = "on exFAT, Qbasic.Exe beside an earlier QBASIC.BAK",
     .needs = {.root = true, .disk = LoopDisk::Kind::kExfat},
     .prepare =
         [](Scene& s) {
             write_file(in_folder(s, "Qbasic.Exe"), kOriginal);
             write_file(in_folder(s, "QBASIC.BAK"), kStale);
         },
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal}, {"Qbasic.Exe", kPatched}}},
    {.name = "ExfatCapitalsBesideSmallLetters",
     .what = "on exFAT, QBASIC.EXE in capitals beside a small-letter qbasic.bak and qbasic.$$$",
     .needs = {.root = true, .disk = LoopDisk::Kind::kExfat},
     .prepare =
         [](Scene& s) {
             write_file(in_folder(s, "QBASIC.EXE"), kOriginal);
             write_file(in_folder(s, "qbasic.bak"), kStale);
             write_file(in_folder(s, "qbasic.$$$"), "leftover");
         },
     .out = kDone,
     .after = {{"qbasic.bak", kOriginal}, {"QBASIC.EXE", kPatched}}},
    {.name = "OverlayWithTheProgramBelow",
     .what = "QBASIC.EXE and an earlier QBASIC.BAK in an overlay's lower folder: copied up as they are renamed",
     .needs = {.root = true, .overlay = true},
     .prepare = program_and_stale_backup_below,
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0644}, {"QBASIC.EXE", kPatched, 0644}}},
    // Positions are 32 bits: a QBASIC.EXE of 2 GiB is refused before
    // anything is copied. On a small tmpfs, where one can be mounted, a copy
    // that began anyway would fail at once.
    {.name = "TwoGibibytes",
     .what = "a sparse QBASIC.EXE of 2 GiB: too large, nothing copied",
     .needs = {.small_disk_where_possible = true},
     .prepare = two_gibibytes(0644),
     .out = kBannerText + as_text({lines::kTooLarge}) + kFinalWaitText,
     .after = {{"QBASIC.EXE", std::nullopt, 0644}},
     .also = two_gibibytes_kept},
    {.name = "ReadOnlyTwoGibibytes",
     .what = "a read-only sparse QBASIC.EXE of 2 GiB: too large, nothing copied",
     .needs = {.root = true, .tmpfs = true},
     .prepare = two_gibibytes(0444),
     .out = kBannerText + as_text({lines::kTooLarge}) + kFinalWaitText,
     .after = {{"QBASIC.EXE", std::nullopt, 0444}},
     .also = two_gibibytes_kept},
    {.name = "FileSizeLimit",
     .what = "a file size limit below the program's size",
     .prepare = program_only,
     .launch = {.file_size_limit = 51200},
     .out = kCopyRefused,
     .after = {kUntouched}},
    {.name = "FileSizeLimitAndAClosedUmask",
     .what = "umask 0277 and a file size limit: the part copied is not left read-only",
     .prepare = program_only,
     .launch = {.umask_of_run = mode_t{0277}, .file_size_limit = 51200},
     .out = kCopyRefused,
     .after = {kUntouched}},
    {.name = "StoppedAtThePrompt",
     .what = "stopped at the prompt (SIGSTOP), the terminal changed, continued",
     .prepare = program_only,
     .drive =
         [](Scene& s) {
             PtySession job(kProgram, s.dir->path(), PtySession::Start::kForegroundJob);
             RunResult r;
             EXPECT_TRUE(job.wait_for(kBannerPrompt));
             job.signal(SIGSTOP);
             EXPECT_EQ(job.wait_stopped(), SIGSTOP);
             job.set_settings(job.initial_settings());  // as a shell leaves it
             job.signal(SIGCONT);
             // Enter only once the program has taken the terminal back: typed
             // before, the line discipline would already have turned it into LF.
             EXPECT_TRUE(raw_again(job));
             job.type("\r");
             EXPECT_TRUE(job.wait_for(lines::kFinalPrompt));
             job.type("x");
             r.exit_code = job.finish();
             r.out = job.output();
             return r;
         },
     .out = as_text({lines::kCopying, lines::kComplete}),
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "KeyTypedAheadOfTheReport",
     .what = "a key typed ahead during the work does not answer the report's prompt",
     .prepare =
         [](Scene& s) {
             program_only(s);
             ASSERT_EQ(0, mkdir(s.dir->file("QBASIC.BAK").c_str(), 0755));
         },
     .drive =
         [](Scene& s) {
             PtySession terminal(kProgram, s.dir->path());
             EXPECT_TRUE(terminal.wait_for(kBannerPrompt));
             terminal.type("\rx");  // Enter, and a key ahead of any prompt
             EXPECT_TRUE(terminal.wait_for(lines::kReportPrompt));
             // The keyboard is emptied after a short pause: a program that
             // took the key typed ahead would be gone well within this.
             EXPECT_FALSE(terminal.ended_within(1500)) << "the key typed ahead answered the prompt";
             terminal.type(" ");
             RunResult r;
             r.exit_code = terminal.finish();
             r.out = terminal.output();
             return r;
         },
     .out = as_text({lines::kCopying}) + report_text("File already exists", kPlaceRenameToBackup),
     .after = {{"QBASIC.BAK", std::nullopt, 0755, kMe, kMine}, kUntouched}},
    {.name = "ReadInterrupted",
     .what = "a read interrupted by a signal (EINTR) is done again",
     .prepare = program_only,
     .launch = {.shim = "eintr-read"},
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
};

INSTANTIATE_TEST_SUITE_P(Disks, Hostile, ::testing::ValuesIn(kRows), row_name);

}  // namespace
