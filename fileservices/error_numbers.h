// The run-time error numbers, by name: what the file services leave as the
// Last-error number (error_tables.cpp turns codes into them), and what the
// report of an untrapped error names (patch/untrapped.cpp). They are not DOS
// codes, and a type of their own; ERRORNUMBER() gives the plain number.
#pragma once

#include <stdint.h>

enum class ErrorNumber : int16_t {
    None = 0,
    IllegalFunctionCall = 5,
    Overflow = 6,  // a size or position beyond 2^31 - 1 (FILESIZE, SEEKFILE)
    DeviceFault = 25,
    OutOfPaper = 27,
    BadFileNumber = 52,  // bad file name or number
    FileNotFound = 53,
    DeviceIoError = 57,
    FileAlreadyExists = 58,
    DiskFull = 61,
    InputPastEnd = 62,  // input past end of file
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    NoAdvancedFeature = 73,  // advanced feature unavailable
    RenameAcrossDisks = 74,
    PathFileAccessError = 75,
    PathNotFound = 76,
    InvalidDrive = 77,
    TooManyOpenFiles = 78,
    BufferTooShort = 83,
    LockViolation = 85,
    SharingViolation = 86,
    ReadOnlyFile = 87,
    OtherError = 127,  // any other failure
};

// The number as the Last-error number holds it (ERRORNUMBER, SETERROR).
constexpr int16_t number_of(ErrorNumber number) {
    return static_cast<int16_t>(number);
}
