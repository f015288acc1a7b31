// What tells one file from another, said once: every check of whether a
// name still leads to a file the run knows (its working copy, the original
// it copied, the backup whose delete waits, its lock file, a standard
// stream) compares identities here.
//
// A file is its volume's serial number and its file ID there
// (FileIdInfo: 128 bits, kept across a rename and shared by hard links),
// and the time it was made: on FAT a file's ID is where its directory entry
// lies, which the next file made there takes at once. A file that a handle
// of the run holds open keeps its entry, so for such a file volume and ID
// alone tell.
#pragma once

#include <stdint.h>
#include <windows.h>

struct FileIdentity {
    uint64_t volume = 0;
    uint8_t id[16] = {};
    int64_t birth = 0;
    // A handle of the run holds the file open for as long as this is kept.
    bool held = false;
};

// Whether found is the file known.
bool same_file(const FileIdentity& known, const FileIdentity& found);

// The identity of what a handle stands for: 0, or the Win32 error of the look.
DWORD identity_of_handle(HANDLE handle, FileIdentity& identity, bool held = false);
