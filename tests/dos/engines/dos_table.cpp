#include "tests/dos/engines/dos_table.h"

#include <stdint.h>
#include <sys/stat.h>

#include <set>
#include <stdexcept>

#include "tests/support/dos_version.h"
#include "tests/support/files.h"
#include "tests/support/text_lines.h"

namespace {

// A file's time where the row gives one, else 0: the time of the copy.
time_t time_of(const DosRow& row, const std::string& name) {
    const auto found = row.times.find(name);
    return found == row.times.end() ? 0 : found->second;
}

// The row's folder on a FAT image (dir "" for its root): its files, its
// folders and then the attributes, flag by flag.
void fill_image(const std::string& image, const std::string& dir, const DosRow& row) {
    if (!dir.empty()) floppy_mkdir(image, dir);
    for (const auto& [name, bytes] : row.folder) {
        if (bytes == kDirectoryEntry) {
            floppy_mkdir(image, dir + "/" + name);
        } else {
            floppy_put(image, dir + "/" + name, bytes, time_of(row, name));
        }
    }
    for (const auto& [name, flags] : row.attributes) {
        for (const std::string& flag : flags) floppy_attrib(image, dir + "/" + name, flag);
    }
}

void fill_host_folder(const std::string& dir, const std::map<std::string, std::string>& files, const DosRow& row) {
    // A mounted host folder has no DOS attributes to set.
    if (!row.attributes.empty()) throw std::logic_error("row " + row.name + " sets attributes: it needs a FAT disk");
    mkdir(dir.c_str(), 0755);
    for (const auto& [name, bytes] : files) {
        if (bytes == kDirectoryEntry) {
            mkdir((dir + "/" + name).c_str(), 0755);
        } else {
            write_file(dir + "/" + name, bytes);
            if (const time_t when = time_of(row, name)) set_modified(dir + "/" + name, when);
        }
    }
}

// What a row's other disk holds afterwards, of the files it named.
std::map<std::string, std::string> other_disk_files(const DosRow& row,
                                                    const std::function<std::string(const std::string&)>& read) {
    std::map<std::string, std::string> files;
    for (const auto& entry : row.other_disk) files[entry.first] = read(entry.first);
    return files;
}

// The program a batch runs last for a row that reads its screen back, and
// the row's file it writes.
const char kScreenProgram[] = "SCREEN.COM";
const char kScreenFile[] = "SCREEN";
// The program that gives a FreeDOS row's folder its second letter, and the
// row's file it writes its line to ("drive D: is B:\NAME").
const char kLetterProgram[] = "LETTER.COM";
const char kLetterFile[] = "LETTER";
const char kLetterMade[] = "drive D: is ";

// The rows of the screen that SCREEN.COM wrote, in screen_text's form.
std::string screen_of(const std::string& dump) {
    std::vector<std::string> rows;
    for (std::string row : lines_of(dump)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        rows.push_back(row);
    }
    return screen_text(rows);
}

// Every row in one DOSBox session: C: holds the programs, a folder per kind
// of row file (C:\KEYS\NAME, NAME the row's DOS name) and the host folders
// under C:\S; the FAT rows' folders are on one image as A:. A row's second letter for its
// folder (D:) and its other disk (E:, a folder of its own beside C:) are
// mounted for its lines alone.
std::map<std::string, DosOutcome> run_rows_on_dosbox(const TempDir& root, const std::vector<DosRow>& rows) {
    const std::string c = root.file("c");
    std::set<std::string> kinds = {"RC"};
    std::map<std::string, std::string> programs;
    bool any_fat = false;
    for (const DosRow& row : rows) {
        if (row.second_letter && row.on_fat_image)
            throw std::logic_error("row " + row.name + " mounts its folder again: it needs a host folder");
        for (const auto& input : row.inputs) kinds.insert(input.first);
        kinds.insert(row.outputs.begin(), row.outputs.end());
        std::vector<std::pair<std::string, std::string>> row_programs = row.programs;
        if (row.read_screen) {
            kinds.insert(kScreenFile);
            row_programs.emplace_back(kScreenProgram, SCREEN_COM);
        }
        for (const auto& [name, host_path] : row_programs) {
            if (!programs.emplace(name, host_path).second && programs[name] != host_path)
                throw std::logic_error("two programs named " + name);
        }
        any_fat = any_fat || row.on_fat_image;
    }
    std::vector<std::string> subfolders(kinds.begin(), kinds.end());
    subfolders.push_back("S");
    make_c_drive(c, subfolders, {programs.begin(), programs.end()});
    const std::string image = root.file("floppy.img");
    std::vector<std::string> setup;
    if (any_fat) {
        make_floppy(image);
        setup.push_back("imgmount a \"" + image + "\" -t floppy");
    }

    std::string batch;
    int label = 0;
    for (const DosRow& row : rows) {
        const std::string name = row.dos_name();
        for (const auto& [kind, bytes] : row.inputs) write_file(c + "/" + kind + "/" + name, bytes);
        std::vector<std::string> mounted;
        if (row.second_letter) {
            batch += dos_lines({"MOUNT D \"" + c + "/S/" + name + "\""});
            mounted.push_back("D");
        }
        if (!row.other_disk.empty()) {
            const std::string other = root.file("other-" + name);
            fill_host_folder(other, row.other_disk, row);
            batch += dos_lines({"MOUNT E \"" + other + "\""});
            mounted.push_back("E");
        }
        if (row.on_fat_image) {
            fill_image(image, "/" + name, row);
            batch += dos_lines({"A:", "CD \\" + name});
        } else {
            fill_host_folder(c + "/S/" + name, row.folder, row);
            batch += dos_lines({"C:", "CD \\S\\" + name});
        }
        // DOSBox's own version, 5.00, again after a row that asked for another.
        if (!row.dos_version.empty()) batch += dos_lines({ver_set(row.dos_version)});
        const DosNames at(Engine::kDosbox, name, ++label);
        batch += row.batch(at);
        if (row.read_screen) batch += dos_lines({at.command(kScreenProgram) + " > " + at.row_file(kScreenFile)});
        if (!row.dos_version.empty()) batch += dos_lines({"VER SET 5 0"});
        for (const std::string& letter : mounted) batch += dos_lines({"C:", "MOUNT -U " + letter});
    }
    batch += dos_lines({"C:", "CD \\"});
    run_dosbox({c, setup, batch});

    std::map<std::string, DosOutcome> outcomes;
    for (const DosRow& row : rows) {
        const std::string name = row.dos_name();
        DosOutcome& o = outcomes[row.name];
        for (const std::string& kind : row.outputs) o.files[kind] = read_file(c + "/" + kind + "/" + name);
        if (row.on_fat_image) {
            o.image = image;
            o.folder_on_image = "/" + name;
            o.folder = floppy_folder_state(image, o.folder_on_image, root.file("read-" + name));
        } else {
            o.folder = host_folder_state(c + "/S/" + name);
        }
        const std::string other = root.file("other-" + name) + "/";
        o.other_disk = other_disk_files(row, [&other](const std::string& file) { return read_file(other + file); });
        if (row.read_screen) o.screen = screen_of(read_file(c + "/" + kScreenFile + "/" + name));
        o.dos_version = row.dos_version.empty() ? "5.00" : row.dos_version;
    }
    return outcomes;
}

// The rows, once no two have the same DOS name, which would make them one
// folder; else throws, naming both.
std::vector<DosRow> with_distinct_dos_names(std::vector<DosRow> rows) {
    std::map<std::string, std::string> named;  // the row that has each DOS name
    for (const DosRow& row : rows) {
        const auto [first, fresh] = named.emplace(row.dos_name(), row.name);
        if (!fresh)
            throw std::logic_error("rows " + first->second + " and " + row.name + " have the same DOS name, " +
                                   first->first + ": rename one");
    }
    return rows;
}

}  // namespace

