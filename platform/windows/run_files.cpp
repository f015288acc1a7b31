#include "platform/windows/run_files.h"

#include <string.h>

#include "platform/windows/file_identity.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_handles.h"

namespace {

// A file of the run's, and the handle that holds it.
struct Held {
    HANDLE handle = INVALID_HANDLE_VALUE;
    char path[kPathRoom] = "";
    FileIdentity identity;
};

// A run creates one working copy; more leave room for a caller of the file
// services that creates others (each held costs a handle).
Held created[16];

struct Source {
    Held file;
    bool known = false;
    uint64_t size = 0;
    int64_t written = 0;
    int64_t changed = 0;
};
Source source;

// The name of the last create asked for.
char create_asked[kPathRoom] = "";

void let_go(Held& held) {
    if (held.handle != INVALID_HANDLE_VALUE) CloseHandle(held.handle);
    held = Held();
}

Held* created_named(const char* path) {
    for (Held& entry : created) {
        if (entry.handle != INVALID_HANDLE_VALUE && strcmp(entry.path, path) == 0) return &entry;
    }
    return nullptr;
}

// Holds the file open as handle at path with a handle of its own (the same
// access and sharing): 0 or the error.
DWORD hold(Held& held, const char* path, HANDLE handle) {
    if (strlen(path) >= sizeof held.path) return ERROR_FILENAME_EXCED_RANGE;
    HANDLE kept = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &kept, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return GetLastError();
    }
    FileIdentity identity;
    if (DWORD err = identity_of_handle(kept, identity, true)) {
        CloseHandle(kept);
        return err;
    }
    held.handle = kept;
    strcpy(held.path, path);
    held.identity = identity;
    return 0;
}

bool is_held_file(const Held& held, const HostEntry& entry) {
    return held.path[0] != '\0' && entry.exists() && same_file(held.identity, entry.identity());
}

}  // namespace

DWORD run_file_created(const char* path, HANDLE handle) {
    run_file_forget(path);
    for (Held& entry : created) {
        if (entry.handle == INVALID_HANDLE_VALUE) return hold(entry, path, handle);
    }
    return ERROR_TOO_MANY_OPEN_FILES;
}

DWORD run_file_source_opened(const HostEntry& entry) {
    let_go(source.file);
    source.known = false;
    if (strlen(entry.path()) >= sizeof source.file.path) return ERROR_FILENAME_EXCED_RANGE;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (DWORD err = entry.reopen(READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, held)) return err;
    source.file.handle = held;
    strcpy(source.file.path, entry.path());
    source.file.identity = entry.identity();
    source.file.identity.held = true;
    source.known = true;
    source.size = entry.size();
    source.written = entry.basic().LastWriteTime.QuadPart;
    source.changed = entry.basic().ChangeTime.QuadPart;
    return 0;
}

void run_file_create_asked(const char* path) {
    if (strlen(path) < sizeof create_asked) strcpy(create_asked, path);
}

bool run_file_create_was_asked(const char* path) {
    return strcmp(create_asked, path) == 0;
}

bool run_file_is_created(const char* path) {
    return created_named(path) != nullptr;
}

DWORD run_file_check(const HostEntry& entry) {
    const Held* known = created_named(entry.path());
    if (known == nullptr) return 0;
    return is_held_file(*known, entry) ? 0 : ERROR_FILE_NOT_FOUND;
}

void run_file_renamed(const char* from, const char* to) {
    Held* entry = created_named(from);
    if (entry == nullptr || strlen(to) >= sizeof entry->path) return;
    // The name the file now has is no other record's.
    for (Held& other : created) {
        if (&other != entry && other.handle != INVALID_HANDLE_VALUE && strcmp(other.path, to) == 0) let_go(other);
    }
    strcpy(entry->path, to);
}

void run_file_forget(const char* path) {
    if (Held* entry = created_named(path)) let_go(*entry);
}

bool run_file_is_source_name(const char* path) {
    return source.known && strcmp(source.file.path, path) == 0;
}

bool run_file_source_unchanged(const HostEntry& entry) {
    return run_file_is_source_name(entry.path()) && run_file_is_source(entry) && entry.size() == source.size &&
           entry.basic().LastWriteTime.QuadPart == source.written &&
           entry.basic().ChangeTime.QuadPart == source.changed;
}

bool run_file_is_source(const HostEntry& entry) {
    return source.known && is_held_file(source.file, entry);
}

void run_file_link_removed(const HostEntry& entry) {
    // The entry's own look may have ended with the delete: its identity tells.
    if (!source.known || !same_file(source.file.identity, entry.identity())) return;
    // The other name is gone; the file, still under its own, is looked at by
    // the handle that holds it.
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (source.file.handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(source.file.handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(source.file.handle, FileStandardInfo, &standard, sizeof standard)) {
        return;
    }
    if (static_cast<uint64_t>(standard.EndOfFile.QuadPart) == source.size &&
        basic.LastWriteTime.QuadPart == source.written) {
        source.changed = basic.ChangeTime.QuadPart;
    }
}

HANDLE run_file_source_handle() {
    return source.known ? source.file.handle : INVALID_HANDLE_VALUE;
}

HANDLE run_file_handle(const char* path) {
    const Held* entry = created_named(path);
    return entry != nullptr ? entry->handle : INVALID_HANDLE_VALUE;
}
