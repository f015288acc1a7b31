// Runs DOS programs on a real DOS kernel: the DOS boot floppy named by the
// build (BRENNICK_DOS_IMAGE; the FreeDOS floppy by default), booted headless
// in QEMU. AUTOEXEC.BAT first has DOSVER.COM write the DOS version the kernel
// reports and its OEM number (A:\DOSVER.OUT), runs the given lines and then
// powers the machine off through QEMU's isa-debug-exit device.
//
// Every batch line is in a form DOS 2.10's COMMAND.COM knows too: no '@',
// and a program on A: run from B: as A:NAME (A:\NAME typed on another drive
// only changes the drive there); paths stay in arguments and redirections.
#pragma once

#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include <map>
#include <string>
#include <vector>

#include "tests/dos/engines/watchdog.h"

// Empty when the DOS boot floppy is there to be read; otherwise the line
// that says what is missing and how to name it.
std::string freedos_image_missing();

// Skips the current test (ctest reports it as skipped) without the floppy.
#define SKIP_WITHOUT_FREEDOS()                                         \
    do {                                                               \
        const std::string freedos_missing = freedos_image_missing();   \
        if (!freedos_missing.empty()) GTEST_SKIP() << freedos_missing; \
    } while (0)

// Why a row that asked for a DOS version did not run under it: empty when
// wanted is "" (the kernel's own) or what the kernel reported, else the
// line a skip says. A kernel that does not know CONFIG.SYS's VERSION= (or a
// run with BRENNICK_DOS_NO_VERSION set, which leaves those lines out) reports
// its own version.
std::string dos_version_unmet(const std::string& wanted, const std::string& reported);

// Skips the current test when its boot did not run under the version asked for.
#define SKIP_UNLESS_DOS_VERSION(wanted, reported)                                  \
    do {                                                                           \
        const std::string version_unmet = dos_version_unmet((wanted), (reported)); \
        if (!version_unmet.empty()) GTEST_SKIP() << version_unmet;                 \
    } while (0)

struct FreedosBoot {
    std::string folder;                        // scratch folder of this boot (images, socket)
    std::map<std::string, std::string> files;  // copied to A:\ before the boot
    std::map<std::string, time_t> times;       // the modification times of some of them, by name
    std::string batch;                         // AUTOEXEC.BAT's lines, joined with CR LF (dos_lines)
    std::string dos_version;                   // "" for the kernel's own, else "x.yy" (CONFIG.SYS VERSION=)
    int config_files = 0;                      // CONFIG.SYS FILES= when not 0 (the floppy's own otherwise)
    // The floppy's CONFIG.SYS taken away, as on a floppy that FORMAT /S
    // made; a line the boot adds (VERSION=, FILES=) makes one again.
    bool no_config_sys = false;
    std::string data_image;         // attached as B: when not empty
    bool data_read_only = false;    // B: write-protected: its first write raises INT 24h
    bool data_copies_boot = false;  // B: a copy of the boot floppy as prepared, as DISKCOPY A: B: makes it
};

// One running machine. The destructor stops one that is still running.
class FreedosMachine {
public:
    explicit FreedosMachine(const FreedosBoot& boot);
    ~FreedosMachine();
    FreedosMachine(const FreedosMachine&) = delete;
    FreedosMachine& operator=(const FreedosMachine&) = delete;

    // With the monitor: a key by QEMU's name for it ("ret", "esc", "f1",
    // "ctrl-c", "ctrl-pause", "x"), and the 80x25 text screen, a line a row
    // with trailing blanks removed.
    void send_key(const std::string& key);
    std::vector<std::string> screen();
    // Polls the screen until a row contains text; throws, showing the screen,
    // when the machine powered off or hung without it.
    std::vector<std::string> wait_for_screen(const std::string& text);

    // A word of the machine's memory (physical address), read by the monitor.
    uint16_t memory_word(uint32_t address);
    // Polls a word of memory until it holds the value; throws when it never does.
    void wait_for_memory_word(uint32_t address, uint16_t value);
    // Waits until the BIOS clock (0040:006Ch) has gone on by ticks: the
    // guest's own time, however slowly the host runs it.
    void wait_guest_ticks(uint16_t ticks);

    // Waits for the power-off; throws when the machine hung (its screen and
    // disks stood still: it is ended then) or ended otherwise, naming the
    // test and showing the screen it showed last.
    void finish();
    // A file of A:\ after the power-off; throws when it is missing.
    std::string boot_file(const std::string& name) const;
    // After the power-off: the DOS version the kernel reported to the boot's
    // programs, "7.10" as DOSVER.COM printed it; and whether the kernel is
    // FreeDOS's (its OEM number FDh).
    std::string dos_version() const;
    bool freedos_kernel() const;

private:
    std::string command(const std::string& line);
    bool running();
    bool ends_within_still_limit();  // polls for the process's end, as long as the watch waits
    // Takes the screen of a poll; ends the machine once it has stood still.
    void keep_watch(const std::vector<std::string>& rows);
    [[noreturn]] void stop_hung(const std::string& why);

    std::string image_;
    std::string data_image_;
    std::string test_name_;
    StillnessWatch watch_;
    std::vector<std::string> last_rows_;
    std::string socket_path_;
    pid_t pid_ = -1;
    int status_ = 0;
    int monitor_fd_ = -1;
};

// The screen as one text, for a failure message.
std::string screen_text(const std::vector<std::string>& rows);
