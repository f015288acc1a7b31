// The DOS file services on Windows: every svc_* of platform/services.h that
// acts on files, as platform/posix/services.cpp has them on Linux (those
// that are the DOS state alone are both hosts' own, platform/host/
// dos_state.cpp). Each rule they keep is said where it is made: what a name
// stands for (host_entry.h, name_lookup.h), what is a file and what its
// attributes mean (host_attributes.h), the handles (host_handles.h,
// platform/host/handles.h), the run's own files (run_files.h), a delete and
// rename (host_files.h), find-first (folder_search.h), and the errors and
// device errors (host_errors.h, platform/host/dos_state.h). Beyond those:
//  - Nothing is read, written or changed through a reparse point (a
//    symbolic link, a junction): such a name is refused as Linux refuses a
//    link.
//  - Positions are 32-bit: a seek whose result lies beyond 2^31 - 1 is
//    refused with kPositionTooLarge and leaves the position where it was.
//  - A file that was written is committed (FlushFileBuffers) before it is
//    closed, and a failure to commit it fails the close; the folder is
//    committed after a create or a delete as far as it can be.
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <climits>

#include "core/dos_error.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_state.h"
#include "platform/host/handles.h"
#include "platform/services.h"
#include "platform/windows/carry.h"
#include "platform/windows/folder_search.h"
#include "platform/windows/host_attributes.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_errors.h"
#include "platform/windows/host_files.h"
#include "platform/windows/host_handles.h"
#include "platform/windows/run_files.h"

namespace {

// What a handle of the services stands for on Windows: an own handle's
// file, or a standard stream.
HANDLE windows_handle(uint16_t handle) {
    if (handle <= 2) return standard_stream(handle);
    return reinterpret_cast<HANDLE>(host_handle(handle));
}

// Gives a handle the run opened out as a DOS handle: 0, or
// ERROR_TOO_MANY_OPEN_FILES (the handle closed) beyond what the table holds.
DWORD take_handle(HANDLE file, uint16_t& handle) {
    if (hold_free_handle(reinterpret_cast<intptr_t>(file), handle)) return 0;
    CloseHandle(file);
    return ERROR_TOO_MANY_OPEN_FILES;
}

}  // namespace

DosError svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    RunningFunction running(DosFunction::Create, name);
    HostEntry entry;
    if (DWORD err = entry.look_up(name)) return answer_for_win32(err);
    running.found_as(entry.path());
    run_file_create_asked(entry.path());

    // A file of that name is replaced, never emptied in place: it may be a
    // hard link of QBASIC.EXE or of a file outside the folder. Only a
    // writable, ordinary file goes; a reparse point, a directory, and a
    // read-only, hidden or system file of that name are refused, as DOS
    // refuses a read-only one.
    if (entry.exists()) {
        if (!entry.is_regular()) {
            return answer_for_win32(ERROR_ACCESS_DENIED, entry.is_link() ? Reason::kLink : Reason::kNotAFile);
        }
        if (entry.is_read_only() || entry.is_hidden_or_system()) return answer_for_win32(ERROR_ACCESS_DENIED);
        if (DWORD err = host_delete_found(entry)) return answer_for_win32(err);
        run_file_link_removed(entry);
    }
    // Private: nobody else may open a file that is still being written (a
    // DACL for its maker alone, carry.h). The main flow's copy gets the
    // original's once it is whole (plat_finish_copy). FILE_CREATE: a new
    // file, never one that took the name meanwhile.
    OpenIn how;
    how.access = GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC;
    how.disposition = FILE_CREATE;
    how.options = FILE_NON_DIRECTORY_FILE;
    how.attributes = (attributes & kAttrReadOnly) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    how.security = private_security();
    HANDLE file = INVALID_HANDLE_VALUE;
    if (DWORD err = open_in_folder(entry.folder(), entry.name(), how, file)) return answer_for_win32(err);
    if (DWORD err = run_file_created(entry.path(), file)) {
        // Not held, so not the run's to keep: the file made a moment ago goes.
        (void)delete_open_file(file);
        CloseHandle(file);
        return answer_for_win32(err);
    }
    commit_folder(entry.folder());
    if (DWORD err = take_handle(file, handle)) return answer_for_win32(err);
    mark_written(handle);
    return DosError::None;
}