std::string dos_name_of(const std::string& row_name) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : row_name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name;
    for (int i = 0; i < 8; ++i, hash /= 36) name += kDigits[hash % 36];
    return name;
}

DosNames::DosNames(Engine engine, std::string dos_name, int label)
    : engine_(engine), dos_name_(std::move(dos_name)), label_(label) {}

std::string DosNames::command(const std::string& program) const {
    if (engine_ == Engine::kDosbox) return "C:\\" + program;
    // Cuts at the first dot, so BRENNICK.COM gives A:BRENNICK; a name without a dot stays whole,
    // as find then returns npos.
    return "A:" + program.substr(0, program.find('.'));
}

std::string DosNames::path(const std::string& program) const {
    return (engine_ == Engine::kDosbox ? "C:\\" : "A:\\") + program;
}

std::string DosNames::row_file(const std::string& name) const {
    if (engine_ == Engine::kDosbox) return "C:\\" + name + "\\" + dos_name_;
    return "A:\\" + name;
}

std::string DosNames::other_disk(const std::string& name) const {
    return (engine_ == Engine::kDosbox ? "E:" : "A:") + name;
}

std::string DosNames::run(const std::string& command, const std::string& in, const std::string& out) const {
    return batch_run(command, in, out, row_file("RC"), label_);
}

