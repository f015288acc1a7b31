#include "tests/dos/engines/freedos.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/dos/engines/dosbox.h"
#include "tests/dos/engines/host_tools.h"
#include "tests/dos/engines/watchdog.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace {

// A boot takes about a second. A machine whose screen and disks stay the
// same while QEMU runs (StillBounds, watchdog.h) has hung and is ended then
// (however slow the host, a working boot changes one of them far sooner);
// the polls below have an outer bound as well.
const int kPollLimit = 2400;    // polls 100 ms apart: four minutes
// finish() thus looks for the process's end every 100 ms but asks for the screen only about every
// half second.
const int kPollsPerScreen = 5;  // while only waiting for the power-off

// mov dx,0F4h / mov al,0 / out dx,al / int 20h: QEMU's isa-debug-exit ends
// the machine with status (0 << 1) | 1.
const std::string kPowerOff("\xBA\xF4\x00\xB0\x00\xEE\xCD\x20", 8);
// An ordinary quit of QEMU gives 0, so finish() does not take it for the guest's own power-off.
const int kPoweredOff = 1;

// A signal may cut the sleep short. Callers count polls and not time, so that only brings the next
// poll, and their outer bound, a little nearer.
void pause_a_little() {
    const struct timespec step = {0, 100 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

// Set, the boot floppy's CONFIG.SYS gets no VERSION= line, as for a kernel
// that does not know it.
const char* const kNoVersionVariable = "BRENNICK_DOS_NO_VERSION";

// A variable that is set but empty counts as not set.
bool version_lines_left_out() {
    const char* value = getenv(kNoVersionVariable);
    return value != nullptr && *value != '\0';
}

// Any mix of case matches, as DOS reads the keyword that way. The cast to unsigned char is needed
// because toupper is undefined for the negative values a plain char can hold.
bool is_files_line(const std::string& line) {
    std::string head = line.substr(0, 6);
    for (char& c : head) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return head == "FILES=";
}

// The floppy's CONFIG.SYS with the boot's own lines; "" when there is none
// and nothing to add. A floppy without one is as one with an empty one: DOS
// then boots with its defaults.
std::string config_sys(const std::string& original, const FreedosBoot& boot) {
    std::string text;
    size_t at = 0;
    while (at < original.size()) {
        size_t end = original.find('\n', at);
        end = end == std::string::npos ? original.size() : end + 1;
        const std::string line = original.substr(at, end - at);
        at = end;
        if (boot.config_files == 0 || !is_files_line(line)) text += line;
    }
    while (!text.empty() && (text.back() == '\x1a' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) text += "\r\n";
    if (!boot.dos_version.empty() && !version_lines_left_out()) text += "VERSION=" + boot.dos_version + "\r\n";
    if (boot.config_files != 0) text += "FILES=" + std::to_string(boot.config_files) + "\r\n";
    return text;
}

// The boot floppy the build was last configured with, as it wrote it
// (tests/dos/engines/CMakeLists.txt): read when the tests run, not when they were
// built. "" when there is none.
std::string boot_floppy() {
    std::string path;
    // This names a small text file that holds the floppy's path, not the floppy itself.
    FILE* named = fopen(FREEDOS_BOOT_IMAGE_FILE, "r");
    if (named == nullptr) return path;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, named)) > 0) path.append(chunk, got);
    fclose(named);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

}  // namespace

std::string freedos_image_missing() {
    const std::string image = boot_floppy();
    // Only readability is tested here; a file that is no usable floppy makes the FreedosMachine
    // constructor throw instead.
    if (!image.empty() && access(image.c_str(), R_OK) == 0) return "";
    return "DOS test not run: no DOS boot floppy at '" + image +
           "'; configure with -DBRENNICK_DOS_IMAGE=/path/to/boot144.img.gz (no rebuild needed)";
}

