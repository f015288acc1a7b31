// The real program in a real folder, set up as a hostile user (or an
// unlucky one) would leave it: links as the working copy's name, a rename
// cut half-way, an open umask, ACLs and extended attributes, a setgid folder,
// lower-case names, a file size limit, a second run while a report waits, a
// rename the folder refuses, a stop the program never saw, a file too large
// for 32-bit positions. Each row checks what the user is told, the names left
// in the folder with their bytes, modes and owners, and any file outside it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/mainflow/expected.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs.h"

namespace {

const std::string kProgram = BRENNICK_BINARY;
const std::string kFaulty = BRENNICK_FAULTY;
const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;
const gid_t kOtherGroup = 100;  // a group the runner is not in
const uid_t kMe = geteuid();
const gid_t kMine = getegid();

const std::string kOriginal = sample_program(200000, {{150000, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 150000);
const std::string kOutside = "a file of someone else's";

std::string untrapped(const std::string& message, const std::string& place) {
    return "\n" + report_line(message, place) + "\n";
}

// One entry the folder must hold afterwards. Unset fields are not checked.
struct Entry {
    std::string name;
    std::optional<std::string> bytes;
    mode_t mode = 0;
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
};

// How the program is run: a process with redirected input, or on a
// pseudo-terminal driven by the row itself.
struct Launch {
    std::string keys = "\r\r";
    std::optional<mode_t> umask_of_run;
    bool as_nobody = false;         // uid nobody, groups nogroup only
    rlim_t file_size_limit = 0;     // bytes; 0: none
    std::string stop_at;            // the simulated program, stopped at this call
    std::function<void()> on_stop;  // what the test does while it is stopped
};

struct Scene {
    TempDir* dir = nullptr;
    TempDir* outside = nullptr;
    std::string saved;  // what a row keeps from before the run
};

struct Row {
    const char* what;
    bool needs_root;
    std::function<void(Scene&)> prepare;
    Launch launch;
    std::function<RunResult(Scene&)> drive;  // instead of launch, when set
    std::string out;                         // the exact output; for a terminal, a part of it
    std::vector<Entry> after;
    std::optional<std::string> outside_after;
    std::function<void(Scene&)> also;  // checks of the row's own
};

RunResult launch(const Launch& l, const TempDir& dir) {
    TempDir io;
    io.write("keys", l.keys);
    const std::string program = l.stop_at.empty() ? kProgram : kFaulty;
    const std::string fault = l.stop_at + ":stop";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(io.file("keys").c_str(), O_RDONLY);
        int out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        if (!l.stop_at.empty()) setenv("BRENNICK_FAULT", fault.c_str(), 1);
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
    int status = 0;
    bool ended = false;
    if (!l.stop_at.empty()) {
        if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
            if (l.on_stop) l.on_stop();
            kill(pid, SIGCONT);
        } else {
            ADD_FAILURE() << "the run did not stop at " << l.stop_at;
            ended = true;
        }
    }
    RunResult r;
    if (!ended) waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.out = io.exists("out") ? io.read("out") : "";
    return r;
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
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

// Runs a tool of the acl or attr package, quietly; true when it succeeded.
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

// The folder locked as another run would lock it, for as long as it lives.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

bool folder_free(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// A run that must wait for the folder's lock, given up by sig, or by the
// key Ctrl+C when sig is 0.
RunResult give_up_waiting(Scene& s, int sig) {
    FolderLock lock(s.dir->path());
    EXPECT_TRUE(lock.held());
    PtySession pty(kProgram, s.dir->path());
    RunResult r;
    EXPECT_TRUE(pty.wait_for("or any other key to abort..."));
    pty.type("\r");
    EXPECT_TRUE(pty.wait_for(kWaiting.substr(0, kWaiting.size() - 1)));
    if (sig == 0) {
        pty.type("\x03");
    } else {
        pty.signal(sig);
    }
    r.exit_code = pty.finish();
    r.out = pty.output();
    return r;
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

const std::string kDone = kBanner + kCopying + kComplete + kFinalWait;
const std::string kNothingFound = kBanner + kCopying + kNotFound + kFinalWait;
const std::string kCopyRefused = kBanner + kCopying + kCopyFailed + kFinalWait;

TEST(Hostile, EachCaseKeepsTheOriginalAndTellsTheTruth) {
    const std::vector<Row> rows = {
        {"QBASIC.$$$ a hard link of QBASIC.EXE",
         false,
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
             ASSERT_EQ(0, link(s.dir->file("QBASIC.EXE").c_str(), s.dir->file("QBASIC.$$$").c_str()));
         },
         {},
         nullptr,
         kDone,
         {{"QBASIC.BAK", kOriginal, 0644, kMe, kMine}, {"QBASIC.EXE", kPatched, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"QBASIC.$$$ a hard link of a file outside the folder",
         false,
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
             write_mode(*s.outside, "theirs", kOutside, 0640);
             ASSERT_EQ(0, link(s.outside->file("theirs").c_str(), s.dir->file("QBASIC.$$$").c_str()));
         },
         {},
         nullptr,
         kDone,
         {{"QBASIC.BAK", kOriginal, 0644, kMe, kMine}, {"QBASIC.EXE", kPatched, 0644, kMe, kMine}},
         kOutside,
         [](Scene& s) { EXPECT_EQ(mode_of(s.outside->file("theirs")), 0640u); }},
        {"the swap's link and unlink cut between the two, then run again",
         false,
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.BAK", kOriginal, 0644);
             write_mode(*s.dir, "QBASIC.EXE", kPatched, 0644);
             ASSERT_EQ(0, link(s.dir->file("QBASIC.EXE").c_str(), s.dir->file("QBASIC.$$$").c_str()));
         },
         {},
         nullptr,
         kNothingFound,
         {{"QBASIC.BAK", kOriginal, 0644, kMe, kMine}, {"QBASIC.EXE", kPatched, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"umask 000: the copy is private while it is written",
         false,
         [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640); },
         {"\r\r", mode_t{0}, false, 0, "read@QBASIC.EXE:1", nullptr},
         nullptr,
         kDone,
         {{"QBASIC.BAK", kOriginal, 0640, kMe, kMine}, {"QBASIC.EXE", kPatched, 0640, kMe, kMine}},
         std::nullopt,
         [](Scene& s) { EXPECT_EQ(s.saved, "0600") << "the copy's mode while it was being written"; }},
        {"an ACL with a mask wider than the group, and a user attribute",
         true,
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             const std::string exe = s.dir->file("QBASIC.EXE");
             ASSERT_TRUE(run_tool({"setfacl", "-m", "u:nobody:rwx,g::---", exe}));
             ASSERT_TRUE(run_tool({"setfattr", "-n", "user.origin", "-v", "MS-DOS 5.0", exe}));
             s.saved = xattr_of(exe, "system.posix_acl_access");
         },
         {},
         nullptr,
         kDone,
         {{"QBASIC.BAK", kOriginal, 0670, kMe, kMine}, {"QBASIC.EXE", kPatched, 0670, kMe, kMine}},
         std::nullopt,
         [](Scene& s) {
             const std::string exe = s.dir->file("QBASIC.EXE");
             EXPECT_EQ(xattr_of(exe, "system.posix_acl_access"), s.saved) << "the same ACL: nobody rwx, group none";
             EXPECT_EQ(xattr_of(exe, "user.origin"), "MS-DOS 5.0");
         }},
        {"a setgid folder, run by the owner in another group",
         true,
         [](Scene& s) {
             ASSERT_EQ(0, chown(s.dir->path().c_str(), 0, kOtherGroup));
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 02777));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
         },
         {"\r\r", std::nullopt, true, 0, "", nullptr},
         nullptr,
         kDone,
         {{"QBASIC.BAK", kOriginal, 0640, kNobody, kNoGroup}, {"QBASIC.EXE", kPatched, 0640, kNobody, kNoGroup}},
         std::nullopt,
         nullptr},
        {"lower-case names, a stale backup among them",
         false,
         [](Scene& s) {
             write_mode(*s.dir, "qbasic.exe", kOriginal, 0644);
             write_mode(*s.dir, "qbasic.bak", kOutside, 0644);
         },
         {},
         nullptr,
         kDone,
         {{"qbasic.bak", kOriginal, 0644, kMe, kMine}, {"qbasic.exe", kPatched, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"a file size limit below the program's size",
         false,
         [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644); },
         {"\r\r", std::nullopt, false, 51200, "", nullptr},
         nullptr,
         kCopyRefused,
         {{"QBASIC.EXE", kOriginal, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"a report waits for its key while a second run starts",
         false,
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
             ASSERT_EQ(0, mkdir(s.dir->file("QBASIC.BAK").c_str(), 0755));
         },
         {},
         [](Scene& s) {
             PtySession first(kProgram, s.dir->path());
             EXPECT_TRUE(first.wait_for("or any other key to abort..."));
             first.type("\r");
             EXPECT_TRUE(first.wait_for("Hit any key to return to system"));
             RunResult second;
             if (folder_free(s.dir->path())) {
                 second = run_program(kProgram, s.dir->path(), "\r\r");
             } else {
                 ADD_FAILURE() << "the folder is still locked while the report waits";
             }
             // The report empties the keyboard after a pause: type until a key is taken.
             for (int tries = 0; tries < 300 && !first.ended_within(200); ++tries) first.type(" ");
             EXPECT_EQ(first.finish(), 0);
             return second;
         },
         kBanner + kCopying + untrapped("File already exists", "0007:0001"),
         {{"QBASIC.BAK", std::nullopt, 0755, kMe, kMine}, {"QBASIC.EXE", kOriginal, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"Ctrl+C while waiting for another run",
         false,
         [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644); },
         {},
         [](Scene& s) { return give_up_waiting(s, 0); },
         kWaiting + kAborted,
         {{"QBASIC.EXE", kOriginal, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"SIGTERM while waiting for another run",
         false,
         [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644); },
         {},
         [](Scene& s) { return give_up_waiting(s, SIGTERM); },
         kWaiting + kAborted,
         {{"QBASIC.EXE", kOriginal, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"a sticky folder refuses the rename, and no backup is there",
         true,
         [](Scene& s) {
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 01777));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
         },
         {"\r\r", std::nullopt, true, 0, "", nullptr},
         nullptr,
         kBanner + kCopying + untrapped("Permission denied", "0007:0001"),
         {{"QBASIC.EXE", kOriginal, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
        {"stopped at the prompt (SIGSTOP), the terminal changed, continued",
         false,
         [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644); },
         {},
         [](Scene& s) {
             PtySession pty(kProgram, s.dir->path(), PtySession::Start::kForegroundJob);
             RunResult r;
             EXPECT_TRUE(pty.wait_for("or any other key to abort..."));
             pty.signal(SIGSTOP);
             EXPECT_EQ(pty.wait_stopped(), SIGSTOP);
             pty.set_settings(pty.initial_settings());  // as a shell leaves it
             pty.signal(SIGCONT);
             // Enter only once the program has taken the terminal back: typed
             // before, the line discipline would already have turned it into LF.
             EXPECT_TRUE(raw_again(pty));
             pty.type("\r");
             EXPECT_TRUE(pty.wait_for("Hit any key..."));
             pty.type("x");
             r.exit_code = pty.finish();
             r.out = pty.output();
             return r;
         },
         kCopying + kComplete,
         {{"QBASIC.BAK", kOriginal, 0644, kMe, kMine}, {"QBASIC.EXE", kPatched, 0644, kMe, kMine}},
         std::nullopt,
         nullptr},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needs_root && geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << row.what << ": needs root\n";
            continue;
        }
        TempDir dir, outside;
        Scene scene{&dir, &outside, ""};
        if (std::string(row.what).find("ACL") != std::string::npos && !supports_acl_and_xattr(dir)) {
            std::cout << "[ SKIPPED  ] " << row.what << ": the temporary folder takes no ACLs or user attributes\n";
            continue;
        }
        row.prepare(scene);
        if (testing::Test::HasFatalFailure()) continue;
        Launch l = row.launch;
        if (!l.stop_at.empty()) {
            l.on_stop = [&scene, &dir] {
                char text[8];
                snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode_of(dir.file("QBASIC.$$$"))));
                scene.saved = text;
            };
        }
        RunResult r = row.drive ? row.drive(scene) : launch(l, dir);
        if (r.exit_code == 126 || r.exit_code == 127) {
            std::cout << "[ SKIPPED  ] " << row.what << ": the program cannot be run so from here\n";
            continue;
        }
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
        if (chmod(dir.path().c_str(), 0700) != 0) ADD_FAILURE() << "the folder is gone";
        std::vector<std::string> names;
        for (const Entry& e : row.after) {
            SCOPED_TRACE(e.name);
            names.push_back(e.name);
            struct stat st;
            if (lstat(dir.file(e.name).c_str(), &st) != 0) {
                ADD_FAILURE() << "missing";
                continue;
            }
            if (e.bytes) {
                EXPECT_TRUE(S_ISREG(st.st_mode) && dir.read(e.name) == *e.bytes);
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
        EXPECT_EQ(dir.names(), names);
        if (row.outside_after) {
            EXPECT_EQ(outside.read("theirs"), *row.outside_after);
        }
        if (row.also) row.also(scene);
    }
}

// Positions are 32 bits: a QBASIC.EXE of 2 GiB (sparse, so that it costs no
// disk) is refused before anything is copied. On a small tmpfs, where one can
// be mounted, a copy that began anyway would fail at once.
TEST(Hostile, TwoGibibytesAreRefusedBeforeTheCopy) {
    TempDir dir;
    std::unique_ptr<Tmpfs> small;
    std::string folder = dir.path();
    if (geteuid() == 0) {
        small = std::make_unique<Tmpfs>(dir.file("disk"), "size=1m");
        if (small->mounted()) folder = small->path();
    }
    const std::string exe = folder + "/QBASIC.EXE";
    write_file(exe, "MZ *.TXT");
    ASSERT_EQ(0, truncate(exe.c_str(), off_t{1} << 31));
    ASSERT_EQ(0, chmod(exe.c_str(), 0644));
    RunResult r = run_program(kProgram, folder, "\r\r");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kBanner + kTooLarge + kFinalWait);
    EXPECT_FALSE(path_exists(folder + "/QBASIC.$$$"));
    EXPECT_FALSE(path_exists(folder + "/QBASIC.BAK"));
    struct stat st;
    ASSERT_EQ(0, stat(exe.c_str(), &st));
    EXPECT_EQ(st.st_size, off_t{1} << 31);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

}  // namespace
