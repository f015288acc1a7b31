#include "fileservices/error_tables.h"

namespace {

// The Last-error numbers, with what each tells the caller.
enum : int16_t {
    kNoError = 0,
    kDeviceFault = 25,
    kOutOfPaper = 27,
    kBadFileNumber = 52,  // bad file name or number
    kFileNotFound = 53,
    kDeviceIoError = 57,
    kFileAlreadyExists = 58,
    kDiskFull = 61,
    kInputPastEnd = 62,  // input past end of file
    kBadFileName = 64,
    kTooManyFiles = 67,
    kDeviceUnavailable = 68,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
    kNoAdvancedFeature = 73,  // advanced feature unavailable
    kRenameAcrossDisks = 74,
    kAccessError = 75,  // path/file access error
    kPathNotFound = 76,
    kInvalidDrive = 77,
    kTooManyOpenFiles = 78,
    kBufferTooShort = 83,
    kLockViolation = 85,
    kSharingViolation = 86,
    kReadOnlyFile = 87,
    kOtherError = 127,
};

struct ErrorRow {
    uint16_t code;
    int16_t number;
};

constexpr uint16_t kAnyOtherCode = 33;

// One row a code, in the order of the codes; 24 to 26 and 28 are produced by
// no routine, and their numbers have no meaning of their own.
constexpr ErrorRow kErrorTable[] = {
    {0, kNoError},
    {code_of(DosError::InvalidFunction), kOtherError},
    {code_of(DosError::FileNotFound), kFileNotFound},
    {code_of(DosError::PathNotFound), kPathNotFound},
    {code_of(DosError::TooManyOpenFiles), kTooManyOpenFiles},
    {code_of(DosError::AccessDenied), kAccessError},
    {code_of(DosError::InvalidHandle), kBadFileNumber},  // also a handle the library refuses
    {code_of(DosError::MemoryBlocksDestroyed), kOtherError},
    {code_of(DosError::InsufficientMemory), kOtherError},
    {code_of(DosError::InvalidMemoryBlock), kOtherError},
    {code_of(DosError::InvalidEnvironment), kOtherError},
    {code_of(DosError::InvalidFormat), kOtherError},
    {code_of(DosError::InvalidAccessCode), kOtherError},
    {code_of(DosError::InvalidData), kOtherError},
    {code_of(DosError::Reserved), kOtherError},
    {code_of(DosError::InvalidDrive), kInvalidDrive},
    {code_of(DosError::RemoveCurrentDirectory), kAccessError},
    {code_of(DosError::NotSameDevice), kRenameAcrossDisks},
    {code_of(DosError::NoMoreFiles), kFileNotFound},
    {code_of(LibraryCode::BadName), kBadFileName},
    {code_of(LibraryCode::Exists), kFileAlreadyExists},
    {code_of(LibraryCode::ShortWrite), kDiskFull},
    {code_of(LibraryCode::TooManyFiles), kTooManyFiles},
    {code_of(LibraryCode::ShortRead), kInputPastEnd},
    {24, 80},
    {25, 81},
    {26, 82},
    {code_of(LibraryCode::BufferTooShort), kBufferTooShort},
    {28, 84},
    {code_of(LibraryCode::NoFunction), kNoAdvancedFeature},
    {code_of(LibraryCode::LockViolation), kLockViolation},
    {code_of(LibraryCode::SharingViolation), kSharingViolation},
    {code_of(LibraryCode::ReadOnly), kReadOnlyFile},
    {kAnyOtherCode, kOtherError},
};

struct DeviceRow {
    uint8_t device_code;
    int16_t number;
};

constexpr uint8_t kAnyOtherDevice = 13;

constexpr DeviceRow kDeviceErrorTable[] = {
    {code_of(DeviceError::WriteProtected), kPermissionDenied}, {code_of(DeviceError::UnknownUnit), kDeviceUnavailable},
    {code_of(DeviceError::DriveNotReady), kDiskNotReady},      {code_of(DeviceError::UnknownCommand), kDeviceIoError},
    {code_of(DeviceError::CrcError), kDeviceIoError},          {code_of(DeviceError::BadRequestLength), kDeviceIoError},
    {code_of(DeviceError::SeekError), kDeviceIoError},         {code_of(DeviceError::UnknownMedia), kDiskMediaError},
    {code_of(DeviceError::SectorNotFound), kDeviceIoError},    {code_of(DeviceError::OutOfPaper), kOutOfPaper},
    {code_of(DeviceError::WriteFault), kDeviceFault},          {code_of(DeviceError::ReadFault), kDeviceIoError},
    {code_of(DeviceError::GeneralFailure), kDeviceIoError},    {kAnyOtherDevice, kOtherError},
};

// Both tables are looked up by position: each row must sit at its own code.
constexpr bool error_rows_in_order() {
    for (uint16_t i = 0; i <= kAnyOtherCode; ++i) {
        if (kErrorTable[i].code != i) return false;
    }
    return sizeof kErrorTable / sizeof kErrorTable[0] == kAnyOtherCode + 1;
}

constexpr bool device_rows_in_order() {
    for (uint8_t i = 0; i <= kAnyOtherDevice; ++i) {
        if (kDeviceErrorTable[i].device_code != i) return false;
    }
    return sizeof kDeviceErrorTable / sizeof kDeviceErrorTable[0] == kAnyOtherDevice + 1;
}

static_assert(error_rows_in_order(), "a row of the error table is out of place");
static_assert(device_rows_in_order(), "a row of the device-error table is out of place");

}  // namespace

int16_t error_number(uint16_t code) {
    return kErrorTable[code > kAnyOtherCode ? kAnyOtherCode : code].number;
}

int16_t device_error_number(uint16_t device_code) {
    const uint16_t low = device_code & 0xFF;
    return kDeviceErrorTable[low > kAnyOtherDevice ? kAnyOtherDevice : low].number;
}
