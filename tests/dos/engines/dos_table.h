// One row of a DOS table as either engine runs it: the folder it starts in,
// the programs and files beside it, its batch lines, and what is read back
// afterwards. The tables say what a row holds and what it runs; this lays the
// folder out, writes the batch, runs the engine and reads back the row's
// files, its folder and the DOS version it met. DOSBox runs every row of a
// table in one session (DosboxRows); FreeDOS boots a machine per row
// (FreedosRow, with the machine at hand for keys and the screen). DosTable
// runs a table of cases on both.
#pragma once

#include <time.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/dos/engines/dos_engines.h"
#include "tests/dos/engines/host_tools.h"
#include "tests/support/temp_dir.h"

// A row's DOS name, made from its name alone: its folder's name and, on
// DOSBox, where the rows of a table share C:, its own files' (C:\KEYS\NAME).
// Eight capitals and digits from a 64-bit FNV-1a hash of the name, the same
// on every run: always the full eight, so DOSBox cuts none short and none is
// a device's name (NUL, COM1, CLOCK$).
std::string dos_name_of(const std::string& row_name);

// How a row's batch lines name what it uses, on the engine that runs it.
class DosNames {
public:
    DosNames(Engine engine, std::string dos_name, int label);

    Engine engine() const { return engine_; }
    // One of the row's programs as a command: C:\PROBE.COM on DOSBox,
    // A:PROBE on FreeDOS (a form DOS 2.10's COMMAND.COM knows).
    std::string command(const std::string& program) const;
    // The same as a path, an argument of another program: C:\BRENNICK.COM,
    // A:\BRENNICK.COM.
    std::string path(const std::string& program) const;
    // One of the row's own files, an input or an output ("KEYS", "OUT"):
    // C:\KEYS\NAME on DOSBox, NAME the row's DOS name; A:\KEYS on FreeDOS.
    std::string row_file(const std::string& name) const;
    // A file of the row's other disk, in that drive's current folder:
    // E:NAME on DOSBox, A:NAME on FreeDOS (the boot floppy).
    std::string other_disk(const std::string& name) const;
    // Runs a command with its input and output redirected (an empty out
    // leaves the output on the screen), then writes its errorlevel check
    // into the row's file RC: "0" CR LF when the errorlevel is 0.
    std::string run(const std::string& command, const std::string& in, const std::string& out) const;

private:
    Engine engine_;
    std::string dos_name_;
    int label_;
};

struct DosRow {
    std::string name{};                           // what it does, as its test is named (CamelCase)
    std::map<std::string, std::string> folder{};  // what the folder holds before the run (kDirectoryEntry: a folder)
    std::map<std::string, std::vector<std::string>> attributes{};  // mattrib flags in turn ("-a", "+h"), FAT disks only
    bool on_fat_image = false;  // DOSBox: the folder on a FAT image as A:, not a host folder under C:\S
    bool in_subfolder = false;  // FreeDOS: the folder is B:\NAME (its DOS name), not the root of its own floppy
    std::vector<std::pair<std::string, std::string>> programs{};  // {name on the disk, host path}
    std::map<std::string, std::string> inputs{};                  // the row's own files before the run ("KEYS")
    std::function<std::string(const DosNames&)> batch{};          // its lines (dos_lines), run in its folder
    std::vector<std::string> outputs{};                           // the row's own files read back ("OUT", "RC")
    std::string dos_version{};                                    // "" for the engine's own, else "x.yy"
    int config_files = 0;                                         // FreeDOS: CONFIG.SYS FILES= when not 0
    bool write_protected = false;                                 // FreeDOS: B: attached read-only
    // The folder reached through D: as well, a second letter for the same
    // files: DOSBox mounts it (a host folder) again; on FreeDOS LETTER.COM
    // makes D: stand for it, as SUBST does, before the row's lines.
    bool second_letter = false;
    // Files of another disk, read back afterwards: on DOSBox a host folder
    // of the row's own mounted as E:, on FreeDOS the boot floppy's A:\.
    std::map<std::string, std::string> other_disk{};
    std::map<std::string, time_t> times{};  // modification times of the folder's and the other disk's files, by name
    bool read_screen = false;               // the screen as the batch left it, read back (SCREEN.COM, run last)
    bool no_config_sys = false;             // FreeDOS: the boot floppy's CONFIG.SYS taken away first
    // FreeDOS: the folder (B:\) a copy of the boot floppy, as DISKCOPY A: B:
    // makes it, with the folder's files put in the boot floppy's root first:
    // each file has the same directory entry on both disks.
    bool disk_copy = false;

