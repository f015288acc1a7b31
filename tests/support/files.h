// Whole files by path, and what this process has open.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <string>

// A file that cannot be written or read throws.
void write_file(const std::string& path, const std::string& bytes);
// Its modification (and access) time set, to the second; throws when it cannot be.
void set_modified(const std::string& path, time_t when);
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);  // anything of that name, a dangling link included
// A file is there and holds exactly these bytes.
bool holds(const std::string& path, const std::string& bytes);
// The permission bits (07777) of the entry itself, never a link's target; 0
// when there is none.
mode_t mode_of(const std::string& path);
