#include "tests/dos/engines/host_tools.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace {

// The variable makes mtools skip its checks of the disk's geometry; it stays set in this process
// afterwards. A failing tool throws with its whole command line.
RunResult mtools(const std::string& tool, const std::vector<std::string>& args) {
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    RunResult result = run_tool(tool, args);
    if (result.exit_code != 0) {
        std::string line = tool;
        for (const std::string& a : args) line += " " + a;
        throw std::runtime_error(line + " failed: " + result.err);
    }
    return result;
}

// "::" is mtools' name for the image given with -i: "/CONFIG.SYS" becomes "::/CONFIG.SYS".
std::string image_path(const std::string& dos_path) {
    return "::" + dos_path;
}

}  // namespace

void make_floppy(const std::string& image) {
    std::remove(image.c_str());
    mtools("mformat", {"-C", "-f", "1440", "-i", image, "::"});
}

void floppy_mkdir(const std::string& image, const std::string& dos_path) {
    mtools("mmd", {"-i", image, image_path(dos_path)});
}

void floppy_put(const std::string& image, const std::string& dos_path, const std::string& bytes, time_t when) {
    const std::string host = image + ".put";
    write_file(host, bytes);
    if (when != 0) set_modified(host, when);
    // -m: the host file's time, as DOS stamps it in local time.
    mtools("mcopy", {when != 0 ? "-om" : "-o", "-i", image, host, image_path(dos_path)});
    std::remove(host.c_str());
}

void floppy_attrib(const std::string& image, const std::string& dos_path, const std::string& flags) {
    mtools("mattrib", {"-i", image, flags, image_path(dos_path)});
}

std::string floppy_get(const std::string& image, const std::string& dos_path) {
    const std::string host = image + ".get";
    // -n and -o keep mcopy from asking before it overwrites, which would stall a test.
    mtools("mcopy", {"-n", "-o", "-i", image, image_path(dos_path), host});
    std::string bytes = read_file(host);
    std::remove(host.c_str());
    return bytes;
}

bool floppy_has(const std::string& image, const std::string& dos_path) {
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    return run_tool("mdir", {"-b", "-i", image, image_path(dos_path)}).exit_code == 0;
}

void floppy_remove(const std::string& image, const std::string& dos_path) {
    mtools("mdel", {"-i", image, image_path(dos_path)});
}

FolderState host_folder_state(const std::string& dir) {
    FolderState state;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) throw std::runtime_error("cannot list " + dir);
    while (dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // Subfolders are marked but not entered, so their contents do not show in the state.
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            state.files[name] = kDirectoryEntry;
        } else {
            state.files[name] = read_file(dir + "/" + name);
        }
    }
    closedir(d);
    return state;
}

FolderState floppy_folder_state(const std::string& image, const std::string& dos_dir, const std::string& scratch) {
    // mcopy -s brings hidden and system files along; mattrib names the bits.
    mkdir(scratch.c_str(), 0755);
    // Files already in scratch would be listed as the floppy's, so it should be empty or new.
    const std::string pattern = image_path(dos_dir + "/*");
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // An empty folder makes mcopy fail; the listing below is then empty too.
    run_tool("mcopy", {"-s", "-n", "-o", "-i", image, pattern, scratch + "/"});
    FolderState state = host_folder_state(scratch);
    RunResult listed = run_tool("mattrib", {"-i", image, pattern});
    for (const std::string& line : lines_of(listed.out)) {
        const size_t at = line.find("::");
        if (at == std::string::npos) continue;
        // Only the part before "::" holds flags; letters in the file's name must not count.
        const std::string flags = line.substr(0, at);
        std::string name = line.substr(line.rfind('/') + 1);
        std::string letters;
        for (char bit : {'A', 'R', 'H', 'S'}) {
            if (flags.find(bit) != std::string::npos) letters += bit;
        }
        // A file with no bits set gets no entry.
        if (!letters.empty()) state.attributes[name] = letters;
    }
    return state;
}
