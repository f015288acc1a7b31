// A folder's files afterwards against those expected: the names (with the
// bytes of short files, so that a failure shows what stands where), then the
// bytes of each; and what a temporary folder holds.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using FolderFiles = std::map<std::string, std::string>;

// What a folder holds now: each name with its bytes.
inline FolderFiles files_of(const std::string& folder) {
    FolderFiles files;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") files[name] = read_file(folder + "/" + name);
        }
        closedir(d);
    }
    return files;
}

inline FolderFiles files_of(const TempDir& dir) {
    return files_of(dir.path());
}

// Each name with its bytes, or "<long file>" from 64 bytes on.
inline FolderFiles folder_names(const FolderFiles& files) {
    FolderFiles names;
    for (const auto& [name, bytes] : files) names[name] = bytes.size() < 64 ? bytes : "<long file>";
    return names;
}

// Every file and folder there, with nothing left over, and each one's bytes.
inline void expect_folder_files(const FolderFiles& actual, const FolderFiles& expected) {
    EXPECT_EQ(folder_names(actual), folder_names(expected));
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        if (found != actual.end()) {
            EXPECT_TRUE(found->second == bytes) << name << " differs";
        }
    }
}
