// The codes DOS reports for a failure, by name. Freestanding: the core, both
// platforms and the tests include it alike.
//
// Two kinds, one type each, since both use small numbers:
//  - DosError: what a failed INT 21h service returns in AX (1 to 18), and the
//    extended error codes of AH=59h (DOS 3 and later) that are told apart;
//  - DeviceError: the device error code that DOS hands to an INT 24h handler
//    in the low byte of DI.
#pragma once

#include <stdint.h>

enum class DosError : uint16_t {
    None = 0x00,
    InvalidFunction = 0x01,   // function number not known
    FileNotFound = 0x02,      // no file of that name
    PathNotFound = 0x03,      // a directory on the way is missing
    TooManyOpenFiles = 0x04,  // no handle left
    AccessDenied = 0x05,      // refused: read-only, a directory, in use, ...
    InvalidHandle = 0x06,     // not an open handle
    MemoryBlocksDestroyed = 0x07,
    InsufficientMemory = 0x08,
    InvalidMemoryBlock = 0x09,  // invalid memory block address
    InvalidEnvironment = 0x0A,
    InvalidFormat = 0x0B,
    InvalidAccessCode = 0x0C,
    InvalidData = 0x0D,
    Reserved = 0x0E,
    InvalidDrive = 0x0F,
    RemoveCurrentDirectory = 0x10,  // attempt to remove the current directory
    NotSameDevice = 0x11,           // a rename across drives
    NoMoreFiles = 0x12,             // a search found nothing (more)
    // Extended codes (AH=59h). 13h to 1Fh are a critical error's device code
    // plus 13h.
    WriteProtected = 0x13,
    UnknownUnit = 0x14,
    DriveNotReady = 0x15,
    UnknownCommand = 0x16,
    CrcError = 0x17,
    BadRequestLength = 0x18,
    SeekError = 0x19,
    UnknownMedia = 0x1A,
    SectorNotFound = 0x1B,
    OutOfPaper = 0x1C,
    WriteFault = 0x1D,
    ReadFault = 0x1E,
    GeneralFailure = 0x1F,
    SharingViolation = 0x20,  // another process holds the file in a way that excludes this one
    LockViolation = 0x21,     // a locked region stands in the way
    FailOnInt24 = 0x53,       // the INT 24h handler answered Fail
};

enum class DeviceError : uint8_t {
    WriteProtected = 0x00,    // write-protected disk
    UnknownUnit = 0x01,       // unit not recognised
    DriveNotReady = 0x02,     // drive not ready
    UnknownCommand = 0x03,    // command not recognised
    CrcError = 0x04,          // data error (CRC)
    BadRequestLength = 0x05,  // bad request structure length
    SeekError = 0x06,         // seek error
    UnknownMedia = 0x07,      // media type not recognised
    SectorNotFound = 0x08,    // sector not found
    OutOfPaper = 0x09,        // printer out of paper
    WriteFault = 0x0A,        // write fault
    ReadFault = 0x0B,         // read fault
    GeneralFailure = 0x0C,    // general failure
};

// The numbers as DOS puts them in a register, to compare with an outcome.
constexpr uint16_t code_of(DosError error) {
    return static_cast<uint16_t>(error);
}

constexpr uint8_t code_of(DeviceError error) {
    return static_cast<uint8_t>(error);
}

// The extended error (AH=59h) that DOS 3 and later report for a device error:
// 13h plus the device code for the codes DOS defines, a general failure for
// any code above them.
constexpr DosError extended_of_device(uint8_t device_code) {
    return device_code > code_of(DeviceError::GeneralFailure)
               ? DosError::GeneralFailure
               : static_cast<DosError>(code_of(DosError::WriteProtected) + device_code);
}