const std::string& DosOutcome::file(const std::string& name) const {
    const auto found = files.find(name);
    // Throws rather than giving an empty string, which would look like a program that printed
    // nothing.
    if (found == files.end()) throw std::logic_error("the row read back no file " + name);
    return found->second;
}

FreedosRow::FreedosRow(const DosRow& row, const std::string& data_image)
    : row_(row), data_(data_image.empty() ? root_.file("data.img") : data_image) {
    if (row.disk_copy && (row.in_subfolder || !row.attributes.empty() || !data_image.empty()))
        throw std::logic_error("row " + row.name + " copies the boot floppy: its folder is a root of its own");
    if (data_image.empty()) make_floppy(data_);
    if (!row.disk_copy) fill_image(data_, row.in_subfolder ? "/" + row.dos_name() : "", row);
    FreedosBoot boot;
    boot.folder = root_.path();
    for (const auto& [name, host_path] : row.programs) boot.files[name] = read_file(host_path);
    for (const auto& [name, bytes] : row.inputs) boot.files[name] = bytes;
    for (const auto& [name, bytes] : row.other_disk) {
        boot.files[name] = bytes;
        if (const time_t when = time_of(row, name)) boot.times[name] = when;
    }
    if (row.disk_copy) {
        for (const auto& [name, bytes] : row.folder) {
            boot.files[name] = bytes;
            if (const time_t when = time_of(row, name)) boot.times[name] = when;
        }
        boot.data_copies_boot = true;
    }
    std::vector<std::string> enter = {"B:"};
    if (row.in_subfolder) enter.push_back("CD \\" + row.dos_name());
    const DosNames at(Engine::kFreedos, row.dos_name(), 1);
    if (row.second_letter) {
        boot.files[kLetterProgram] = read_file(LETTER_COM);
        enter.push_back(at.command(kLetterProgram) + " D > " + at.row_file(kLetterFile));
    }
    boot.batch = dos_lines(enter) + row.batch(at);
    if (row.read_screen) {
        boot.files[kScreenProgram] = read_file(SCREEN_COM);
        boot.batch += dos_lines({at.command(kScreenProgram) + " > " + at.row_file(kScreenFile)});
    }
    boot.dos_version = row.dos_version;
    boot.config_files = row.config_files;
    boot.no_config_sys = row.no_config_sys;
    boot.data_image = data_;
    boot.data_read_only = row.write_protected;
    machine_ = std::make_unique<FreedosMachine>(boot);
}

DosOutcome FreedosRow::finish() {
    machine_->finish();
    DosOutcome o;
    for (const std::string& name : row_.outputs) o.files[name] = machine_->boot_file(name);
    o.image = data_;
    o.folder_on_image = row_.in_subfolder ? "/" + row_.dos_name() : "";
    o.folder = floppy_folder_state(data_, o.folder_on_image, root_.file("read"));
    o.other_disk = other_disk_files(row_, [this](const std::string& name) { return machine_->boot_file(name); });
    if (row_.read_screen) o.screen = screen_of(machine_->boot_file(kScreenFile));
    if (row_.second_letter) {
        const std::string letter = machine_->boot_file(kLetterFile);
        if (letter.compare(0, sizeof kLetterMade - 1, kLetterMade) != 0)
            o.no_second_letter =
                "this row reaches its folder through D: as well, which LETTER.COM could not make "
                "stand for it on this kernel, as SUBST does: " +
                letter;
    }
    o.dos_version = machine_->dos_version();
    return o;
}

DosOutcome run_on_freedos(const DosRow& row) {
    FreedosRow run(row);
    DosOutcome o = run.finish();
    o.image.clear();
    return o;
}

DosboxRows::DosboxRows(std::vector<DosRow> rows)
    : session_([rows = with_distinct_dos_names(std::move(rows))](const TempDir& root) {
          return run_rows_on_dosbox(root, rows);
      }) {}

DosOutcome DosboxRows::outcome(const std::string& name) {
    const auto& outcomes = session_.outcomes();
    const auto found = outcomes.find(name);
    // A failed session has thrown in outcomes() already, so this means the table has no such row.
    if (found == outcomes.end()) throw std::logic_error("DOSBox ran no row " + name);
    return found->second;
}
