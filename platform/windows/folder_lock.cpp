// One run at a time in a folder: an exclusive lock (LockFileEx) on the
// first byte of a lock file in the folder, BRENNICK.LCK, made by the run
// that finds none (FILE_CREATE: a new file, never one that was there) and
// removed as a run lets go while no other run has it open: a run that waits
// holds it open, and finds it still there once its turn comes. Windows lets
// a lock go with the handle that held it, so a run that was killed holds
// nothing, and the next one takes its file over. The file gets the folder's
// inherited DACL, as any file made there does: whoever may open it may take
// its lock (Windows locks need no write access).
//
// The name is the program's own. What has it without being such a file (a
// reparse point, a hard link of another file) is only looked at, never
// opened for the lock, and its entry goes to make room for the run's own;
// a folder of that name leaves the run without a lock, as a folder the
// runner may not write does.
#include <windows.h>

#include "core/messages.h"
#include "core/string.h"
#include "platform/host/reasons.h"
#include "platform/program.h"
#include "platform/windows/file_identity.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_handles.h"
#include "platform/windows/interrupts.h"
#include "platform/windows/put_off_delete.h"

namespace {

const wchar_t kLockName[] = L"BRENNICK.LCK";
const char kLockPath[] = "BRENNICK.LCK";

// A lock file that others keep taking away or putting back is given up
// after so many tries: the run goes on without a lock.
const int kTries = 64;

HANDLE folder = INVALID_HANDLE_VALUE;     // the current folder, while locked
HANDLE lock_file = INVALID_HANDLE_VALUE;  // the lock file whose lock the run holds
FileIdentity lock_identity;

void say_waiting() {
    StringBuffer<sizeof lines::kWaiting - 1> storage;
    String& line = str_bind(storage);
    str_assign_bytes(line, lines::kWaiting, sizeof lines::kWaiting - 1);
    plat_print_line(line);
}

// Whether the lock file open as file is still the one of that name.
bool still_named(HANDLE file) {
    FileIdentity held;
    HostEntry named;
    return identity_of_handle(file, held, true) == 0 && named.look_at(folder, kLockName, kLockPath) == 0 &&
           named.is(held);
}

// A lock file open for the lock.
OpenIn for_the_lock(DWORD disposition) {
    OpenIn how;
    how.access = GENERIC_READ | GENERIC_WRITE;
    how.disposition = disposition;
    how.options = FILE_NON_DIRECTORY_FILE;
    return how;
}

enum class Found { kFile, kAgain, kNone };

// The lock file as it was found, to take over: a file of one name, which
// only a run makes. Anything else of that name is not opened for the lock:
// its entry goes (kAgain: look again), but for a folder, which cannot go
// (kNone: no lock file).
Found take_over(HANDLE& file) {
    HostEntry entry;
    if (entry.look_at(folder, kLockName, kLockPath) != 0) return Found::kNone;
    if (!entry.exists()) return Found::kAgain;  // gone meanwhile
    if (entry.is_directory()) return Found::kNone;
    if (!entry.is_regular() || entry.links() != 1) {
        HANDLE other = INVALID_HANDLE_VALUE;
        if (entry.reopen(DELETE | FILE_READ_ATTRIBUTES, kShareAll, other) != 0) return Found::kNone;
        const DWORD err = delete_open_file(other);
        CloseHandle(other);
        return err == 0 ? Found::kAgain : Found::kNone;
    }
    const DWORD err = open_in_folder(folder, kLockName, for_the_lock(FILE_OPEN), file);
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_FILE_NOT_FOUND || err == ERROR_ACCESS_DENIED) {
        // Another run is removing it this moment (or it is going).
        Sleep(1);
        return Found::kAgain;
    }
    if (err != 0) return Found::kNone;
    FileIdentity opened;
    if (identity_of_handle(file, opened) != 0 || !entry.is(opened)) {
        CloseHandle(file);
        return Found::kAgain;
    }
    return Found::kFile;
}

