// A folder's files afterwards against those expected: the names (with the
// bytes of short files, so that a failure shows what stands where), then the
// bytes of each.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

using FolderFiles = std::map<std::string, std::string>;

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
