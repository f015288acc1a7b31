// The host programs the DOS tests drive (mtools, gzip, timeout, the
// emulators; run_tool and tool_path in tests/support/run_program.h), and a
// DOS folder's contents read back from a host folder or a FAT image.
#pragma once

#include <time.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

// A fresh 1.44 MB FAT12 floppy image.
void make_floppy(const std::string& image);
// On a FAT image: a folder, a file (through a host scratch file beside the
// image; stamped with the time given, else with the time of the copy),
// mattrib flags such as "+h" on a file.
void floppy_mkdir(const std::string& image, const std::string& dos_path);
void floppy_put(const std::string& image, const std::string& dos_path, const std::string& bytes, time_t when = 0);
void floppy_attrib(const std::string& image, const std::string& dos_path, const std::string& flags);
std::string floppy_get(const std::string& image, const std::string& dos_path);  // throws when missing
bool floppy_has(const std::string& image, const std::string& dos_path);
void floppy_remove(const std::string& image, const std::string& dos_path);

// What a folder holds: each file's bytes (a folder stands as kDirectoryEntry)
// and, on a FAT image, the letters of the archive, read-only, hidden and
// system bits that are set ("ARHS" order).
inline const std::string kDirectoryEntry = "<directory>";
struct FolderState {
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> attributes;
};
FolderState host_folder_state(const std::string& dir);
FolderState floppy_folder_state(const std::string& image, const std::string& dos_dir, const std::string& scratch);