// The run's lock file: its own, made now (made true), or one found.
Found open_lock_file(HANDLE& file, bool& made) {
    made = false;
    const DWORD err = open_in_folder(folder, kLockName, for_the_lock(FILE_CREATE), file);
    if (err == 0) {
        made = true;
        return Found::kFile;
    }
    if (err != ERROR_ALREADY_EXISTS && err != ERROR_FILE_EXISTS) return Found::kNone;
    return take_over(file);
}

// Removes the lock file the run held (its lock already let go) when no
// other run has it open: only a handle that shares nothing may delete it.
void remove_lock_file() {
    HANDLE alone = INVALID_HANDLE_VALUE;
    OpenIn how;
    how.access = DELETE | FILE_READ_ATTRIBUTES;
    how.share = 0;
    how.options = FILE_NON_DIRECTORY_FILE;
    if (open_in_folder(folder, kLockName, how, alone) != 0) return;
    FileIdentity now;
    if (identity_of_handle(alone, now) == 0 && same_file(lock_identity, now)) (void)delete_open_file(alone);
    CloseHandle(alone);
}

// A wait for the lock, on a thread of its own: a lock that waits on an
// event of its own is granted by wine without the event ever being set, so
// the wait is one blocking LockFileEx, which the main thread waits for, or
// gives up on (the program then ends, and the thread with it).
DWORD WINAPI wait_for_lock(void* file) {
    OVERLAPPED at = {};
    return LockFileEx(static_cast<HANDLE>(file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) ? 0 : GetLastError();
}

// Takes the lock on the file open as file: 0, ERROR_CANCELLED when the user
// gave up waiting, or the error of a lock the file system refuses.
DWORD lock_the_file(HANDLE file, bool& announced) {
    OVERLAPPED at = {};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
    const DWORD err = GetLastError();
    if (err != ERROR_LOCK_VIOLATION) return err;
    HANDLE waiting = CreateThread(nullptr, 0, wait_for_lock, file, 0, nullptr);
    if (waiting == nullptr) return GetLastError();
    // The user is told why nothing happens, once, and may still give up.
    bool taken = true;
    if (!announced) {
        announced = true;
        taken = wait_unless_interrupted(say_waiting, waiting);
    } else {
        WaitForSingleObject(waiting, INFINITE);
    }
    DWORD result = ERROR_CANCELLED;
    if (taken) GetExitCodeThread(waiting, &result);
    CloseHandle(waiting);
    return result;
}

bool take_the_lock() {
    if (open_folder(L".", folder) != 0) return true;  // no folder to lock: the run goes on
    bool announced = false;
    for (int tries = 0; tries < kTries; ++tries) {
        // A folder the runner may not write (or a file system without locks)
        // gives no lock: the run goes on as before there were locks, and
        // fails where it would change the folder.
        bool made = false;
        HANDLE file = INVALID_HANDLE_VALUE;
        const Found found = open_lock_file(file, made);
        if (found == Found::kAgain) continue;
        if (found == Found::kNone) return true;
        const DWORD err = lock_the_file(file, announced);
        if (err == ERROR_CANCELLED) {
            CloseHandle(file);
            return false;
        }
        if (err != 0) {
            // Refused: a file the run made for nothing does not stay.
            const bool known = identity_of_handle(file, lock_identity) == 0;
            CloseHandle(file);
            if (made && known) remove_lock_file();
            return true;
        }
        if (still_named(file)) {
            lock_file = file;
            (void)identity_of_handle(file, lock_identity, true);
            return true;
        }
        CloseHandle(file);  // the file went with the run that held it: take the next
    }
    return true;
}

}  // namespace

bool plat_lock_folder() {
    const bool locked = take_the_lock();
    // What failed before is no reason of the work that begins.
    forget_reason();
    return locked;
}

void plat_unlock_folder() {
    put_off_delete_done();
    if (lock_file != INVALID_HANDLE_VALUE) {
        CloseHandle(lock_file);  // the lock goes with the handle
        lock_file = INVALID_HANDLE_VALUE;
        remove_lock_file();
    }
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
}
