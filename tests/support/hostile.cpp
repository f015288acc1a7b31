/*
 * Runs one row of a hostile table from start to finish: it prepares a folder, runs the program
 * there, then compares output, names, bytes, modes and owners with what the row states. The Scene
 * carries the state between the steps: the set-up helpers read its paths, a stop of the run fills
 * in its pid, and the row's own checks get it last. A run is a forked child whose input and output
 * are files in a separate temporary folder, so they never count among the names compared. What the
 * machine cannot provide skips the row instead of failing it.
 */
#include "tests/support/hostile.h"

std::string outside_file(const Scene& s) {
    return s.elsewhere + "/theirs";
}

std::string in_folder(const Scene& s, const std::string& name) {
    return s.folder + "/" + name;
}

// Each mark becomes the outside file's path, so "symlink@rename={outside}" ends in elsewhere +
// "/theirs". The search starts again from the beginning after each replacement, so that path must
// not contain the mark itself.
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
    // Asked in a child, since a process that has given up root cannot take it back. It exits with
    // 0 when the files can be reached, 1 when they cannot and 2 when the ids could not be changed;
    // anything but 0 counts as no.
    const pid_t pid = fork();
    if (pid == 0) {
        const gid_t groups[] = {kNoGroup};
        // Groups first, then gid, then uid: once the uid is nobody's, the process may no longer
        // change the other two.
        if (setgroups(1, groups) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(2);
        const bool shim_readable = l.shim.empty() || access(kShim.c_str(), R_OK) == 0;
        _exit(access(program_of(l).c_str(), X_OK) == 0 && shim_readable ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run of the program, started: a process with redirected input.
pid_t start_run(const Launch& l, const Scene& s, const TempDir& io) {
    const std::string& program = program_of(l);
    // A stop wins over a fault: stop_at "rename" gives "rename:stop", and l.fault is then not
    // used.
    const std::string fault = l.stop_at.empty() ? l.fault : l.stop_at + ":stop";
    const std::string shim = with_outside(l.shim, s);
    pid_t pid = fork();
    if (pid == 0) {
        // The file "keys" must have been written before the fork. Any set-up step that fails ends
        // the child with 126, which the test tells apart from the program's own exit codes.
        int in = open(io.file("keys").c_str(), O_RDONLY);
        int out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(s.folder.c_str()) != 0) _exit(126);
        // Only the standard streams go to the run: whatever else the test's
        // process holds (a lock of the folder, the harness's own files) is
        // not the run's.
        close_range(3, ~0U, 0);
        // Closed after "out" was created, so the output file is still there to be read, and empty.
        if (l.stdout_closed) close(1);
        if (!fault.empty()) setenv("BRENNICK_FAULT", fault.c_str(), 1);
        if (!shim.empty()) {
            setenv("BRENNICK_SHIM", shim.c_str(), 1);
            setenv("LD_PRELOAD", kShim.c_str(), 1);
            // A sanitizer build's runtime must come first; the shim only wraps calls.
            const char* asan = getenv("ASAN_OPTIONS");
            // Appended, so that options already set stay: "a=1" becomes
            // "a=1:verify_asan_link_order=0".
            const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
            setenv("ASAN_OPTIONS", options.c_str(), 1);
        }
        // An optional, because 0 is a umask a row may ask for. It is set after "out" was opened,
        // so that file's mode does not depend on it.
        if (l.umask_of_run) umask(*l.umask_of_run);
        // The limit survives the exec and holds for each file the run writes, its redirected
        // output included.
        if (l.file_size_limit != 0) {
            struct rlimit limit = {l.file_size_limit, l.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // Last before the exec: opening the files and entering the folder above may need rights
        // that nobody lacks.
        if (l.as_nobody) {
            const gid_t groups[] = {kNoGroup};
            if (setgroups(1, groups) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(126);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Sets the exit code or the signal, whichever ended the run; the other keeps its default. There is
// no "out" when the child failed before creating it.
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
    const pid_t pid = start_run(l, s, io);
    int status = 0;
    bool done = false;
    if (!l.stop_at.empty()) {
        // WUNTRACED makes the wait return at a stop too, not just at the end. The pid is in
        // s.running only while on_stop works, and SIGCONT then lets the run go on to the wait
        // below.
        if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
            s.running = pid;
            if (l.on_stop) l.on_stop(s);
            s.running = -1;
            kill(pid, SIGCONT);
        } else {
            ADD_FAILURE() << "the run did not stop at " << l.stop_at;
            // The run has ended and this wait has already collected it, so status is final and
            // there is nothing left to wait for.
            done = true;
        }
    }
    if (!done) waitpid(pid, &status, 0);
    return ended(pid, status, io);
}

// Reads the attribute of the name itself, not of a link's target. Any failure reads as "(none)",
// be it an absent attribute or a missing file.
std::string xattr_of(const std::string& path, const char* name) {
    char value[4096];
    ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(n));
}

void write_mode(const TempDir& dir, const std::string& name, const std::string& bytes, mode_t mode) {
    dir.write(name, bytes);
    // A chmod of its own gives the exact mode whatever the umask. A failed ASSERT returns from
    // this helper alone, which is why the test asks HasFatalFailure after the set-up.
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
        // Looks the tool up in PATH; one that is not installed ends in 127 and so reads as a
        // failure, which skips the rows that need it.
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
    // Clearing the flag belongs to the probe, as an immutable file cannot be unlinked.
    bool ok = run_tool({"chattr", "+i", probe}) && run_tool({"chattr", "-i", probe});
    unlink(probe.c_str());
    return ok;
}

// The outside file of a passwd-like kind: someone else's, 0640, no ACL.
void their_file(const Scene& s) {
    write_file(outside_file(s), kOutside);
    ASSERT_EQ(0, chmod(outside_file(s).c_str(), 0640));
    // Only root can give a file away. Otherwise it stays the runner's, and the test leaves its
    // owner unchecked.
    if (geteuid() == 0) {
        ASSERT_EQ(0, chown(outside_file(s).c_str(), kNobody, kNoGroup));
    }
}

void program_and_stale_backup(Scene& s) {
    write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
    write_mode(*s.dir, "QBASIC.BAK", kStale, 0644);
}

void program_only(Scene& s) {
    write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
}

// Writes where the program will run, which a row with its own disk or an overlay has moved away
// from dir; program_only writes to dir itself.
void program_in_folder(const Scene& s) {
    write_file(in_folder(s, "QBASIC.EXE"), kOriginal);
    ASSERT_EQ(0, chmod(in_folder(s, "QBASIC.EXE").c_str(), 0644));
}

void program_and_their_file(Scene& s) {
    program_only(s);
    their_file(s);
}

namespace {

// The names in a folder, sorted, but for a mount point in it.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // Mounts are made at "disk" inside dir, so that name must not count as a leftover when
            // the program runs in dir itself.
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
    // lstat, so that a link is judged as a link and a dangling one still counts as present.
    if (lstat(path.c_str(), &st) != 0) {
        ADD_FAILURE() << "missing";
        return;
    }
    // For a link the target alone is compared; the entry's bytes, mode and owner are passed over.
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
        // The mask drops the file type: 0100644 compares as 0644. As 0 means unchecked, an entry
        // cannot demand mode 0000.
        EXPECT_EQ(st.st_mode & 07777, e.mode);
    }
    if (e.owner) {
        EXPECT_EQ(st.st_uid, *e.owner);
    }
    if (e.group) {
        EXPECT_EQ(st.st_gid, *e.group);
    }
}

}  // namespace

TEST_P(Hostile, KeepsTheOriginalAndTellsTheTruth) {
    const Row& row = GetParam();
    SCOPED_TRACE(std::string(row.name) + ": " + row.what);
    TempDir dir, outside;
    const std::string lacks = missing(row.needs, dir);
    if (!lacks.empty()) GTEST_SKIP() << lacks;
    if (row.launch.as_nobody && !nobody_can_run(row.launch)) {
        GTEST_SKIP() << "nobody cannot reach the program where it was built (a private folder)";
    }
    // Declared after dir, so destroyed before it: their mount points lie inside that folder.
    std::unique_ptr<Tmpfs> small;
    std::unique_ptr<LoopDisk> disk;
    std::unique_ptr<Overlay> layers;
    Scene scene;
    scene.dir = &dir;
    scene.outside = &outside;
    scene.folder = dir.path();
    scene.elsewhere = outside.path();
    // Where the small disk is merely preferred, a failed mount leaves the program in dir; where it
    // is required, the row is skipped.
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
        // Folder and outside file share the disk, since a hard link cannot cross file systems.
        scene.folder = disk->path() + "/run";
        scene.elsewhere = disk->path() + "/outside";
        ASSERT_EQ(0, mkdir(scene.folder.c_str(), 0700));
        ASSERT_EQ(0, mkdir(scene.elsewhere.c_str(), 0700));
    }
    if (row.needs.overlay) {
        layers = std::make_unique<Overlay>(dir.file("layers"));
        // The row fills the lower folder first; the overlay is mounted after prepare, and the
        // scene then moves to its merged path.
        scene.folder = layers->lower();
    }
    // Another's process that waits on a FIFO goes when the row does.
    struct Reaper {
        Scene& scene;
        // Reads the pid when the test ends, so one set later by prepare counts, and early returns
        // are covered too. The guard matters: kill with -1 would signal every process it may.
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
        // Notes the working copy's mode as four octal digits, such as "0600", for the row's own
        // checks.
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
    // A row may have taken away the folder's permissions, and listing it needs them. This follows
    // the chattr calls because an immutable folder refuses chmod.
    if (chmod(scene.folder.c_str(), 0700) != 0) ADD_FAILURE() << "the folder is gone";
    std::vector<std::string> names;
    for (const Entry& e : row.after) {
        names.push_back(e.name);
        expect_entry(e, scene);
    }
    std::sort(names.begin(), names.end());
    // Both lists are sorted and must match exactly, so a leftover working copy fails the row as
    // surely as a missing file.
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

// googletest finds this by its name and prints the sentence instead of the row's raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.what;
}

// googletest takes the result as part of the test's name, so row names must be unique within a
// table and hold just letters, digits and underscores.
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}
