// The hostile tables' harness: the real program in a real folder, set up
// as a hostile user (or an unlucky one) would leave it, and run as a process
// or on a pseudo-terminal; another user's moves made certain by a preloaded
// shim (hostile_shim.cpp) or a stop of the simulated program at a chosen
// call. A row says what the folder holds, how the program is run, what the
// user is told, the names left in the folder with their bytes, modes and
// owners, and any file outside it (its bytes, mode, owner and ACL). The rows
// are in tests/patch/hostile_*_test.cpp, a file for what they strike; each
// runs through Hostile.KeepsTheOriginalAndTellsTheTruth (hostile.cpp).
#pragma once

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

inline const std::string kProgram = BRENNICK_BINARY;
inline const std::string kFaulty = BRENNICK_FAULTY;
inline const std::string kShim = BRENNICK_SHIM;
inline const uid_t kNobody = 65534;
inline const gid_t kNoGroup = 65534;
inline const gid_t kOtherGroup = 100;  // a group the runner is not in
inline const uid_t kMe = geteuid();
inline const gid_t kMine = getegid();

inline const std::string kOriginal = sample_program(200000, {{150000, "*.TXT"}});
inline const std::string kPatched = patched_at(kOriginal, 150000);
inline const std::string kOutside = "a file of someone else's";
inline const std::string kStale = "an earlier run's backup";
inline const std::string kUpdate = sample_program(200000, {{150000, "*.TXT"}, {100, "updated"}});
inline constexpr char kLockFile[] = "BRENNICK.LCK";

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

inline const std::string kDone = run_ending_with(lines::kComplete);
inline const std::string kNothingFound = run_ending_with(lines::kNotFound);
inline const std::string kCopyRefused = run_ending_with(lines::kCopyFailed);
inline const std::string kUnreadable = run_ending_with(lines::kReadFailed);
inline const std::string kChangedMeanwhile = run_ending_with(lines::kChanged);
inline const Entry kBackedUp = {"QBASIC.BAK", kOriginal, 0644, kMe, kMine};
inline const Entry kPatchedProgram = {"QBASIC.EXE", kPatched, 0644, kMe, kMine};
inline const Entry kUntouched = {"QBASIC.EXE", kOriginal, 0644, kMe, kMine};
inline const Entry kStaleBackup = {"QBASIC.BAK", kStale, 0644, kMe, kMine};

std::string outside_file(const Scene& s);

std::string in_folder(const Scene& s, const std::string& name);

std::string with_outside(std::string text, const Scene& s);

// The program a launch runs: the simulated one when it stops or faults.
const std::string& program_of(const Launch& l);

// Whether nobody may run the launch's program (and load its shim) where the
// build put them: a build in a private folder (mktemp -d makes one 0700)
// cannot be reached by another user.
bool nobody_can_run(const Launch& l);

// A run of the program, started: a process with redirected input.
pid_t start_run(const Launch& l, const Scene& s, const TempDir& io);

RunResult ended(pid_t pid, int status, const TempDir& io);

RunResult launch(const Launch& l, Scene& s);

std::string xattr_of(const std::string& path, const char* name);

void write_mode(const TempDir& dir, const std::string& name, const std::string& bytes, mode_t mode);

// Runs a tool of the acl, attr or e2fsprogs package, quietly; true when it succeeded.
bool run_tool(const std::vector<std::string>& argv);

// A file system without ACLs or user attributes skips the row that needs them.
bool supports_acl_and_xattr(const TempDir& dir);

// Nor can every file system (or runner) make a file immutable.
bool supports_chattr(const TempDir& dir);

// The outside file of a passwd-like kind: someone else's, 0640, no ACL.
void their_file(const Scene& s);

void program_and_stale_backup(Scene& s);

void program_only(Scene& s);

void program_in_folder(const Scene& s);

// Every room's own set-up, which several share: the original, and the
// outside file of someone else's.
void program_and_their_file(Scene& s);

class Hostile : public ::testing::TestWithParam<Row> {};

void PrintTo(const Row& row, std::ostream* os);
std::string row_name(const ::testing::TestParamInfo<Row>& info);
