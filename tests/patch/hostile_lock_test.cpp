// One run at a time in a folder: the lock file as a run holds it (its
// owner, group, mode, ACL and the run's descriptors), one planted by someone
// else as a link, hard link or FIFO, a file system that refuses the lock, a
// second run while the first waits for a key, waiting for another run and
// giving up.
#include "tests/support/hostile.h"

namespace {

// Whether a run could take the folder's lock now.
bool folder_free(const std::string& folder) {
    int fd = open((folder + "/" + kLockFile).c_str(), O_RDWR);
    if (fd < 0) return errno == ENOENT;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    bool free = fcntl(fd, F_OFD_SETLK, &lock) == 0;
    close(fd);
    return free;
}

// Another user (nobody) who may read the folder holds an flock on a path,
// for as long as this lives.
class OthersFlock {
public:
    explicit OthersFlock(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const gid_t groups[] = {kNoGroup};
            if (setgroups(1, groups) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(1);
            int fd = open(path.c_str(), O_RDONLY);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            (void)!write(ready[1], "y", 1);
            for (;;) pause();
        }
        close(ready[1]);
        char got = 0;
        held_ = pid_ > 0 && read(ready[0], &got, 1) == 1;
        close(ready[0]);
    }
    ~OthersFlock() { release(); }
    OthersFlock(const OthersFlock&) = delete;
    OthersFlock& operator=(const OthersFlock&) = delete;
    bool held() const { return held_; }
    void release() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A run while readers of the folder hold flocks on it and on QBASIC.EXE.
// Should the run wait for them, they let go once it says so: the line in
// its output fails the row, not a hang.
RunResult run_beside_readers(Scene& s) {
    OthersFlock on_folder(s.dir->path()), on_program(s.dir->file("QBASIC.EXE"));
    EXPECT_TRUE(on_folder.held() && on_program.held());
    TempDir io;
    io.write("keys", "\r\r");
    const pid_t pid = start_run(Launch{}, s, io);
    int status = 0;
    bool done = false;
    for (int i = 0; i < 6000 && !done; ++i) {
        if (io.exists("out") && io.read("out").find(as_text({lines::kWaiting})) != std::string::npos) break;
        done = waitpid(pid, &status, WNOHANG) == pid;
        const struct timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    on_folder.release();
    on_program.release();
    if (!done) waitpid(pid, &status, 0);
    return ended(pid, status, io);
}

// A run that must wait for the folder's lock, given up by sig, or by the
// key Ctrl+C when sig is 0.
RunResult give_up_waiting(Scene& s, int sig) {
    FolderLock lock(s.dir->path());
    EXPECT_TRUE(lock.held());
    PtySession pty(kProgram, s.dir->path());
    RunResult r;
    EXPECT_TRUE(pty.wait_for(kBannerPrompt));
    pty.type("\r");
    EXPECT_TRUE(pty.wait_for(lines::kWaiting));
    if (sig == 0) {
        pty.type("\x03");
    } else {
        pty.signal(sig);
    }
    r.exit_code = pty.finish();
    r.out = pty.output();
    return r;
}

// A first run on a terminal waits at its last prompt (a report's or the
// normal end's) while a second run starts: the second must not wait for the
// first user's key.
RunResult second_while_first_waits(Scene& s, const std::string& prompt) {
    PtySession first(kProgram, s.dir->path());
    EXPECT_TRUE(first.wait_for(kBannerPrompt));
    first.type("\r");
    EXPECT_TRUE(first.wait_for(prompt));
    RunResult second;
    if (folder_free(s.dir->path())) {
        second = run_program(kProgram, s.dir->path(), "\r\r");
    } else {
        ADD_FAILURE() << "the folder is still locked while the first run waits for its key";
    }
    // The report empties the keyboard after a pause: type until a key is taken.
    for (int tries = 0; tries < 300 && !first.ended_within(200); ++tries) first.type(" ");
    EXPECT_EQ(first.finish(), 0);
    return second;
}

// The lock file as a run holds it: "uid:gid mode links acl", the ACL "-"
// when there is none beyond the mode.
std::string lock_file_as_seen(const Scene& s) {
    const std::string lock = in_folder(s, kLockFile);
    struct stat st;
    if (lstat(lock.c_str(), &st) != 0) return "no lock file";
    char text[128];
    snprintf(text, sizeof text, "%s%u:%u %04o %u %s",
             S_ISREG(st.st_mode) ? "" : "not a file: ", static_cast<unsigned>(st.st_uid),
             static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode & 07777),
             static_cast<unsigned>(st.st_nlink), xattr_of(lock, "system.posix_acl_access") == "(none)" ? "-" : "acl");
    return text;
}

// The descriptors of a stopped run that break its rule: every one but 0, 1
// and 2 is 5 or above and close-on-exec. "ok" when none does.
std::string descriptors_out_of_place(pid_t pid) {
    std::string wrong;
    const std::string proc = "/proc/" + std::to_string(pid);
    DIR* d = opendir((proc + "/fd").c_str());
    if (d == nullptr) return "unreadable";
    while (dirent* entry = readdir(d)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = static_cast<int>(strtol(entry->d_name, nullptr, 10));
        if (fd <= 2) continue;
        if (fd < 5) wrong += " " + std::to_string(fd) + " below 5";
        const std::string info = read_file(proc + "/fdinfo/" + entry->d_name);
        const size_t at = info.find("flags:");
        const unsigned long flags = at == std::string::npos ? 0 : strtoul(info.c_str() + at + 6, nullptr, 8);
        if ((flags & O_CLOEXEC) == 0) wrong += " " + std::to_string(fd) + " not close-on-exec";
    }
    closedir(d);
    return wrong.empty() ? "ok" : wrong;
}

void see_the_lock(Scene& s) {
    s.seen = lock_file_as_seen(s) + ", descriptors " + descriptors_out_of_place(s.running);
}

// A run stopped during its copy, while it holds the folder's lock.
Launch holding_the_lock(bool as_nobody = false) {
    Launch l;
    l.stop_at = "read@QBASIC.EXE:1";
    l.on_stop = see_the_lock;
    l.as_nobody = as_nobody;
    return l;
}

std::function<void(Scene&)> folder_of(uid_t owner, gid_t group, mode_t mode) {
    return [owner, group, mode](Scene& s) {
        ASSERT_EQ(0, chown(s.dir->path().c_str(), owner, group));
        ASSERT_EQ(0, chmod(s.dir->path().c_str(), mode));
        write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
    };
}

std::function<void(Scene&)> expect_seen(const std::string& seen) {
    return [seen](Scene& s) { EXPECT_EQ(s.seen, seen) << "the lock file and the descriptors while the lock is held"; };
}

// BRENNICK.LCK made by someone else, as make_it makes it.
std::function<void(Scene&)> planted_lock(void (*make_it)(const Scene&)) {
    return [make_it](Scene& s) {
        program_only(s);
        their_file(s);
        make_it(s);
    };
}

// /proc/locks lists each lock and each wait for one ("->") with the inode
// of the file: whether a process waits for a lock on that inode.
bool someone_waits_on(ino_t inode) {
    const std::string mark = ":" + std::to_string(inode) + " ";
    for (const std::string& line : lines_of(read_file("/proc/locks"))) {
        if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
    }
    return false;
}

ino_t inode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Until a process waits for a lock on the inode, or the run has ended.
bool waits_until_locked(ino_t inode, pid_t run, int& status, bool& gone) {
    for (int i = 0; i < 60000; ++i) {
        if (someone_waits_on(inode)) return true;
        if (waitpid(run, &status, WNOHANG) == run) {
            gone = true;
            return false;
        }
        const struct timespec step = {0, 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    return false;
}

// A second run waits for the first; the first lets go as a run does,
// removing its file, while a third makes a new one and takes the folder at
// that very moment. The second must then wait for the third, not go on
// holding the lock of a file no longer named.
RunResult lock_file_changes_hands(Scene& s) {
    const std::string lock = in_folder(s, kLockFile);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    const int first = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_TRUE(first >= 0 && fcntl(first, F_OFD_SETLK, &whole) == 0);
    TempDir io;
    io.write("keys", "\r\r");
    const pid_t run = start_run(Launch{}, s, io);
    int status = 0;
    bool gone = false;
    EXPECT_TRUE(waits_until_locked(inode_of(lock), run, status, gone)) << "the second run never waited";
    unlink(lock.c_str());
    const int third = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_TRUE(third >= 0 && fcntl(third, F_OFD_SETLK, &whole) == 0);
    close(first);
    if (!gone) {
        EXPECT_TRUE(waits_until_locked(inode_of(lock), run, status, gone))
            << "the second run went on while the third held the folder";
    }
    unlink(lock.c_str());
    close(third);
    if (!gone) waitpid(run, &status, 0);
    return ended(run, status, io);
}

// A first look that waits for another run, which meanwhile renames its
// lower-case QBASIC.EXE back; then, while the banner waits, a backup of
// another run appears in lower case. The run must see it under its lock.
RunResult backup_made_while_the_banner_waits(Scene& s) {
    auto lock = std::make_unique<FolderLock>(s.folder);
    EXPECT_TRUE(lock->held());
    PtySession pty(kProgram, s.folder);
    RunResult r;
    EXPECT_TRUE(pty.wait_for(lines::kWaiting));
    write_file(in_folder(s, "qbasic.exe"), kOriginal);
    lock.reset();
    EXPECT_TRUE(pty.wait_for(kBannerPrompt));
    write_file(in_folder(s, "qbasic.bak"), kStale);
    pty.type("\r");
    EXPECT_TRUE(pty.wait_for(lines::kFinalPrompt));
    pty.type("x");
    r.exit_code = pty.finish();
    r.out = pty.output();
    return r;
}

const std::vector<Row> kRows = {
    {.name = "ReportWaitsWhileASecondRunStarts",
     .what = "a report waits for its key while a second run starts",
     .prepare =
         [](Scene& s) {
             program_only(s);
             ASSERT_EQ(0, mkdir(s.dir->file("QBASIC.BAK").c_str(), 0755));
         },
     .drive = [](Scene& s) { return second_while_first_waits(s, lines::kReportPrompt); },
     .out = as_text(untrapped_lines("File already exists", kPlaceRenameToBackup)),
     .after = {{"QBASIC.BAK", std::nullopt, 0755, kMe, kMine}, kUntouched}},
    {.name = "NormalEndWaitsWhileASecondRunStarts",
     .what = "the normal end waits for its key while a second run starts",
     .prepare = program_only,
     .drive = [](Scene& s) { return second_while_first_waits(s, lines::kFinalPrompt); },
     .out = kNothingFound,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "CtrlCWhileWaiting",
     .what = "Ctrl+C while waiting for another run",
     .prepare = program_only,
     .drive = [](Scene& s) { return give_up_waiting(s, 0); },
     .out = as_text({lines::kWaiting, lines::kAborted}),
     .after = {kUntouched}},
    {.name = "SigtermWhileWaiting",
     .what = "SIGTERM while waiting for another run",
     .prepare = program_only,
     .drive = [](Scene& s) { return give_up_waiting(s, SIGTERM); },
     .out = as_text({lines::kWaiting, lines::kAborted}),
     .after = {kUntouched}},
    {.name = "ReadersHoldFlocks",
     .what = "another user who may only read holds flocks on the folder and on QBASIC.EXE",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 0755));
             program_only(s);
         },
     .drive = run_beside_readers,
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
    // The lock file as a run holds it, and the run's descriptors.
    {.name = "LockFileOfAnotherOwnersFolder",
     .what = "run by root in a folder of nobody's that its group may write: the lock file is nobody's, 0660",
     .needs = {.root = true},
     .prepare = folder_of(kNobody, kNoGroup, 0775),
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also = expect_seen("65534:65534 0660 1 -, descriptors ok")},
    {.name = "LockFileOfAFolderOnlyItsOwnerMayWrite",
     .what = "a folder only its owner may write: the lock file is the owner's alone",
     .needs = {.root = true},
     .prepare = folder_of(kMe, kMine, 0755),
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also = expect_seen("0:0 0600 1 -, descriptors ok")},
    {.name = "LockFileOfAFolderAllMayWrite",
     .what = "a folder everyone may write: so may everyone the lock file",
     .needs = {.root = true},
     .prepare = folder_of(kMe, kMine, 0777),
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also = expect_seen("0:0 0666 1 -, descriptors ok")},
    {.name = "LockFileUnderAnAclMask",
     .what = "a folder whose ACL lets a named user write and its group only read: no group bits on the lock file",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 0755));
             ASSERT_TRUE(run_tool({"setfacl", "-m", "u:nobody:rwx,g::r-x", s.dir->path()}));
             program_only(s);
         },
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also = expect_seen("0:0 0600 1 -, descriptors ok")},
    {.name = "LockFileBesideADefaultAcl",
     .what = "a folder with a default ACL for a reader: the lock file has none",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 0770));
             ASSERT_TRUE(run_tool({"setfacl", "-d", "-m", "u:nobody:rw-", s.dir->path()}));
             s.dir->write("QBASIC.EXE", kOriginal);
             ASSERT_TRUE(run_tool({"setfacl", "-b", s.dir->file("QBASIC.EXE")}));
             ASSERT_EQ(0, chmod(s.dir->file("QBASIC.EXE").c_str(), 0644));
         },
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also = expect_seen("0:0 0660 1 -, descriptors ok")},
    {.name = "LockFileOfNobodyInAnotherGroupsFolder",
     .what = "run by nobody in a folder everyone may write, of a group nobody is not in: no group bits",
     .needs = {.root = true},
     .prepare = folder_of(kMe, kOtherGroup, 0777),
     .launch = holding_the_lock(true),
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0644, kMe, kMine}, {"QBASIC.EXE", kPatched, 0604, kNobody, kNoGroup}},
     .also = expect_seen("65534:65534 0606 1 -, descriptors ok")},
    {.name = "LockFileOfNobodyInItsOwnFolder",
     .what = "run by nobody in its own folder that its group may write",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             folder_of(kNobody, kNoGroup, 0770)(s);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
         },
     .launch = holding_the_lock(true),
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0644, kNobody, kNoGroup}, {"QBASIC.EXE", kPatched, 0644, kNobody, kNoGroup}},
     .also = expect_seen("65534:65534 0660 1 -, descriptors ok")},
    // BRENNICK.LCK made beforehand by someone who may write the folder.
    {.name = "LockFilePlantedAsAHardLink",
     .what = "BRENNICK.LCK a hard link of another's file: never taken, chmodded or chowned",
     .prepare = planted_lock(
         [](const Scene& s) { ASSERT_EQ(0, link(outside_file(s).c_str(), in_folder(s, kLockFile).c_str())); }),
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .outside_after = kOutside,
     .also = expect_seen(std::to_string(kMe) + ":" + std::to_string(kMine) + " 0600 1 -, descriptors ok")},
    {.name = "LockFilePlantedAsALink",
     .what = "BRENNICK.LCK a symbolic link to another's file: never followed",
     .prepare = planted_lock(
         [](const Scene& s) { ASSERT_EQ(0, symlink(outside_file(s).c_str(), in_folder(s, kLockFile).c_str())); }),
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .outside_after = kOutside,
     .also = expect_seen(std::to_string(kMe) + ":" + std::to_string(kMine) + " 0600 1 -, descriptors ok")},
    {.name = "LockFilePlantedAsAFifo",
     .what = "BRENNICK.LCK a FIFO: never opened",
     .prepare = planted_lock([](const Scene& s) { ASSERT_EQ(0, mkfifo(in_folder(s, kLockFile).c_str(), 0666)); }),
     .launch = holding_the_lock(),
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also = expect_seen(std::to_string(kMe) + ":" + std::to_string(kMine) + " 0600 1 -, descriptors ok")},
    {.name = "StandardOutputClosedBesideAPlantedLockFile",
     .what = "standard output closed, BRENNICK.LCK a hard link of another's file: no line goes into a file",
     .prepare = planted_lock(
         [](const Scene& s) { ASSERT_EQ(0, link(outside_file(s).c_str(), in_folder(s, kLockFile).c_str())); }),
     .launch = {.stop_at = "read@QBASIC.EXE:1",
                .on_stop =
                    [](Scene& s) {
                        char target[256] = "";
                        const std::string fd1 = "/proc/" + std::to_string(s.running) + "/fd/1";
                        const ssize_t n = readlink(fd1.c_str(), target, sizeof target - 1);
                        s.seen = n > 0 ? std::string(target, static_cast<size_t>(n)) : "(closed)";
                    },
                .stdout_closed = true},
     .out = "",
     .after = {kBackedUp, kPatchedProgram},
     .outside_after = kOutside,
     .also = expect_seen("/dev/null")},
    {.name = "LockRefusedByTheFileSystem",
     .what = "a file system that refuses the lock (ENOLCK): the lock file made for it does not stay",
     .prepare = program_only,
     .launch = {.shim = "enolck"},
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "LockFileChangesHandsWhileWaiting",
     .what = "the lock file the run waits on is removed and a new one taken: the run waits for that one",
     .prepare = program_only,
     .drive = lock_file_changes_hands,
     .out = kBannerText + as_text({lines::kWaiting, lines::kCopying, lines::kComplete}) + kFinalWaitText,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "SignalRightAfterTheWaitingText",
     .what = "SIGTERM right after the waiting line's text is written: the line goes out whole",
     .prepare = program_only,
     .drive =
         [](Scene& s) {
             FolderLock held(s.folder);
             EXPECT_TRUE(held.held());
             return launch(Launch{.shim = std::string("term-after=") + lines::kWaiting}, s);
         },
     .out = kBannerText + as_text({lines::kWaiting, lines::kAborted}),
     .after = {kUntouched}},
    {.name = "BackupOfAnotherRunWhileTheBannerWaits",
     .what = "a first look that waits for another run, then a lower-case backup made while the banner waits",
     .prepare = [](Scene&) {},
     .drive = backup_made_while_the_banner_waits,
     .out = as_text({lines::kCopying, lines::kComplete}),
     .after = {{"qbasic.bak", kOriginal}, {"qbasic.exe", kPatched}}},
};

INSTANTIATE_TEST_SUITE_P(Lock, Hostile, ::testing::ValuesIn(kRows), row_name);

}  // namespace
