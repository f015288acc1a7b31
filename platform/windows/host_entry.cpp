#include "platform/windows/host_entry.h"

#include <string.h>
#include <wchar.h>

#include "platform/host/dos_names.h"
#include "platform/windows/host_errors.h"
#include "platform/windows/host_handles.h"
#include "platform/windows/name_lookup.h"

HostEntry::~HostEntry() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (own_folder_ && folder_ != INVALID_HANDLE_VALUE) CloseHandle(folder_);
}

DWORD HostEntry::look_up(const char* dos_name) {
    const char* last = last_component(dos_name);
    const size_t folder_length = static_cast<size_t>(last - dos_name);
    if (*last == '\0') return ERROR_FILE_NOT_FOUND;
    if (folder_length + strlen(last) >= kPathRoom || folder_length >= kWideRoom) return ERROR_FILENAME_EXCED_RANGE;
    char folder_name[kWideRoom];
    memcpy(folder_name, dos_name, folder_length);
    folder_name[folder_length] = '\0';
    wchar_t folder_path[kWideRoom];
    if (!wide_of_dos(folder_length == 0 ? "." : folder_name, folder_path)) return ERROR_INVALID_NAME;
    if (DWORD err = open_folder(folder_path, folder_)) return err;

    memcpy(path_, dos_name, folder_length);
    if (strcmp(last, ".") == 0 || strcmp(last, "..") == 0) {
        // The folder itself, or the one above it: a folder either way, and
        // only ever looked at (the empty name in a folder is that folder).
        strcpy(path_ + folder_length, last);
        name_[0] = L'\0';
        return open_entry();
    }
    char spelled[kWideRoom];
    bool absent = false;
    if (DWORD err = spelling_in_folder(folder_, last, name_, spelled, absent)) return err;
    strcpy(path_ + folder_length, spelled);
    return absent ? 0 : open_entry();
}

DWORD HostEntry::look_at(HANDLE folder, const wchar_t* name, const char* path) {
    if (wcslen(name) >= kWideRoom || strlen(path) >= sizeof path_) return ERROR_FILENAME_EXCED_RANGE;
    own_folder_ = false;
    folder_ = folder;
    wcscpy(name_, name);
    strcpy(path_, path);
    return open_entry();
}

DWORD HostEntry::open_entry() {
    OpenIn how;
    how.access = FILE_READ_ATTRIBUTES;
    if (DWORD err = open_in_folder(folder_, name_, how, handle_)) return err == ERROR_FILE_NOT_FOUND ? 0 : err;
    if (!GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic_, sizeof basic_) ||
        !GetFileInformationByHandleEx(handle_, FileStandardInfo, &standard_, sizeof standard_)) {
        const DWORD err = GetLastError();
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return err;
    }
    if (DWORD err = identity_of_handle(handle_, identity_)) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return err;
    }
    return 0;
}

void HostEntry::let_go_of_handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

DWORD HostEntry::reopen(ACCESS_MASK access, DWORD share, HANDLE& handle, DWORD options) const {
    handle = INVALID_HANDLE_VALUE;
    if (!exists()) return ERROR_FILE_NOT_FOUND;
    OpenIn how;
    how.access = access;
    how.share = share;
    how.options = options;
    if (DWORD err = open_in_folder(folder_, name_, how, handle)) return err;
    FileIdentity now;
    if (identity_of_handle(handle, now) != 0 || !same_file(identity_, now)) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return ERROR_FILE_NOT_FOUND;
    }
    return 0;
}
