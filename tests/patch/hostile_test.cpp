// The real program in a real folder, set up as a hostile user (or an
// unlucky one) would leave it: links as the working copy's name, a rename
// cut half-way, an open umask, ACLs and extended attributes, a setgid folder,
// lower-case names, a file size limit, a second run while a report waits, a
// rename the folder refuses, a stop the program never saw, a file too large
// for 32-bit positions; and another user's moves made certain by a preloaded
// shim (hostile_shim.cpp): the working copy swapped for a link at each
// reopen or before its rename, a file made at a rename's new name,
// QBASIC.EXE changed meanwhile. Each row checks what the user is told, the
// names left in the folder with their bytes, modes and owners, and any file
// outside it (its bytes, mode, owner and ACL).
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/loop_disk.h"
#include "tests/support/overlay.h"
#include "tests/support/printed.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"
#include "tests/support/tmpfs.h"

namespace {

const std::string kProgram = BRENNICK_BINARY;
const std::string kFaulty = BRENNICK_FAULTY;
const std::string kShim = BRENNICK_SHIM;
const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;
const gid_t kOtherGroup = 100;  // a group the runner is not in
const uid_t kMe = geteuid();
const gid_t kMine = getegid();

const std::string kOriginal = sample_program(200000, {{150000, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 150000);
const std::string kOutside = "a file of someone else's";
const std::string kStale = "an earlier run's backup";
const std::string kUpdate = sample_program(200000, {{150000, "*.TXT"}, {100, "updated"}});

// One entry the folder must hold afterwards. Unset fields are not checked.
struct Entry {
    std::string name;
    std::optional<std::string> bytes{};
    mode_t mode = 0;
    std::optional<uid_t> owner{};
    std::optional<gid_t> group{};
    std::optional<std::string> link{};  // the entry is a symbolic link to this
};

struct Scene {
    TempDir* dir = nullptr;
    TempDir* outside = nullptr;
    std::string saved;      // what a row keeps from before the run
    std::string folder;     // where the program runs: dir, or a disk of the row's own in it
    std::string elsewhere;  // where the outside file is: outside, or beside folder on that disk
    time_t started = 0;     // when the run started
    pid_t running = -1;     // the run, while it is stopped
    pid_t writer = -1;      // another's process waiting to write to a FIFO, or -1
    std::string seen;       // what was seen of the run while it was stopped
};

// How the program is run: a process with redirected input, or on a
// pseudo-terminal driven by the row itself.
struct Launch {
    std::string keys = "\r\r";
    std::optional<mode_t> umask_of_run{};
    bool as_nobody = false;                 // uid nobody, groups nogroup only
    rlim_t file_size_limit = 0;             // bytes; 0: none
    std::string stop_at{};                  // the simulated program, stopped at this call
    std::function<void(Scene&)> on_stop{};  // what the test does while it is stopped (default: notes the copy's mode)
    std::string fault{};                    // the simulated program with these faults (BRENNICK_FAULT)
    std::string shim{};                     // another user's moves (BRENNICK_SHIM); {outside} names their file
    bool stdout_closed = false;             // the run starts with its standard output closed
};

// What a row needs of the machine; a row whose needs are not met is skipped.
struct Needs {
    bool root = false;
    bool acl = false;                        // ACLs and user attributes on the temporary folder
    bool chattr = false;                     // immutable and append-only files there
    bool tmpfs = false;                      // a small tmpfs mounted for the row
    bool small_disk_where_possible = false;  // the same where one can be mounted, else the temporary folder
    // A disk image of the row's own (LoopDisk), the folder and the outside
    // file on it.
    std::optional<LoopDisk::Kind> disk{};
    // The folder an overlay (Overlay): the row prepares its lower folder,
    // then the overlay is mounted and the program runs in it.
    bool overlay = false;
};

struct Row {
    const char* name;  // the test's name
    const char* what;
    Needs needs{};
    std::function<void(Scene&)> prepare{};
    Launch launch{};
    std::function<RunResult(Scene&)> drive{};  // instead of launch, when set
    std::string out{};                         // the exact output; for a terminal, a part of it
    std::vector<Entry> after{};
    // The outside file's bytes; it must also keep its mode (outside_mode),
    // owner and no ACL.
    std::optional<std::string> outside_after{};
    mode_t outside_mode = 0640;
    std::function<void(Scene&)> also{};  // checks of the row's own
};

std::string outside_file(const Scene& s) {
    return s.elsewhere + "/theirs";
}

std::string in_folder(const Scene& s, const std::string& name) {
    return s.folder + "/" + name;
}

std::string with_outside(std::string text, const Scene& s) {
    const std::string mark = "{outside}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), outside_file(s));
    }
    return text;
}

// The program a launch runs: the simulated one when it stops or faults.
const std::string& program_of(const Launch& l) {
    const bool simulated = !l.stop_at.empty() || !l.fault.empty();
    return simulated ? kFaulty : kProgram;
}

// Whether nobody may run the launch's program (and load its shim) where the
// build put them: a build in a private folder (mktemp -d makes one 0700)
// cannot be reached by another user.
bool nobody_can_run(const Launch& l) {
    const pid_t pid = fork();
    if (pid == 0) {
        const gid_t groups[] = {kNoGroup};
        if (setgroups(1, groups) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(2);
        const bool shim_readable = l.shim.empty() || access(kShim.c_str(), R_OK) == 0;
        _exit(access(program_of(l).c_str(), X_OK) == 0 && shim_readable ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run of the program, started: a process with redirected input.
pid_t start(const Launch& l, const Scene& s, const TempDir& io) {
    const std::string& program = program_of(l);
    const std::string fault = l.stop_at.empty() ? l.fault : l.stop_at + ":stop";
    const std::string shim = with_outside(l.shim, s);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(io.file("keys").c_str(), O_RDONLY);
        int out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(s.folder.c_str()) != 0) _exit(126);
        // Only the standard streams go to the run: whatever else the test's
        // process holds (a lock of the folder, the harness's own files) is
        // not the run's.
        close_range(3, ~0U, 0);
        if (l.stdout_closed) close(1);
        if (!fault.empty()) setenv("BRENNICK_FAULT", fault.c_str(), 1);
        if (!shim.empty()) {
            setenv("BRENNICK_SHIM", shim.c_str(), 1);
            setenv("LD_PRELOAD", kShim.c_str(), 1);
            // A sanitizer build's runtime must come first; the shim only wraps calls.
            const char* asan = getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
            setenv("ASAN_OPTIONS", options.c_str(), 1);
        }
        if (l.umask_of_run) umask(*l.umask_of_run);
        if (l.file_size_limit != 0) {
            struct rlimit limit = {l.file_size_limit, l.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (l.as_nobody) {
            const gid_t groups[] = {kNoGroup};
            if (setgroups(1, groups) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(126);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

RunResult ended(pid_t pid, int status, const TempDir& io) {
    RunResult r;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.out = io.exists("out") ? io.read("out") : "";
    (void)pid;
    return r;
}

RunResult launch(const Launch& l, Scene& s) {
    TempDir io;
    io.write("keys", l.keys);
    const pid_t pid = start(l, s, io);
    int status = 0;
    bool done = false;
    if (!l.stop_at.empty()) {
        if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
            s.running = pid;
            if (l.on_stop) l.on_stop(s);
            s.running = -1;
            kill(pid, SIGCONT);
        } else {
            ADD_FAILURE() << "the run did not stop at " << l.stop_at;
            done = true;
        }
    }
    if (!done) waitpid(pid, &status, 0);
    return ended(pid, status, io);
}

std::string xattr_of(const std::string& path, const char* name) {
    char value[4096];
    ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(n));
}

void write_mode(const TempDir& dir, const std::string& name, const std::string& bytes, mode_t mode) {
    dir.write(name, bytes);
    ASSERT_EQ(0, chmod(dir.file(name).c_str(), mode));
}

// Runs a tool of the acl, attr or e2fsprogs package, quietly; true when it succeeded.
bool run_tool(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file system without ACLs or user attributes skips the row that needs them.
bool supports_acl_and_xattr(const TempDir& dir) {
    const std::string probe = dir.file("probe");
    write_file(probe, "");
    bool ok = run_tool({"setfacl", "-m", "u:nobody:rwx", probe}) &&
              run_tool({"setfattr", "-n", "user.probe", "-v", "1", probe});
    unlink(probe.c_str());
    return ok;
}

// Nor can every file system (or runner) make a file immutable.
bool supports_chattr(const TempDir& dir) {
    const std::string probe = dir.file("probe");
    write_file(probe, "");
    bool ok = run_tool({"chattr", "+i", probe}) && run_tool({"chattr", "-i", probe});
    unlink(probe.c_str());
    return ok;
}

// The outside file of a passwd-like kind: someone else's, 0640, no ACL.
void their_file(const Scene& s) {
    write_file(outside_file(s), kOutside);
    ASSERT_EQ(0, chmod(outside_file(s).c_str(), 0640));
    if (geteuid() == 0) {
        ASSERT_EQ(0, chown(outside_file(s).c_str(), kNobody, kNoGroup));
    }
}

const char kLockFile[] = "BRENNICK.LCK";

// The folder locked as another run would lock it, for as long as it lives.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(open((folder + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        if (fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
            close(fd_);
            fd_ = -1;
        }
        path_ = folder + "/" + kLockFile;
    }
    ~FolderLock() {
        if (fd_ < 0) return;
        unlink(path_.c_str());
        close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
    std::string path_;
};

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
    const pid_t pid = start(Launch{}, s, io);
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

// Someone else's update of QBASIC.EXE while the run works on its copy.
void rewrite_program(Scene& s) {
    s.dir->write("QBASIC.EXE", kUpdate);
}

void replace_program(Scene& s) {
    s.dir->write("new", kUpdate);
    chmod(s.dir->file("new").c_str(), 0644);
    rename(s.dir->file("new").c_str(), s.dir->file("QBASIC.EXE").c_str());
}

// A time long before any run.
const struct timespec kLongAgo = {946684800, 0};  // 2000-01-01

time_t mtime_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

const std::string kDone = run_ending_with(lines::kComplete);
const std::string kNothingFound = run_ending_with(lines::kNotFound);
const std::string kCopyRefused = run_ending_with(lines::kCopyFailed);
const std::string kUnreadable = run_ending_with(lines::kReadFailed);
const std::string kChangedMeanwhile = run_ending_with(lines::kChanged);

const Entry kBackedUp = {"QBASIC.BAK", kOriginal, 0644, kMe, kMine};
const Entry kPatchedProgram = {"QBASIC.EXE", kPatched, 0644, kMe, kMine};
const Entry kUntouched = {"QBASIC.EXE", kOriginal, 0644, kMe, kMine};
const Entry kStaleBackup = {"QBASIC.BAK", kStale, 0644, kMe, kMine};

void program_and_stale_backup(Scene& s) {
    write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
    write_mode(*s.dir, "QBASIC.BAK", kStale, 0644);
}

void program_only(Scene& s) {
    write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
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
    const pid_t run = start(Launch{}, s, io);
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

// A file capability: the kernel's revision-2 record granting CAP_NET_RAW.
std::string net_raw_capability() {
    const uint32_t record[5] = {0x02000001u, 1u << 13, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(record), sizeof record);
}

void program_in_folder(const Scene& s) {
    write_file(in_folder(s, "QBASIC.EXE"), kOriginal);
    ASSERT_EQ(0, chmod(in_folder(s, "QBASIC.EXE").c_str(), 0644));
}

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

// The writer's own QBASIC.EXE is in the folder for the copy; another user's
// file, with that user's mode and a user attribute, waits outside.
void writers_program_and_their_file(Scene& s) {
    write_mode(*s.dir, "QBASIC.EXE", kUpdate, 0644);
    write_file(outside_file(s), kOriginal);
    ASSERT_EQ(0, chmod(outside_file(s).c_str(), 0640));
    ASSERT_TRUE(run_tool({"setfattr", "-n", "user.owner", "-v", "theirs", outside_file(s)}));
    ASSERT_EQ(0, chown(outside_file(s).c_str(), kNobody, kNoGroup));
}

// Once the copy is made, the writer moves its own file aside and puts the
// other user's in its place.
void their_file_put_in_place(Scene& s) {
    ASSERT_EQ(0, rename(s.dir->file("QBASIC.EXE").c_str(), s.dir->file("WRITER.EXE").c_str()));
    ASSERT_EQ(0, rename(outside_file(s).c_str(), s.dir->file("QBASIC.EXE").c_str()));
}

// The copy the writer took at the carry has the writer's bytes: it must
// not have the other user's owner, mode or attributes either.
void stolen_copy_is_not_theirs(Scene& s) {
    const std::string stolen = s.dir->file("STOLEN");
    struct stat st;
    ASSERT_EQ(0, lstat(stolen.c_str(), &st));
    EXPECT_EQ(st.st_uid, kMe) << "the writer's bytes were given the other user's owner";
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the writer's bytes were given the other user's mode";
    EXPECT_EQ(xattr_of(stolen, "user.owner"), "(none)") << "the writer's bytes were given the other user's attribute";
}

// The original and an earlier backup in the lower folder of an overlay.
void program_and_stale_backup_below(const Scene& s) {
    write_file(in_folder(s, "QBASIC.EXE"), kOriginal);
    ASSERT_EQ(0, chmod(in_folder(s, "QBASIC.EXE").c_str(), 0644));
    write_file(in_folder(s, "QBASIC.BAK"), kStale);
    ASSERT_EQ(0, chmod(in_folder(s, "QBASIC.BAK").c_str(), 0644));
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
    // QBASIC.$$$ is the program's own name: a leftover file of that name,
    // even a hard link of another file, is replaced as it is; a read-only one
    // the run does not make writable (it changes no file it did not make), so
    // it is in the way, as anything there that is not a file is: named in
    // the message, it stays as it was, and nothing else changes.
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
    {.name = "OpenUmask",
     .what = "umask 000: the copy is private while it is written",
     .prepare = [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640); },
     .launch = {.umask_of_run = mode_t{0}, .stop_at = "read@QBASIC.EXE:1"},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0640, kMe, kMine}, {"QBASIC.EXE", kPatched, 0640, kMe, kMine}},
     .also = [](Scene& s) { EXPECT_EQ(s.saved, "0600") << "the copy's mode while it was being written"; }},
    {.name = "AclWithAWideMask",
     .what = "an ACL with a mask wider than the group, and a user attribute",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             const std::string exe = s.dir->file("QBASIC.EXE");
             ASSERT_TRUE(run_tool({"setfacl", "-m", "u:nobody:rwx,g::---", exe}));
             ASSERT_TRUE(run_tool({"setfattr", "-n", "user.origin", "-v", "MS-DOS 5.0", exe}));
             s.saved = xattr_of(exe, "system.posix_acl_access");
         },
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0670, kMe, kMine}, {"QBASIC.EXE", kPatched, 0670, kMe, kMine}},
     .also =
         [](Scene& s) {
             const std::string exe = s.dir->file("QBASIC.EXE");
             EXPECT_EQ(xattr_of(exe, "system.posix_acl_access"), s.saved) << "the same ACL: nobody rwx, group none";
             EXPECT_EQ(xattr_of(exe, "user.origin"), "MS-DOS 5.0");
         }},
    {.name = "AclThatCannotBeSet",
     .what = "an ACL that cannot be carried: the owning group keeps what the ACL gave it, write included",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             ASSERT_TRUE(run_tool({"setfacl", "-m", "u:nobody:rwx,g::rw-", s.dir->file("QBASIC.EXE")}));
         },
     .launch = {.shim = "fail-perm-copy"},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0670, kMe, kMine}, {"QBASIC.EXE", kPatched, 0660, kMe, kMine}},
     .also = [](Scene& s) { EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "system.posix_acl_access"), "(none)"); }},
    {.name = "DefaultAclOnTheFolder",
     .what = "a default ACL on the folder: the new QBASIC.EXE has the original's minimal ACL",
     .needs = {.acl = true},
     .prepare =
         [](Scene& s) {
             ASSERT_TRUE(run_tool({"setfacl", "-d", "-m", "u:nobody:rwx", s.dir->path()}));
             s.dir->write("QBASIC.EXE", kOriginal);
             ASSERT_TRUE(run_tool({"setfacl", "-b", s.dir->file("QBASIC.EXE")}));
             ASSERT_EQ(0, chmod(s.dir->file("QBASIC.EXE").c_str(), 0775));
         },
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0775, kMe, kMine}, {"QBASIC.EXE", kPatched, 0775, kMe, kMine}},
     .also =
         [](Scene& s) {
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "system.posix_acl_access"), "(none)")
                 << "no named entry, no mask";
         }},
    {.name = "SetgidFolder",
     .what = "a setgid folder, run by the owner in another group",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chown(s.dir->path().c_str(), 0, kOtherGroup));
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 02777));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
         },
     .launch = {.as_nobody = true},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0640, kNobody, kNoGroup}, {"QBASIC.EXE", kPatched, 0640, kNobody, kNoGroup}}},
    {.name = "GroupThatCannotBeCarried",
     .what = "an owner who is not in the original's group: no group bits",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chown(s.dir->path().c_str(), kNobody, kNoGroup));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0660);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kOtherGroup));
         },
     .launch = {.as_nobody = true},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0660, kNobody, kOtherGroup},
               {"QBASIC.EXE", kPatched, 0600, kNobody, kNoGroup}}},
    {.name = "LowerCaseNames",
     .what = "lower-case names, a stale backup among them",
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "qbasic.exe", kOriginal, 0644);
             write_mode(*s.dir, "qbasic.bak", kOutside, 0644);
         },
     .out = kDone,
     .after = {{"qbasic.bak", kOriginal, 0644, kMe, kMine}, {"qbasic.exe", kPatched, 0644, kMe, kMine}}},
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
    {.name = "WorkingCopySwappedAtEachOpen",
     .what = "QBASIC.$$$ swapped for a link to another's file at each open after its create",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
         },
     .launch = {.shim = "symlink@reopen={outside}"},
     .out = kUnreadable,
     .after = {{.name = "QBASIC.$$$", .link = "{outside}"}, kUntouched},
     .outside_after = kOutside},
    {.name = "WorkingCopySwappedBeforeItsRename",
     .what = "QBASIC.$$$ swapped for a link to another's file just before it becomes QBASIC.EXE",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
         },
     .launch = {.shim = "symlink@rename={outside}"},
     .out = as_text(untrapped_lines("File not found", kPlaceSwapIn)),
     .after = {{.name = "QBASIC.$$$", .link = "{outside}"}, kUntouched},
     .outside_after = kOutside},
    {.name = "HardLinkMadeInTheCreatesWindow",
     .what = "QBASIC.$$$ made a hard link of another's file between the check and the create",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
         },
     .launch = {.shim = "link@create={outside}"},
     .out = kCopyRefused,
     .after = {kUntouched},
     .outside_after = kOutside},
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
    {.name = "SizeThatCannotBeHad",
     .what = "the working copy's size cannot be had (a device error): not read, not 'not located'",
     .prepare = program_only,
     .launch = {.fault = "seek@QBASIC.$$$:2:device=12"},
     .out = kUnreadable,
     .after = {kUntouched}},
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
    {.name = "DeviceErrorOnTheBackupsLstat",
     .what = "every look at QBASIC.BAK fails with EIO: a device error where it is needed, not a missing file",
     .prepare = program_and_stale_backup,
     .launch = {.shim = "eio-look=QBASIC.BAK"},
     // Find-first cannot tell, so the rename onto it is where it stops.
     .out = as_text(untrapped_lines("Device I/O error", kPlaceRenameToBackup)),
     .after = {kStaleBackup, kUntouched}},
    {.name = "ReadInterrupted",
     .what = "a read interrupted by a signal (EINTR) is done again",
     .prepare = program_only,
     .launch = {.shim = "eintr-read"},
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram}},
    {.name = "TheTwoTimes",
     .what = "the patched QBASIC.EXE has the run's time, QBASIC.BAK the original's",
     .prepare =
         [](Scene& s) {
             program_only(s);
             const struct timespec times[2] = {kLongAgo, kLongAgo};
             ASSERT_EQ(0, utimensat(AT_FDCWD, s.dir->file("QBASIC.EXE").c_str(), times, 0));
         },
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also =
         [](Scene& s) {
             EXPECT_EQ(mtime_of(s.dir->file("QBASIC.BAK")), kLongAgo.tv_sec);
             EXPECT_GE(mtime_of(s.dir->file("QBASIC.EXE")), s.started);
         }},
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
     .launch =
         {.stop_at = "read@QBASIC.EXE:1",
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
     .launch =
         {.stop_at = "op-rename:1",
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
    // What the new QBASIC.EXE carries, and what goes wrong while it is given.
    {.name = "CarryThatFails",
     .what = "the owner's change fails (EIO): the copy goes, and the user is told",
     .prepare = program_only,
     .launch = {.shim = "eio-fchown"},
     .out = run_ending_with(lines::kNotFinished),
     .after = {kUntouched}},
    {.name = "SymlinkBeforeTheCarry",
     .what = "QBASIC.$$$ a link to another's file when what it carries is given",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
         },
     .launch = {.shim = "symlink@carry={outside}"},
     .out = as_text(untrapped_lines("File not found", kPlaceDeleteWorkingCopy)),
     .after = {{.name = "QBASIC.$$$", .link = "{outside}"}, kUntouched},
     .outside_after = kOutside},
    {.name = "HardLinkBeforeTheCarry",
     .what = "QBASIC.$$$ a hard link of another's file when what it carries is given",
     .prepare =
         [](Scene& s) {
             program_only(s);
             their_file(s);
         },
     .launch = {.shim = "link@carry={outside}"},
     .out = as_text(untrapped_lines("File not found", kPlaceDeleteWorkingCopy)),
     .after = {{"QBASIC.$$$", kOutside}, kUntouched},
     .outside_after = kOutside},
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
    {.name = "SetUserIdOriginal",
     .what = "a set-user-ID, set-group-ID original: the new QBASIC.EXE has neither bit",
     .needs = {.root = true},
     .prepare = [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 06755); },
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 06755, kMe, kMine}, {"QBASIC.EXE", kPatched, 0755, kMe, kMine}}},
    {.name = "FileCapabilitiesAreNotCarried",
     .what = "an original with a file capability: the new QBASIC.EXE has none",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             program_only(s);
             const std::string capability = net_raw_capability();
             ASSERT_EQ(0, setxattr(s.dir->file("QBASIC.EXE").c_str(), "security.capability", capability.data(),
                                   capability.size(), 0));
         },
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also =
         [](Scene& s) {
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.BAK"), "security.capability"), net_raw_capability());
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "security.capability"), "(none)");
         }},
    // The working copy's name given to something else by a writer of the folder.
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
    // The run holds what it acts on: a file it did not make is never
    // changed, what the copy carries comes from the file copied, and the
    // files it holds cannot be replaced by others under the same number.
    {.name = "TheirReadOnlyFileAsALeftoverTakenBackMeanwhile",
     .what = "another user's read-only file renamed in as QBASIC.$$$, and back out while the run opens QBASIC.EXE",
     .needs = {.root = true},
     .prepare = their_read_only_file_as_leftover,
     .launch = {.stop_at = "open@QBASIC.EXE:2", .on_stop = their_file_taken_back},
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .outside_after = kOutside,
     .outside_mode = 0444},
    {.name = "CarryReadsTheFileCopied",
     .what = "the writer's QBASIC.EXE copied, another's put in its place, the copy stolen at its change of owner",
     .needs = {.root = true, .acl = true},
     .prepare = writers_program_and_their_file,
     .launch = {.stop_at = "close@QBASIC.$$$:2", .on_stop = their_file_put_in_place, .shim = "steal@fchown=STOLEN"},
     .out = kChangedMeanwhile,
     .after = {{"QBASIC.EXE", kOriginal, 0640, kNobody, kNoGroup},
               {"WRITER.EXE", kUpdate, 0644},
               {"STOLEN", patched_at(kUpdate, 150000)}},
     .also = stolen_copy_is_not_theirs},
    {.name = "WorkingCopyMadeAgainAtItsCloseWithoutBirthTimes",
     .what = "on a disk without birth times, QBASIC.$$$ deleted at its close and files made to take its inode number",
     .needs = {.root = true, .disk = LoopDisk::Kind::kExt4WithoutBirthTimes},
     .prepare = program_in_folder,
     .launch = {.shim = "reuse@close"},
     .out = kUnreadable,
     .after = {{"NO-REUSE"}, kUntouched}},
    {.name = "RootRunWhoseChangeOfOwnerIsRefused",
     .what = "a root run whose change of owner is refused (EPERM): the copy is not left root's",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0600);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
         },
     .launch = {.shim = "eperm-fchown"},
     .out = run_ending_with(lines::kNotFinished),
     .after = {{"QBASIC.EXE", kOriginal, 0600, kNobody, kNoGroup}}},
    {.name = "AttributeTheRunnerMayNotSet",
     .what = "an original with a security attribute that its owner may not set: left out, the patch goes on",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chown(s.dir->path().c_str(), kNobody, kNoGroup));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
             ASSERT_EQ(0, setxattr(s.dir->file("QBASIC.EXE").c_str(), "security.brennick", "x", 1, 0));
         },
     .launch = {.as_nobody = true},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0644, kNobody, kNoGroup}, {"QBASIC.EXE", kPatched, 0644, kNobody, kNoGroup}},
     .also =
         [](Scene& s) {
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.BAK"), "security.brennick"), "x");
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "security.brennick"), "(none)");
         }},
    {.name = "OverlayWithTheProgramBelow",
     .what = "QBASIC.EXE and an earlier QBASIC.BAK in an overlay's lower folder: copied up as they are renamed",
     .needs = {.root = true, .overlay = true},
     .prepare = program_and_stale_backup_below,
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0644}, {"QBASIC.EXE", kPatched, 0644}}},
    {.name = "BackupOfAnotherRunWhileTheBannerWaits",
     .what = "a first look that waits for another run, then a lower-case backup made while the banner waits",
     .prepare = [](Scene&) {},
     .drive = backup_made_while_the_banner_waits,
     .out = as_text({lines::kCopying, lines::kComplete}),
     .after = {{"qbasic.bak", kOriginal}, {"qbasic.exe", kPatched}}},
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
    {.name = "LowerCaseNamesAndARefusedSwapIn",
     .what = "lower-case names, the swap refused: the backup, renamed in lower case, is found to go back",
     .prepare = [](Scene& s) { write_mode(*s.dir, "qbasic.exe", kOriginal, 0644); },
     .launch = {.fault = "op-rename@QBASIC.$$$:1:dos=5"},
     .out = as_text(untrapped_lines("File already exists", kPlaceSwapIn)),
     .after = {{"qbasic.exe", kOriginal, 0644}, {"QBASIC.$$$", kPatched}}},
};