// The versions are compared as text, so "7.1" and "7.10" differ.
std::string dos_version_unmet(const std::string& wanted, const std::string& reported) {
    if (wanted.empty() || wanted == reported) return "";
    std::string why = "this row is for DOS " + wanted + " but the kernel reported " + reported + " to its programs: ";
    if (version_lines_left_out()) return why + std::string(kNoVersionVariable) + " left CONFIG.SYS's VERSION= out";
    return why + "the boot floppy's kernel does not take CONFIG.SYS's VERSION=";
}

// The bar marks column 0, so a row's leading blanks can be seen. keep_watch() also uses this text
// to tell one screen from the next.
std::string screen_text(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += "|" + row + "\n";
    return text;
}

FreedosMachine::FreedosMachine(const FreedosBoot& boot)
    : image_(boot.folder + "/boot.img"), data_image_(boot.data_image), test_name_(current_test_name()) {
    const std::string floppy = boot_floppy();
    if (floppy.size() > 3 && floppy.compare(floppy.size() - 3, 3, ".gz") == 0) {
        RunResult unpacked = run_tool("gzip", {"-dc", floppy});
        if (unpacked.exit_code != 0) throw std::runtime_error("cannot unpack the DOS boot floppy: " + unpacked.err);
        write_file(image_, unpacked.out);
    } else {
        write_file(image_, read_file(floppy));
    }

    const std::string kConfig = "/CONFIG.SYS";
    const bool has_config = floppy_has(image_, kConfig);
    if (has_config && boot.no_config_sys) floppy_remove(image_, kConfig);
    const std::string config =
        config_sys(has_config && !boot.no_config_sys ? floppy_get(image_, kConfig) : std::string(), boot);
    if (!config.empty()) floppy_put(image_, kConfig, config);
    floppy_put(image_, "/AUTOEXEC.BAT",
               dos_lines({"ECHO OFF", "A:DOSVER > A:\\DOSVER.OUT"}) + boot.batch + dos_lines({"A:POWEROFF"}));
    floppy_put(image_, "/POWEROFF.COM", kPowerOff);
    floppy_put(image_, "/DOSVER.COM", read_file(DOSVER_COM));
    for (const auto& [name, bytes] : boot.files) {
        const auto when = boot.times.find(name);
        floppy_put(image_, "/" + name, bytes, when == boot.times.end() ? 0 : when->second);
    }
    if (boot.data_copies_boot) write_file(boot.data_image, read_file(image_));

    std::vector<std::string> args = {tool_path("qemu-system-i386"),
                                     "-drive",
                                     "file=" + image_ + ",if=floppy,index=0,format=raw",
                                     "-boot",
                                     "a",
                                     "-display",
                                     "none",
                                     "-m",
                                     "16",
                                     "-device",
                                     "isa-debug-exit,iobase=0xf4,iosize=0x04"};
    if (!boot.data_image.empty()) {
        args.push_back("-drive");
        args.push_back("file=" + boot.data_image + ",if=floppy,index=1,format=raw" +
                       (boot.data_read_only ? ",readonly=on" : ""));
    }
    // The monitor is always there: the watch over a hang reads the screen.
    socket_path_ = boot.folder + "/monitor";
    if (socket_path_.size() >= sizeof(sockaddr_un::sun_path))
        throw std::runtime_error("the scratch folder's path is too long for QEMU's monitor socket: " + socket_path_);
    args.push_back("-monitor");
    args.push_back("unix:" + socket_path_ + ",server,nowait");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (boot.folder + "/qemu.log").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) watch_.watch_engine(pid_);
    if (rc != 0) throw std::runtime_error("cannot start QEMU");

    // QEMU makes the socket soon after it starts; bounded like everything else.
    for (int i = 0; i < kPollLimit && monitor_fd_ < 0; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // A monitor that answers nothing for as long as a hang takes is hung too.
        const struct timeval still = {kStillSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &still, sizeof still);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        socket_path_.copy(address.sun_path, sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) {
            monitor_fd_ = fd;
        } else {
            close(fd);
            if (!running()) break;
            pause_a_little();
        }
    }
    if (monitor_fd_ < 0) throw std::runtime_error("QEMU's monitor did not open");
    command("");  // its greeting, up to the first prompt
}