DosError svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    RunningFunction running(DosFunction::Open, name);
    ACCESS_MASK access;
    switch (mode & 7) {
        case 0: access = GENERIC_READ; break;
        case 1: access = GENERIC_WRITE; break;
        case 2: access = GENERIC_READ | GENERIC_WRITE; break;
        default: return answer_with_dos_code(DosError::InvalidAccessCode);
    }
    HostEntry entry;
    if (DWORD err = entry.look_up(name)) return answer_for_win32(err);
    running.found_as(entry.path());
    if (!entry.exists()) return answer_for_win32(ERROR_FILE_NOT_FOUND);
    // Refused as a file of its own would be: never opened.
    if (entry.is_link()) return answer_for_win32(ERROR_ACCESS_DENIED, Reason::kLink);
    if (entry.is_directory()) return answer_for_win32(ERROR_ACCESS_DENIED, Reason::kNotAFile);
    // A name of the run's own must still hold the file it made there.
    if (DWORD err = run_file_check(entry)) return answer_for_win32(err, Reason::kNotTheRunsOwn);
    if (access != GENERIC_READ && entry.is_read_only()) return answer_for_win32(ERROR_ACCESS_DENIED);
    // A file read that the run did not make is the original it copies: held
    // from now on, and others may only read it while this handle is open
    // (run_files.h).
    const bool original = access == GENERIC_READ && !run_file_is_created(entry.path());
    HANDLE file = INVALID_HANDLE_VALUE;
    if (DWORD err = entry.reopen(access, original ? FILE_SHARE_READ : kShareAll, file, FILE_NON_DIRECTORY_FILE)) {
        return answer_for_win32(err);
    }
    if (original) {
        if (DWORD err = run_file_source_opened(entry)) {
            CloseHandle(file);
            return answer_for_win32(err);
        }
    }
    if (DWORD err = take_handle(file, handle)) return answer_for_win32(err);
    return DosError::None;
}

DosError svc_close(uint16_t handle) {
    const RunningFunction running(DosFunction::Other, handle);
    if (!own_handle(handle)) return answer_for_win32(ERROR_INVALID_HANDLE);
    HANDLE file = windows_handle(handle);
    // A failure to commit a file that was written fails its close.
    DWORD err = was_written(handle) ? commit(file) : 0;
    forget_handle(handle);
    if (!CloseHandle(file) && err == 0) err = GetLastError();
    return err ? answer_for_win32(err) : DosError::None;
}

DosError svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    const RunningFunction running(DosFunction::Other, handle);
    done = 0;
    if (!usable_handle(handle)) return answer_for_win32(ERROR_INVALID_HANDLE);
    HANDLE file = windows_handle(handle);
    unsigned char* at = static_cast<unsigned char*>(buffer);
    while (done < count) {
        DWORD n = 0;
        if (!ReadFile(file, at + done, count - done, &n, nullptr)) {
            const DWORD err = GetLastError();
            if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) break;
            return answer_for_win32(err);
        }
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return DosError::None;
}

DosError svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    const RunningFunction running(DosFunction::Other, handle);
    done = 0;
    if (!usable_handle(handle)) return answer_for_win32(ERROR_INVALID_HANDLE);
    HANDLE file = windows_handle(handle);
    mark_written(handle);
    if (count == 0) {
        // DOS cuts the file at its position on a write of nothing.
        if (!own_handle(handle)) return DosError::None;
        return SetEndOfFile(file) ? DosError::None : answer_for_win32(GetLastError());
    }
    const unsigned char* from = static_cast<const unsigned char*>(data);
    while (done < count) {
        DWORD n = 0;
        if (!WriteFile(file, from + done, count - done, &n, nullptr)) {
            const DWORD err = GetLastError();
            // A full disk or the largest file the file system holds: DOS
            // reports the bytes that went, a short write, and no error.
            if (err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL || err == ERROR_FILE_TOO_LARGE) {
                note_reason_of_handle(handle, static_cast<long>(err));
                break;
            }
            return answer_for_win32(err);
        }
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return DosError::None;
}

DosError svc_delete(const char* name) {
    const RunningFunction running(DosFunction::Delete, name);
    const DWORD err = host_delete(name);
    return err ? answer_for_win32(err) : DosError::None;
}

DosError svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    if (!usable_handle(handle)) return answer_for_win32(ERROR_INVALID_HANDLE);
    HANDLE file = windows_handle(handle);
    // The target is worked out first, so that a refused seek leaves the
    // position where it was.
    int64_t target;
    switch (origin) {
        case kSeekStart: target = static_cast<uint32_t>(offset); break;  // DOS: CX:DX unsigned
        case kSeekCurrent: {
            LARGE_INTEGER zero = {}, current;
            if (!SetFilePointerEx(file, zero, &current, FILE_CURRENT)) return answer_for_win32(GetLastError());
            target = current.QuadPart + offset;
            break;
        }
        case kSeekEnd: {
            LARGE_INTEGER size;
            if (!GetFileSizeEx(file, &size)) return answer_for_win32(GetLastError());
            target = size.QuadPart + offset;
            break;
        }
        default: return answer_with_dos_code(DosError::InvalidFunction);
    }
    if (target < 0) return answer_for_win32(ERROR_NEGATIVE_SEEK);
    if (target > INT32_MAX) return answer_with_dos_code(kPositionTooLarge);  // the position stays where it was
    LARGE_INTEGER to;
    to.QuadPart = target;
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return answer_for_win32(GetLastError());
    position = static_cast<uint32_t>(target);
    return DosError::None;
}