// The names in a folder, sorted, but for a mount point in it.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "disk") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the row needs that the machine lacks, or empty.
std::string missing(const Needs& needs, const TempDir& dir) {
    if (needs.root && geteuid() != 0) return "needs root";
    if (needs.acl && !supports_acl_and_xattr(dir)) return "the temporary folder takes no ACLs or user attributes";
    if (needs.chattr && !supports_chattr(dir)) return "the temporary folder takes no immutable files";
    return "";
}

void expect_entry(const Entry& e, const Scene& s) {
    SCOPED_TRACE(e.name);
    const std::string path = s.folder + "/" + e.name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        ADD_FAILURE() << "missing";
        return;
    }
    if (e.link) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        EXPECT_TRUE(S_ISLNK(st.st_mode) && n > 0 &&
                    std::string(target, static_cast<size_t>(n)) == with_outside(*e.link, s));
        return;
    }
    if (e.bytes) {
        EXPECT_TRUE(S_ISREG(st.st_mode) && read_file(path) == *e.bytes);
    }
    if (e.mode != 0) {
        EXPECT_EQ(st.st_mode & 07777, e.mode);
    }
    if (e.owner) {
        EXPECT_EQ(st.st_uid, *e.owner);
    }
    if (e.group) {
        EXPECT_EQ(st.st_gid, *e.group);
    }
}

