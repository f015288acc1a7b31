#include "platform/windows/host_files.h"

#include "platform/windows/host_entry.h"
#include "platform/windows/host_handles.h"
#include "platform/windows/run_files.h"

namespace {

// What a name in a folder is, as DOS would see it.
enum class Entry { kMissing, kFile, kReadOnlyFile, kHiddenFile, kDirectory };

// A reparse point is what its own entry says (a file or a directory); a file
// of the run's own that another has replaced is not there.
Entry classify(const HostEntry& entry) {
    if (!entry.exists() || run_file_check(entry) != 0) return Entry::kMissing;
    if (entry.attributes() & FILE_ATTRIBUTE_DIRECTORY) return Entry::kDirectory;
    if (entry.is_hidden_or_system()) return Entry::kHiddenFile;
    return entry.is_read_only() ? Entry::kReadOnlyFile : Entry::kFile;
}

// Whether the file open as handle is the copied original as it was copied:
// of the same size, written and changed at the same times.
bool still_as_copied(HANDLE handle, const HostEntry& found) {
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
        return false;
    }
    return standard.EndOfFile.QuadPart == static_cast<LONGLONG>(found.size()) &&
           basic.LastWriteTime.QuadPart == found.basic().LastWriteTime.QuadPart &&
           basic.ChangeTime.QuadPart == found.basic().ChangeTime.QuadPart;
}

DWORD rename_checked(const HostEntry& from, HostEntry& to, bool replace) {
    switch (classify(from)) {
        case Entry::kMissing: return ERROR_FILE_NOT_FOUND;
        case Entry::kDirectory: return ERROR_ACCESS_DENIED;
        case Entry::kFile:
        case Entry::kReadOnlyFile:
        case Entry::kHiddenFile: break;  // DOS renames protected files too
    }
    if (!replace && to.exists()) return ERROR_ALREADY_EXISTS;
    const bool ours = run_file_is_created(from.path());
    // The original that was copied moves only as it was copied: changed or
    // replaced since, it is someone else's update, which must not become the
    // backup while the patched old one takes its place.
    const bool source = !ours && run_file_is_source_name(from.path());
    if (source && !run_file_source_unchanged(from)) return ERROR_FILE_NOT_FOUND;
    // Others may go on reading a file that is not the run's, and nobody may
    // change it until it has its new name.
    HANDLE file = INVALID_HANDLE_VALUE;
    if (DWORD err = from.reopen(DELETE | FILE_READ_ATTRIBUTES, ours ? kShareAll : FILE_SHARE_READ, file)) return err;
    if (source && !still_as_copied(file, from)) {
        CloseHandle(file);
        return ERROR_FILE_NOT_FOUND;
    }
    if (replace) to.let_go_of_handle();
    const DWORD err = rename_open_file(file, to.folder(), to.name(), replace);
    CloseHandle(file);
    if (err != 0) return err;
    if (ours) run_file_renamed(from.path(), to.path());
    commit_folder(to.folder());
    FileIdentity from_folder, to_folder;
    if (identity_of_handle(from.folder(), from_folder) == 0 && identity_of_handle(to.folder(), to_folder) == 0 &&
        !same_file(from_folder, to_folder)) {
        commit_folder(from.folder());
    }
    return 0;
}

}  // namespace

DWORD host_delete_found(HostEntry& entry) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (DWORD err = entry.reopen(DELETE | FILE_READ_ATTRIBUTES, kShareAll, file)) return err;
    const DWORD err = delete_open_file(file);
    CloseHandle(file);
    // A deleted file's name stays until its last handle closes.
    entry.let_go_of_handle();
    if (err == 0) run_file_forget(entry.path());
    return err;
}

DWORD host_delete(const char* name) {
    HostEntry entry;
    if (DWORD err = entry.look_up(name)) return err;
    switch (classify(entry)) {
        case Entry::kMissing:
        case Entry::kHiddenFile: return ERROR_FILE_NOT_FOUND;
        case Entry::kDirectory:
        case Entry::kReadOnlyFile: return ERROR_ACCESS_DENIED;
        case Entry::kFile: break;
    }
    if (DWORD err = host_delete_found(entry)) return err;
    run_file_link_removed(entry);
    commit_folder(entry.folder());
    return 0;
}

DWORD host_rename(const char* from, const char* to) {
    HostEntry from_entry, to_entry;
    if (DWORD err = from_entry.look_up(from)) return err;
    if (DWORD err = to_entry.look_up(to)) return err;
    return rename_checked(from_entry, to_entry, false);
}

DWORD host_rename_over(const char* from, const char* to, const FileIdentity& replaced) {
    HostEntry from_entry, to_entry;
    if (DWORD err = from_entry.look_up(from)) return err;
    if (DWORD err = to_entry.look_up(to)) return err;
    if (!to_entry.is(replaced)) return rename_checked(from_entry, to_entry, false);
    if (!to_entry.is(from_entry.identity())) return rename_checked(from_entry, to_entry, true);
    // The backup is another name of the file to be renamed: the file stays
    // under the old name while that one goes, and the rename then takes the
    // free name, or fails as any rename whose name is taken meanwhile.
    if (DWORD err = host_delete_found(to_entry)) return err;
    run_file_link_removed(to_entry);
    // Both looked at afresh: the file's change time moved with its name.
    HostEntry file, free_name;
    if (DWORD err = file.look_at(from_entry.folder(), from_entry.name(), from_entry.path())) return err;
    if (DWORD err = free_name.look_at(to_entry.folder(), to_entry.name(), to_entry.path())) return err;
    return rename_checked(file, free_name, false);
}

bool host_removable_file(const HostEntry& entry) {
    if (!entry.is_regular() || classify(entry) != Entry::kFile) return false;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (entry.reopen(DELETE | FILE_READ_ATTRIBUTES, kShareAll, file) != 0) return false;
    CloseHandle(file);
    return true;
}
