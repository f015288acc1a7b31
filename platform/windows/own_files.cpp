// Standard input or output redirected onto one of the program's own files
// (QBASIC.EXE, QBASIC.BAK, QBASIC.$$$): the run would go on reading its
// answer from one, or writing its lines into one, while it renames, copies
// and replaces them (`brennick > QBASIC.BAK`, `< QBASIC.EXE`). So such a
// run changes nothing: it says so before the main flow runs, as the DOS
// program and the Linux one do.
//
// A stream is one of the files when it is a disk file, and the very file
// (file_identity.h) that the name finds in the current folder, looked up as
// the services look names up (host_entry.h): without regard to case, a
// reparse point never followed.
#include <windows.h>

#include "core/file_names.h"
#include "platform/program.h"
#include "platform/windows/file_identity.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_handles.h"

bool plat_stream_is_own_file(uint8_t stream) {
    HANDLE handle = standard_stream(stream);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_DISK) return false;
    FileIdentity file;
    if (identity_of_handle(handle, file, true) != 0) return false;
    for (const char* own : names::kAll) {
        HostEntry entry;
        if (entry.look_up(own) == 0 && entry.is(file)) return true;
    }
    return false;
}
