// Win32 -> DOS, one table. Windows' codes 1 to 18 are DOS's own, number for
// number (ERROR_FILE_NOT_FOUND is 2, ERROR_NO_MORE_FILES 18): they pass by
// value. The rows hold the rest, one row per code. The critical path takes
// what Windows reports as a fault of the medium or the device (with
// SEM_FAILCRITICALERRORS no dialog asks first): on DOS those reach INT 24h,
// not the caller; Windows' codes 19 to 31 are DOS's device codes 0 to 12 in
// order, as DOS's extended errors are. Everything else is an ordinary
// refusal with a DOS code; a code that fits none becomes 1 (invalid
// function).
#include "platform/windows/host_errors.h"

#include "core/dos_error.h"
#include "platform/host/dos_state.h"

namespace {

const HostErrorRow kRows[] = {
    device(ERROR_WRITE_PROTECT, DeviceError::WriteProtected),  // 19
    device(ERROR_BAD_UNIT, DeviceError::UnknownUnit),
    device(ERROR_NOT_READY, DeviceError::DriveNotReady),  // no medium, or a drive that does not answer
    device(ERROR_BAD_COMMAND, DeviceError::UnknownCommand),
    device(ERROR_CRC, DeviceError::CrcError),
    device(ERROR_BAD_LENGTH, DeviceError::BadRequestLength),
    device(ERROR_SEEK, DeviceError::SeekError),
    device(ERROR_NOT_DOS_DISK, DeviceError::UnknownMedia),
    device(ERROR_SECTOR_NOT_FOUND, DeviceError::SectorNotFound),
    device(ERROR_OUT_OF_PAPER, DeviceError::OutOfPaper),
    device(ERROR_WRITE_FAULT, DeviceError::WriteFault),
    device(ERROR_READ_FAULT, DeviceError::ReadFault),
    device(ERROR_GEN_FAILURE, DeviceError::GeneralFailure),                                // 31
    refusal(ERROR_SHARING_VIOLATION, DosError::AccessDenied, DosError::SharingViolation),  // another holds it
    refusal(ERROR_LOCK_VIOLATION, DosError::AccessDenied, DosError::LockViolation),        // a locked region
    device(ERROR_WRONG_DISK, DeviceError::UnknownMedia),                                   // the medium was changed
    device(ERROR_HANDLE_DISK_FULL, DeviceError::WriteFault),  // a write that is not a plain short write
    device(ERROR_DISK_FULL, DeviceError::WriteFault),
    refusal(ERROR_NOT_SUPPORTED, DosError::InvalidFunction),
    refusal(ERROR_BAD_NETPATH, DosError::PathNotFound),
    device(ERROR_UNEXP_NET_ERR, DeviceError::GeneralFailure),
    device(ERROR_NETNAME_DELETED, DeviceError::GeneralFailure),  // a network file gone away
    refusal(ERROR_NETWORK_ACCESS_DENIED, DosError::AccessDenied),
    refusal(ERROR_BAD_NET_NAME, DosError::PathNotFound),
    refusal(ERROR_FILE_EXISTS, DosError::AccessDenied),  // DOS refuses a create or rename onto a name taken
    refusal(ERROR_INVALID_PARAMETER, DosError::InvalidFunction),
    device(ERROR_SEM_TIMEOUT, DeviceError::DriveNotReady),  // a network share that does not answer
    refusal(ERROR_INVALID_NAME, DosError::FileNotFound),    // a name Windows cannot take holds no file
    refusal(ERROR_NEGATIVE_SEEK, DosError::InvalidFunction),
    refusal(ERROR_DIR_NOT_EMPTY, DosError::AccessDenied),
    refusal(ERROR_BAD_PATHNAME, DosError::PathNotFound),
    refusal(ERROR_ALREADY_EXISTS, DosError::AccessDenied),
    refusal(ERROR_FILENAME_EXCED_RANGE, DosError::PathNotFound),
    refusal(ERROR_FILE_TOO_LARGE, DosError::InvalidFunction),  // a position beyond what the file system holds
    refusal(ERROR_DIRECTORY, DosError::PathNotFound),          // a folder on the way is a file
    refusal(ERROR_DELETE_PENDING, DosError::AccessDenied),     // deleted, until its last handle closes
    device(ERROR_UNRECOGNIZED_VOLUME, DeviceError::UnknownMedia),
    device(ERROR_FILE_INVALID, DeviceError::GeneralFailure),  // the volume changed under an open file
    device(ERROR_NO_MEDIA_IN_DRIVE, DeviceError::DriveNotReady),
    device(ERROR_IO_DEVICE, DeviceError::GeneralFailure),
    device(ERROR_DEVICE_NOT_CONNECTED, DeviceError::DriveNotReady),
    refusal(ERROR_PRIVILEGE_NOT_HELD, DosError::AccessDenied),
    refusal(ERROR_NO_SYSTEM_RESOURCES, DosError::InsufficientMemory),
    device(ERROR_FILE_CORRUPT, DeviceError::GeneralFailure),
    device(ERROR_UNRECOGNIZED_MEDIA, DeviceError::UnknownMedia),
    refusal(ERROR_CANT_ACCESS_FILE, DosError::AccessDenied),
    refusal(ERROR_CANT_RESOLVE_FILENAME, DosError::PathNotFound),  // links that go round
    refusal(kErrorAmbiguousName, DosError::AccessDenied),          // a DOS name that could be two entries
};

}  // namespace

HostError host_error(DWORD err) {
    if (err >= code_of(DosError::InvalidFunction) && err <= code_of(DosError::NoMoreFiles)) {
        return {false, static_cast<uint8_t>(err), static_cast<DosError>(err)};
    }
    return host_error_in(kRows, static_cast<long>(err));
}

DosError answer_for_win32(DWORD err, Reason why) {
    return answer_for_host_error(static_cast<long>(err), host_error(err),
                                 err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND, why);
}
