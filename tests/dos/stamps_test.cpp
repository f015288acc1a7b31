// The date and time in the directory after a patch, on the FreeDOS kernel:
// DOS stamps a file it wrote when it is closed, so the new QBASIC.EXE has
// the run's date and time, and QBASIC.BAK, the original renamed, keeps the
// original's. The guest's clock is the host's in UTC (QEMU's RTC).
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/dos/engines/dos_table.h"
#include "tests/support/files.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kSmall = sample_program(3000, {{1001, "*.TXT"}});

// A root directory entry's time and date words, as DOS keeps them.
struct Stamp {
    unsigned time = 0, date = 0;
    bool operator==(const Stamp& other) const { return time == other.time && date == other.date; }
};

unsigned word_at(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

// The stamp of a name ("QBASIC  EXE", as the entry spells it) in the root
// directory of a FAT12 floppy image, found through its boot sector.
Stamp root_stamp(const std::string& image, const std::string& entry_name) {
    const std::string disk = read_file(image);
    const unsigned sector = word_at(disk, 11), reserved = word_at(disk, 14), entries = word_at(disk, 17);
    const unsigned fats = static_cast<unsigned char>(disk.at(16)), fat_sectors = word_at(disk, 22);
    const size_t root = static_cast<size_t>(reserved + fats * fat_sectors) * sector;
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = root + i * 32;
        if (disk.compare(at, 11, entry_name) == 0) return {word_at(disk, at + 22), word_at(disk, at + 24)};
    }
    throw std::runtime_error("no " + entry_name + " in the root directory of " + image);
}

// A UTC time as DOS stamps it (to two seconds).
Stamp dos_stamp(time_t when) {
    struct tm t;
    gmtime_r(&when, &t);
    return {static_cast<unsigned>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2),
            static_cast<unsigned>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday)};
}

// Stamps compare as their date, then their time.
unsigned long order(const Stamp& s) {
    return static_cast<unsigned long>(s.date) << 16 | s.time;
}

std::string shown(const Stamp& s) {
    char text[40];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", (s.date >> 9) + 1980, s.date >> 5 & 15, s.date & 31,
             s.time >> 11, s.time >> 5 & 63, (s.time & 31) * 2);
    return text;
}

TEST(FreeDosStamps, NewProgramHasTheRunsTimeAndTheBackupTheOriginals) {
    SKIP_WITHOUT_FREEDOS();
    TempDir root;
    // The original from long ago: mcopy -m keeps the host file's time.
    const std::string original = root.file("QBASIC.EXE");
    write_file(original, kSmall);
    const struct timespec old_times[2] = {{794745296, 0}, {794745296, 0}};  // March 1995
    ASSERT_EQ(utimensat(AT_FDCWD, original.c_str(), old_times, 0), 0);
    const std::string data = root.file("data.img");
    make_floppy(data);
    const RunResult put = run_tool("mcopy", {"-m", "-i", data, original, "::/QBASIC.EXE"});
    ASSERT_EQ(put.exit_code, 0) << put.err;
    const Stamp before = root_stamp(data, "QBASIC  EXE");

    DosRow row;
    row.name = "PatchOfAnOriginalFromLongAgo";
    row.programs = {{"BRENNICK.COM", BRENNICK_COM}};
    row.inputs = {{"KEYS", "\rx"}};
    row.batch = [](const DosNames& at) {
        return at.run(at.command("BRENNICK.COM"), at.row_file("KEYS"), at.row_file("OUT"));
    };
    // The run lies between these two, to the two seconds of a DOS stamp.
    const Stamp started = dos_stamp(time(nullptr) - 2);
    FreedosRow(row, data).finish();
    const Stamp ended = dos_stamp(time(nullptr) + 2);

    EXPECT_EQ(floppy_get(data, "/QBASIC.EXE"), patched_at(kSmall, 1001));
    const Stamp program = root_stamp(data, "QBASIC  EXE");
    const Stamp backup = root_stamp(data, "QBASIC  BAK");
    EXPECT_TRUE(backup == before) << shown(backup) << " is not the original's " << shown(before);
    EXPECT_TRUE(order(started) <= order(program) && order(program) <= order(ended))
        << shown(program) << " is not within the run, " << shown(started) << " to " << shown(ended);
}

}  // namespace