DosError svc_get_attributes(const char* name, uint16_t& attributes) {
    const RunningFunction running(DosFunction::GetAttributes, name);
    HostEntry entry;
    if (DWORD err = entry.look_up(name)) return answer_for_win32(err);
    if (!entry.exists()) return answer_for_win32(ERROR_FILE_NOT_FOUND);
    attributes = attributes_of(entry.attributes());
    return DosError::None;
}

// Only an ordinary file that this run created is changed: a file the run did
// not make keeps its attributes, since whoever may write the folder can give
// any file one of the run's names, and the run would change it for them.
DosError svc_set_attributes(const char* name, uint16_t attributes) {
    RunningFunction running(DosFunction::SetAttributes, name);
    HostEntry entry;
    if (DWORD err = entry.look_up(name)) return answer_for_win32(err);
    running.found_as(entry.path());
    if (!entry.exists()) return answer_for_win32(ERROR_FILE_NOT_FOUND);
    if (!entry.is_regular() || !run_file_is_created(entry.path())) return answer_for_win32(ERROR_ACCESS_DENIED);
    if (DWORD err = run_file_check(entry)) return answer_for_win32(err);
    const DWORD wanted = attributes_for(entry.attributes(), attributes);
    if (wanted == entry.attributes()) return DosError::None;
    // Through the handle that holds it since its create, whose access was
    // granted then: the DACL carried since may give its maker less.
    FILE_BASIC_INFO basic = {};  // times of 0: left as they are
    basic.FileAttributes = wanted;
    if (!SetFileInformationByHandle(run_file_handle(entry.path()), FileBasicInfo, &basic, sizeof basic)) {
        return answer_for_win32(GetLastError());
    }
    return DosError::None;
}

DosError svc_find_first(const char* name, uint16_t attributes) {
    const char* last = last_component(name);
    if (has_wildcards(last)) {
        char folder_name[kWideRoom];
        const size_t length = static_cast<size_t>(last - name);
        if (length >= sizeof folder_name - 1) return answer_for_win32(ERROR_FILENAME_EXCED_RANGE);
        memcpy(folder_name, name, length);
        strcpy(folder_name + length, ".");  // the folder itself
        HostEntry folder;
        if (DWORD err = folder.look_up(folder_name)) return answer_for_win32(err);
        if (!folder.exists()) return answer_for_win32(ERROR_PATH_NOT_FOUND);
        if (DWORD err = find_in_folder(folder.folder(), last, attributes)) return answer_for_win32(err);
        return DosError::None;
    }
    HostEntry entry;
    if (DWORD err = entry.look_up(name)) {
        // An ambiguous name, there but not one file: "not found" would tell
        // the user what may not be so.
        if (err != kErrorAmbiguousName && err != ERROR_ACCESS_DENIED) return answer_for_win32(err);
        LARGE_INTEGER never = {};
        fill_find_record(last, FILE_ATTRIBUTE_ARCHIVE, never, 0);
        return DosError::None;
    }
    if (!entry.exists() || !search_matches(entry.attributes(), attributes)) {
        return answer_for_win32(ERROR_FILE_NOT_FOUND);
    }
    fill_find_record(last_component(entry.path()), entry.attributes(), entry.basic().LastWriteTime, entry.size());
    return DosError::None;
}

// The stamp: the last write's time, 100 ns since 1601 (low and high word).
DosError svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    if (!usable_handle(handle)) return answer_for_win32(ERROR_INVALID_HANDLE);
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(windows_handle(handle), FileBasicInfo, &basic, sizeof basic)) {
        return answer_for_win32(GetLastError());
    }
    const uint64_t written = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
    stamp.part[0] = static_cast<uint32_t>(written);
    stamp.part[1] = static_cast<uint32_t>(written >> 32);
    stamp.part[2] = 0;
    return DosError::None;
}

DosError svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    if (!usable_handle(handle)) return answer_for_win32(ERROR_INVALID_HANDLE);
    FILE_BASIC_INFO basic = {};  // the other times and the attributes left as they are
    basic.LastWriteTime.QuadPart = static_cast<LONGLONG>((static_cast<uint64_t>(stamp.part[1]) << 32) | stamp.part[0]);
    if (!SetFileInformationByHandle(windows_handle(handle), FileBasicInfo, &basic, sizeof basic)) {
        return answer_for_win32(GetLastError());
    }
    return DosError::None;
}
