#include "platform/windows/host_handles.h"

#include <string.h>
#include <wchar.h>
#include <winternl.h>

#include "platform/windows/wide_names.h"

DWORD open_in_folder(HANDLE folder, const wchar_t* name, const OpenIn& how, HANDLE& handle) {
    handle = INVALID_HANDLE_VALUE;
    UNICODE_STRING unicode;
    unicode.Buffer = const_cast<PWSTR>(name);
    unicode.Length = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &unicode, OBJ_CASE_INSENSITIVE, folder, how.security);
    IO_STATUS_BLOCK io;
    const ULONG options =
        how.options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
    HANDLE opened = nullptr;
    const NTSTATUS status = NtCreateFile(&opened, how.access | SYNCHRONIZE, &object, &io, nullptr, how.attributes,
                                         how.share, how.disposition, options, nullptr, 0);
    if (!NT_SUCCESS(status)) return RtlNtStatusToDosError(status);
    handle = opened;
    return 0;
}

DWORD open_folder(const wchar_t* path, HANDLE& folder) {
    folder = CreateFileW(path, FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_DIRECTORY || err == ERROR_INVALID_NAME ? ERROR_PATH_NOT_FOUND
                                                                                                  : err;
    }
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(folder, FileStandardInfo, &standard, sizeof standard) || !standard.Directory) {
        CloseHandle(folder);
        folder = INVALID_HANDLE_VALUE;
        return ERROR_PATH_NOT_FOUND;
    }
    return 0;
}

DWORD rename_open_file(HANDLE file, HANDLE to_folder, const wchar_t* to_name, bool replace) {
    // The information's name is its last member, as long as the name.
    alignas(FILE_RENAME_INFORMATION) unsigned char room[sizeof(FILE_RENAME_INFORMATION) + kWideRoom * sizeof(wchar_t)];
    memset(room, 0, sizeof room);
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(room);
    const size_t length = wcslen(to_name);
    if (length >= kWideRoom) return ERROR_FILENAME_EXCED_RANGE;
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = to_folder;
    rename->FileNameLength = static_cast<ULONG>(length * sizeof(wchar_t));
    memcpy(rename->FileName, to_name, length * sizeof(wchar_t));
    IO_STATUS_BLOCK io;
    const NTSTATUS status = NtSetInformationFile(file, &io, rename, sizeof room, FileRenameInformation);
    return NT_SUCCESS(status) ? 0 : RtlNtStatusToDosError(status);
}

DWORD delete_open_file(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ? 0 : GetLastError();
}

DWORD commit(HANDLE file) {
    if (FlushFileBuffers(file)) return 0;
    const DWORD err = GetLastError();
    return err == ERROR_INVALID_FUNCTION || err == ERROR_INVALID_HANDLE ? 0 : err;
}

void commit_folder(HANDLE folder) {
    HANDLE writable = INVALID_HANDLE_VALUE;
    OpenIn how;
    how.access = FILE_ADD_FILE;
    how.options = FILE_DIRECTORY_FILE;
    if (open_in_folder(folder, L"", how, writable) != 0) return;
    (void)FlushFileBuffers(writable);
    CloseHandle(writable);
}

void write_whole(HANDLE handle, const void* data, size_t count) {
    const char* from = static_cast<const char*>(data);
    while (count > 0) {
        DWORD done = 0;
        const DWORD part = count > 0x10000 ? 0x10000 : static_cast<DWORD>(count);
        if (!WriteFile(handle, from, part, &done, nullptr) || done == 0) return;
        from += done;
        count -= done;
    }
}

HANDLE standard_stream(uint16_t handle) {
    switch (handle) {
        case 0: return GetStdHandle(STD_INPUT_HANDLE);
        case 1: return GetStdHandle(STD_OUTPUT_HANDLE);
        case 2: return GetStdHandle(STD_ERROR_HANDLE);
        default: return INVALID_HANDLE_VALUE;
    }
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}