    // Its folder's name, and on DOSBox its own files' (dos_name_of).
    std::string dos_name() const { return dos_name_of(name); }
};

// What a row left.
struct DosOutcome {
    std::map<std::string, std::string> files;       // its outputs, by name
    FolderState folder;                             // its folder afterwards
    std::string image;                              // the FAT image that holds the folder, "" for a host folder
    std::string folder_on_image;                    // the folder's path there ("/NAME", "" for the root)
    std::string dos_version;                        // what the programs met: FreeDOS's report, DOSBox's VER SET
    std::map<std::string, std::string> other_disk;  // the other disk's files the row named, by name
    std::string no_second_letter;                   // why D: could not be made for a row that asked, else ""
    std::string screen;                             // read_screen: the screen's rows, screen_text's form

    // An output; throws when the row did not read it back.
    const std::string& file(const std::string& name) const;
};

// A row on a FreeDOS machine of its own: its folder on a fresh floppy as B:,
// or on the floppy given (a run on what an earlier one left). The machine
// boots at once; the image lasts as long as this does.
class FreedosRow {
public:
    explicit FreedosRow(const DosRow& row, const std::string& data_image = "");
    FreedosMachine& machine() { return *machine_; }
    const std::string& image() const { return data_; }
    // Waits for the power-off and reads back what the row names.
    DosOutcome finish();

private:
    DosRow row_;
    TempDir root_;
    std::string data_;
    std::unique_ptr<FreedosMachine> machine_;
};

// A row on FreeDOS with nothing typed, run to the power-off and read back;
// its floppy is gone by then (the outcome names no image).
DosOutcome run_on_freedos(const DosRow& row);

// The rows of a table that DOSBox runs, all in one session, run for the
// first test that asks. Two rows that would have the same DOS name, and so
// share a folder, throw here, naming both, before anything runs.
class DosboxRows {
public:
    explicit DosboxRows(std::vector<DosRow> rows);
    DosOutcome outcome(const std::string& name);

private:
    SharedDosboxSession<std::map<std::string, DosOutcome>> session_;
};

// A table of cases on both engines, each case made a row by to_row: on
// DOSBox every case of the table in one session, on FreeDOS the case asked
// for on a machine of its own. A table where two rows would share a DOS
// name fails on either engine, naming both.
template <typename Case>
class DosTable {
public:
    using ToRow = DosRow (*)(const Case&);

    template <typename Table>
    DosTable(const Table& table, ToRow to_row) : to_row_(to_row), dosbox_(rows_of(table, to_row)) {}

    DosOutcome outcome(const EngineRow<Case>& row) {
        if (row.engine == Engine::kFreedos) return run_on_freedos(to_row_(*row.test_case));
        return dosbox_.outcome(row.test_case->name);
    }

private:
    template <typename Table>
    static std::vector<DosRow> rows_of(const Table& table, ToRow to_row) {
        std::vector<DosRow> rows;
        for (const Case& c : table) rows.push_back(to_row(c));
        return rows;
    }

    ToRow to_row_;
    DosboxRows dosbox_;
};

// A test of a table's cases on both engines, each case made a row by
// kToRow, the engine and the case its parameter. The row runs before the
// test's body, which reads what it left (outcome()); the test is skipped,
// saying so, on FreeDOS without the boot floppy, when the row's boot did not
// run under the DOS version it asked for, and when its kernel could not give
// its folder the second letter it asked for.
template <typename Case, const auto& kTable, DosRow (*kToRow)(const Case&)>
class DosTableTest : public ::testing::TestWithParam<EngineRow<Case>> {
protected:
    void SetUp() override {
        if (this->GetParam().engine == Engine::kFreedos) SKIP_WITHOUT_FREEDOS();
        outcome_ = run_row();
        SKIP_UNLESS_DOS_VERSION(kToRow(test_case()).dos_version, outcome_.dos_version);
        if (!outcome_.no_second_letter.empty()) GTEST_SKIP() << outcome_.no_second_letter;
    }
    // On DOSBox from the one session of the whole table, on FreeDOS on a
    // machine of its own; a table whose rows need more than that (keys
    // typed, the screen read) runs them itself.
    virtual DosOutcome run_row() {
        static DosTable<Case> table(kTable, kToRow);
        return table.outcome(this->GetParam());
    }
    const Case& test_case() const { return *this->GetParam().test_case; }
    const DosOutcome& outcome() const { return outcome_; }

private:
    DosOutcome outcome_;
};