// pid_ is -1 once the process has been reaped, so no signal goes to a number the system may have
// given to another process. The wait leaves no zombie behind.
FreedosMachine::~FreedosMachine() {
    if (monitor_fd_ >= 0) close(monitor_fd_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status_, 0);
    }
}

bool FreedosMachine::ends_within_still_limit() {
    for (int i = 0; i < kStillSeconds * 10; ++i) {
        if (!running()) return true;
        pause_a_little();
    }
    return false;
}

// Reaps the process when it has ended. The status can be collected only once, so it stays in
// status_, and pid_ becomes -1 to make later calls return false at once.
bool FreedosMachine::running() {
    if (pid_ <= 0) return false;
    pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) pid_ = -1;
    return pid_ > 0;
}

std::string FreedosMachine::command(const std::string& line) {
    if (!line.empty()) {
        const std::string sent = line + "\n";
        // MSG_NOSIGNAL: a machine that powered off meanwhile is no SIGPIPE.
        if (send(monitor_fd_, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size()))
            throw std::runtime_error("QEMU's monitor went away");
    }
    // The answer ends with the next prompt.
    std::string answer;
    char chunk[4096];
    const std::string prompt = "(qemu) ";
    while (answer.size() < prompt.size() || answer.compare(answer.size() - prompt.size(), prompt.size(), prompt) != 0) {
        ssize_t got = read(monitor_fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            stop_hung("QEMU's monitor answered nothing for " + std::to_string(kStillSeconds) + " s");
        }
        if (got <= 0) throw std::runtime_error("QEMU's monitor went away");
        answer.append(chunk, static_cast<size_t>(got));
    }
    return answer;
}

void FreedosMachine::send_key(const std::string& key) {
    command("sendkey " + key);
}

