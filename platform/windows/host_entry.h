// A DOS name looked up once. Its folder (the part before its last
// component, or the current folder) is opened and held; the entry the last
// component stands for there (name_lookup.h) is opened by that folder and
// its name, for nothing but a look at its attributes and never through a
// reparse point (host_handles.h), with what Windows said of it.
//
// Between a look at a name and an act on the same name, whoever may write
// the folder can change what the name means; a handle does not change. So
// every service acts on what it found here: through the handle it holds
// (its identity, its information), or through the very file opened again
// with the access an act needs (reopen, which compares identities: the
// name may have been given to another file in the meantime).
#pragma once

#include <stdint.h>
#include <windows.h>

#include "platform/windows/file_identity.h"
#include "platform/windows/host_attributes.h"
#include "platform/windows/wide_names.h"

// Room for a DOS name as the run's records know it (its folder part, and
// the entry as the folder spells it).
const size_t kPathRoom = 2 * kWideRoom;

class HostEntry {
public:
    HostEntry() = default;
    ~HostEntry();
    HostEntry(const HostEntry&) = delete;
    HostEntry& operator=(const HostEntry&) = delete;

    // Looks the DOS name up: 0 whether or not an entry of that name is
    // there; else ERROR_FILE_NOT_FOUND (an empty name, or one that ends in a
    // separator), ERROR_PATH_NOT_FOUND (a folder on the way is missing),
    // ERROR_FILENAME_EXCED_RANGE, kErrorAmbiguousName (the name could be two
    // entries, which the services refuse as access denied), or the error of
    // a look that failed otherwise.
    DWORD look_up(const char* dos_name);

    // Looks at the entry of exactly that name in a folder another look-up
    // found (folder stays the other's), under that path: 0, or the error
    // of a look that failed otherwise than finding nothing.
    DWORD look_at(HANDLE folder, const wchar_t* name, const char* path);

    bool exists() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool is_link() const { return exists() && is_reparse_point(basic_.FileAttributes); }
    bool is_directory() const {
        return exists() && !is_link() && (basic_.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    bool is_regular() const { return exists() && !is_link() && !is_directory(); }
    bool is_read_only() const { return read_only(basic_.FileAttributes); }
    bool is_hidden_or_system() const { return hidden_or_system(basic_.FileAttributes); }

    HANDLE handle() const { return handle_; }      // the entry, for its attributes alone
    HANDLE folder() const { return folder_; }      // the folder that holds it
    const wchar_t* name() const { return name_; }  // its name there, or the name asked for when none has it
    const char* path() const { return path_; }     // the DOS name as the run's records know it
    DWORD attributes() const { return basic_.FileAttributes; }
    const FILE_BASIC_INFO& basic() const { return basic_; }
    uint64_t size() const { return static_cast<uint64_t>(standard_.EndOfFile.QuadPart); }
    uint32_t links() const { return standard_.NumberOfLinks; }
    const FileIdentity& identity() const { return identity_; }
    // Whether the entry is that file.
    bool is(const FileIdentity& file) const { return exists() && same_file(file, identity_); }

    // Ends the look's own open (what it found stays known, but exists() no
    // longer tells): Windows replaces no file while a handle is open on it.
    void let_go_of_handle();

    // The file found, opened again by its folder and name with that access
    // and sharing (options added, as NtCreateFile's): 0 and a handle that is
    // the very file found; ERROR_FILE_NOT_FOUND when the name leads to
    // another file now (or to none); or the Win32 error of the open.
    DWORD reopen(ACCESS_MASK access, DWORD share, HANDLE& handle, DWORD options = 0) const;

private:
    DWORD open_entry();

    bool own_folder_ = true;  // the folder is this one's to close
    HANDLE folder_ = INVALID_HANDLE_VALUE;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    wchar_t name_[kWideRoom] = L"";
    char path_[kPathRoom] = "";
    FILE_BASIC_INFO basic_ = {};
    FILE_STANDARD_INFO standard_ = {};
    FileIdentity identity_;
};