class Hostile : public ::testing::TestWithParam<Row> {};

TEST_P(Hostile, KeepsTheOriginalAndTellsTheTruth) {
    const Row& row = GetParam();
    SCOPED_TRACE(std::string(row.name) + ": " + row.what);
    TempDir dir, outside;
    const std::string lacks = missing(row.needs, dir);
    if (!lacks.empty()) GTEST_SKIP() << lacks;
    if (row.launch.as_nobody && !nobody_can_run(row.launch)) {
        GTEST_SKIP() << "nobody cannot reach the program where it was built (a private folder)";
    }
    std::unique_ptr<Tmpfs> small;
    std::unique_ptr<LoopDisk> disk;
    std::unique_ptr<Overlay> layers;
    Scene scene;
    scene.dir = &dir;
    scene.outside = &outside;
    scene.folder = dir.path();
    scene.elsewhere = outside.path();
    if (row.needs.tmpfs || (row.needs.small_disk_where_possible && geteuid() == 0)) {
        small = std::make_unique<Tmpfs>(dir.file("disk"), "size=1m");
        if (small->mounted()) {
            scene.folder = small->path();
        } else if (row.needs.tmpfs) {
            GTEST_SKIP() << "no tmpfs: " << small->why_not();
        }
    }
    if (row.needs.disk) {
        disk = std::make_unique<LoopDisk>(dir.file("disk.img"), dir.file("disk"), *row.needs.disk);
        if (!disk->mounted()) GTEST_SKIP() << "no disk of its own: " << disk->why_not();
        scene.folder = disk->path() + "/run";
        scene.elsewhere = disk->path() + "/outside";
        ASSERT_EQ(0, mkdir(scene.folder.c_str(), 0700));
        ASSERT_EQ(0, mkdir(scene.elsewhere.c_str(), 0700));
    }
    if (row.needs.overlay) {
        layers = std::make_unique<Overlay>(dir.file("layers"));
        scene.folder = layers->lower();
    }
    // Another's process that waits on a FIFO goes when the row does.
    struct Reaper {
        Scene& scene;
        ~Reaper() {
            if (scene.writer <= 0) return;
            kill(scene.writer, SIGKILL);
            waitpid(scene.writer, nullptr, 0);
        }
    } reaper{scene};
    row.prepare(scene);
    if (testing::Test::HasFatalFailure()) return;
    if (layers) {
        if (!layers->mount()) GTEST_SKIP() << "no overlay: " << layers->why_not();
        scene.folder = layers->path();
    }
    Launch l = row.launch;
    if (!l.stop_at.empty() && !l.on_stop) {
        l.on_stop = [](Scene& s) {
            char text[8];
            snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode_of(s.dir->file("QBASIC.$$$"))));
            s.saved = text;
        };
    }
    scene.started = time(nullptr);
    RunResult r = row.drive ? row.drive(scene) : launch(l, scene);
    ASSERT_NE(r.exit_code, 126) << "the program could not be started so";
    EXPECT_EQ(r.exit_code, 0);
    if (row.drive) {
        // A terminal echoes CR LF: compare the lines without it.
        std::string out;
        for (char c : r.out) {
            if (c != '\r') out += c;
        }
        EXPECT_NE(out.find(row.out), std::string::npos) << out;
    } else {
        EXPECT_EQ(r.out, row.out);
    }
    // Whatever the row made fixed is made removable again.
    if (row.needs.chattr) {
        (void)run_tool({"chattr", "-i", "-a", scene.folder});
        for (const char* name : {"QBASIC.EXE", "QBASIC.BAK"}) {
            (void)run_tool({"chattr", "-i", "-a", scene.folder + "/" + name});
        }
    }
    if (chmod(scene.folder.c_str(), 0700) != 0) ADD_FAILURE() << "the folder is gone";
    std::vector<std::string> names;
    for (const Entry& e : row.after) {
        names.push_back(e.name);
        expect_entry(e, scene);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names_in(scene.folder), names);
    if (row.outside_after) {
        const std::string theirs = outside_file(scene);
        EXPECT_EQ(read_file(theirs), *row.outside_after);
        EXPECT_EQ(mode_of(theirs), row.outside_mode);
        EXPECT_EQ(xattr_of(theirs, "system.posix_acl_access"), "(none)");
        struct stat st;
        if (geteuid() == 0 && stat(theirs.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_uid, kNobody);
            EXPECT_EQ(st.st_gid, kNoGroup);
        }
    }
    if (row.also) row.also(scene);
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.what;
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Folders, Hostile, ::testing::ValuesIn(kRows), row_name);

}  // namespace