std::vector<std::string> FreedosMachine::screen() {
    // xp answers lines such as "00000000000b8000: 0x42 0x07 0x72 0x07 ...",
    // character and attribute in turn.
    const std::string answer = command("xp /4000xb 0xb8000");
    // Characters and attributes both go in, so a cell's character is at an even index. The 4000
    // bytes asked for are 80 x 25 cells of two bytes.
    std::string cells;
    for (const std::string& line : lines_of(answer)) {
        // Lines without this mark, such as the prompt, hold no memory. Adding 2 steps over the
        // colon and blank to the first "0x".
        const size_t colon = line.find(": 0x");
        if (colon == std::string::npos) continue;
        size_t at = colon + 2;
        while ((at = line.find("0x", at)) != std::string::npos) {
            cells.push_back(static_cast<char>(std::stoi(line.substr(at + 2, 2), nullptr, 16)));
            at += 4;
        }
    }
    std::vector<std::string> rows;
    for (size_t row = 0; row < 25; ++row) {
        std::string text;
        for (size_t column = 0; column < 80; ++column) {
            // Row 1, column 2 is (80 + 2) * 2 = 164; its attribute at 165 is passed over. Cells
            // the answer lacks count as blanks.
            const size_t cell = (row * 80 + column) * 2;
            text.push_back(cell < cells.size() ? cells[cell] : ' ');
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
        rows.push_back(text);
    }
    return rows;
}

// The text must lie within one row. It is looked for before the watch is asked, so text that has
// long been standing there still counts.
std::vector<std::string> FreedosMachine::wait_for_screen(const std::string& text) {
    std::vector<std::string> rows;
    for (int i = 0; i < kPollLimit; ++i) {
        rows = screen();
        for (const std::string& row : rows) {
            if (row.find(text) != std::string::npos) return rows;
        }
        if (!running()) break;
        keep_watch(rows);
        pause_a_little();
    }
    throw std::runtime_error("the screen never showed \"" + text + "\":\n" + screen_text(rows));
}

uint16_t FreedosMachine::memory_word(uint32_t address) {
    char line[40];
    snprintf(line, sizeof line, "xp /1xh 0x%x", address);
    const std::string answer = command(line);
    const size_t at = answer.find(": 0x");
    if (at == std::string::npos) throw std::runtime_error("QEMU's monitor gave no memory: " + answer);
    // Skips ": 0x" and takes four digits: ": 0x1234" gives 1234h.
    return static_cast<uint16_t>(std::stoi(answer.substr(at + 4, 4), nullptr, 16));
}

// Memory is sampled about every 100 ms, so a value held for less may be missed. The screen is not
// watched here; the poll limit and the monitor's timeout bound the wait.
void FreedosMachine::wait_for_memory_word(uint32_t address, uint16_t value) {
    for (int i = 0; i < kPollLimit; ++i) {
        if (memory_word(address) == value) return;
        if (!running()) break;
        pause_a_little();
    }
    throw std::runtime_error("memory at " + std::to_string(address) + " never held " + std::to_string(value));
}

void FreedosMachine::wait_guest_ticks(uint16_t ticks) {
    const uint32_t kTickCount = 0x46C;
    const uint16_t start = memory_word(kTickCount);
    for (int i = 0; i < kPollLimit; ++i) {
        // The difference is cut to 16 bits so that it survives the counter's wrap: from FFFEh to
        // 0003h is 5 ticks.
        if (static_cast<uint16_t>(memory_word(kTickCount) - start) >= ticks) return;
        if (!running()) break;
        // The watch applies here too: with screen and disks unchanged, a wait beyond 20 s of host
        // time, some 364 ticks at full speed, ends the machine.
        keep_watch(screen());
        pause_a_little();
    }
    throw std::runtime_error("the machine's clock did not go on");
}

void FreedosMachine::keep_watch(const std::vector<std::string>& rows) {
    last_rows_ = rows;
    if (watch_.moving(screen_text(rows) + written_files({image_, data_image_}).signature)) return;
    stop_hung("nothing on its screen or its disks changed for " + std::to_string(kStillSeconds) +
              " s or more, while QEMU ran");
}

// SIGKILL, since a hung process may not react to a gentler signal. Reaping it and clearing pid_
// leaves the destructor nothing to end.
void FreedosMachine::stop_hung(const std::string& why) {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    throw std::runtime_error("the FreeDOS machine of " + test_name_ + " hung (" + why + "); its screen showed last:\n" +
                             screen_text(last_rows_));
}

void FreedosMachine::finish() {
    // Until the power-off, with an eye on the screen and the disks.
    for (int i = 0; running(); ++i) {
        if (i % kPollsPerScreen == 0) {
            std::vector<std::string> rows;
            try {
                rows = screen();
            } catch (const std::runtime_error&) {
                // QEMU closes its monitor on the way out, a moment before the
                // process can be reaped: a machine that powered off as it was
                // asked ends within the watch's limit.
                if (!ends_within_still_limit()) throw;
                // The process is reaped by now, so status_ is set for the check below.
                break;
            }
            keep_watch(rows);
        }
        pause_a_little();
    }
    if (monitor_fd_ >= 0) {
        close(monitor_fd_);
        monitor_fd_ = -1;
    }
    // Death by a signal has no exit status and is reported as -1.
    if (!WIFEXITED(status_) || WEXITSTATUS(status_) != kPoweredOff) {
        const int code = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
        throw std::runtime_error("the FreeDOS machine of " + test_name_ + " did not power off (status " +
                                 std::to_string(code) + "); its screen showed last:\n" + screen_text(last_rows_));
    }
}

std::string FreedosMachine::boot_file(const std::string& name) const {
    return floppy_get(image_, "/" + name);
}

std::string FreedosMachine::dos_version() const {
    // "dos 7.10" CR LF, then "oem FD" CR LF
    const std::string printed = boot_file("DOSVER.OUT");
    const std::string line = printed.substr(0, printed.find('\n') + 1);
    const std::string head = "dos ";
    if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + 2 ||
        line.compare(line.size() - 2, 2, "\r\n") != 0)
        throw std::runtime_error("DOSVER.COM printed no version: \"" + printed + "\"");
    return line.substr(head.size(), line.size() - head.size() - 2);
}

bool FreedosMachine::freedos_kernel() const {
    return boot_file("DOSVER.OUT").find("\r\noem FD\r\n") != std::string::npos;
}
