/*
 * Turns a failure code into a Last-error number by indexing one of two constant tables, one for
 * DOS and library codes, one for device codes. The code itself is the index, and the last row of
 * each table answers for whatever lies beyond it, so a lookup stays inside its table. Compile-time
 * checks tie each row to its position, so a row inserted, dropped or moved stops the build. The
 * lookups keep no state and record nothing themselves.
 */
#include "fileservices/error_tables.h"

#include "fileservices/error_numbers.h"

namespace {

// The lookup reads only number; code is there for the compile-time check to compare with the row's
// position.
struct ErrorRow {
    uint16_t code;
    ErrorNumber number;
};

// Also the index of the last row: a new code needs this raised and the catch-all row kept at the
// end.
constexpr uint16_t kAnyOtherCode = 33;

// One row a code, in the order of the codes; 25, 26 and 28 are produced by
// no routine, and their numbers have no meaning of their own.
constexpr ErrorRow kErrorTable[] = {
    {code_of(DosError::None), ErrorNumber::None},
    {code_of(DosError::InvalidFunction), ErrorNumber::OtherError},
    {code_of(DosError::FileNotFound), ErrorNumber::FileNotFound},
    {code_of(DosError::PathNotFound), ErrorNumber::PathNotFound},
    {code_of(DosError::TooManyOpenFiles), ErrorNumber::TooManyOpenFiles},
    {code_of(DosError::AccessDenied), ErrorNumber::PathFileAccessError},
    {code_of(DosError::InvalidHandle), ErrorNumber::BadFileNumber},  // also a handle the library refuses
    {code_of(DosError::MemoryBlocksDestroyed), ErrorNumber::OtherError},
    {code_of(DosError::InsufficientMemory), ErrorNumber::OtherError},
    {code_of(DosError::InvalidMemoryBlock), ErrorNumber::OtherError},
    {code_of(DosError::InvalidEnvironment), ErrorNumber::OtherError},
    {code_of(DosError::InvalidFormat), ErrorNumber::OtherError},
    {code_of(DosError::InvalidAccessCode), ErrorNumber::OtherError},
    {code_of(DosError::InvalidData), ErrorNumber::OtherError},
    {code_of(DosError::Reserved), ErrorNumber::OtherError},
    {code_of(DosError::InvalidDrive), ErrorNumber::InvalidDrive},
    {code_of(DosError::RemoveCurrentDirectory), ErrorNumber::PathFileAccessError},
    {code_of(DosError::NotSameDevice), ErrorNumber::RenameAcrossDisks},
    {code_of(DosError::NoMoreFiles), ErrorNumber::FileNotFound},
    {code_of(LibraryCode::BadName), ErrorNumber::BadFileName},
    {code_of(LibraryCode::Exists), ErrorNumber::FileAlreadyExists},
    {code_of(LibraryCode::ShortWrite), ErrorNumber::DiskFull},
    {code_of(LibraryCode::TooManyFiles), ErrorNumber::TooManyFiles},
    {code_of(LibraryCode::ShortRead), ErrorNumber::InputPastEnd},
    {code_of(LibraryCode::PositionTooLarge), ErrorNumber::Overflow},
    {25, ErrorNumber{81}},
    {26, ErrorNumber{82}},
    {code_of(LibraryCode::BufferTooShort), ErrorNumber::BufferTooShort},
    {28, ErrorNumber{84}},
    {code_of(LibraryCode::NoFunction), ErrorNumber::NoAdvancedFeature},
    {code_of(LibraryCode::LockViolation), ErrorNumber::LockViolation},
    {code_of(LibraryCode::SharingViolation), ErrorNumber::SharingViolation},
    {code_of(LibraryCode::ReadOnly), ErrorNumber::ReadOnlyFile},
    {kAnyOtherCode, ErrorNumber::OtherError},
};

struct DeviceRow {
    uint8_t device_code;
    ErrorNumber number;
};

// One above GeneralFailure (12), so the catch-all row directly follows the defined device codes.
constexpr uint8_t kAnyOtherDevice = 13;

// Row 0 is a real error, write-protected, so no row here means success: look a code up only once a
// device error has struck.
constexpr DeviceRow kDeviceErrorTable[] = {
    {code_of(DeviceError::WriteProtected), ErrorNumber::PermissionDenied},
    {code_of(DeviceError::UnknownUnit), ErrorNumber::DeviceUnavailable},
    {code_of(DeviceError::DriveNotReady), ErrorNumber::DiskNotReady},
    {code_of(DeviceError::UnknownCommand), ErrorNumber::DeviceIoError},
    {code_of(DeviceError::CrcError), ErrorNumber::DeviceIoError},
    {code_of(DeviceError::BadRequestLength), ErrorNumber::DeviceIoError},
    {code_of(DeviceError::SeekError), ErrorNumber::DeviceIoError},
    {code_of(DeviceError::UnknownMedia), ErrorNumber::DiskMediaError},
    {code_of(DeviceError::SectorNotFound), ErrorNumber::DeviceIoError},
    {code_of(DeviceError::OutOfPaper), ErrorNumber::OutOfPaper},  // the report's is a device I/O error
    {code_of(DeviceError::WriteFault), ErrorNumber::DeviceFault},
    {code_of(DeviceError::ReadFault), ErrorNumber::DeviceIoError},
    {code_of(DeviceError::GeneralFailure), ErrorNumber::DeviceIoError},
    {kAnyOtherDevice, ErrorNumber::OtherError},  // the report's too
};

// Both tables are looked up by position: each row must sit at its own code.
constexpr bool error_rows_in_order() {
    // If the last row were missing, this would read past the table, which a constant expression
    // may not do, so the build stops here too.
    for (uint16_t i = 0; i <= kAnyOtherCode; ++i) {
        if (kErrorTable[i].code != i) return false;
    }
    // Rows after the catch-all one are not visited by the loop; only the size gives them away.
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

// Codes 19 to 32 are read as the library's own. A raw DOS sharing violation, 20h, is 32 and would
// come out as ReadOnlyFile, so it has to be turned into its LibraryCode before it gets here.
ErrorNumber error_number(uint16_t code) {
    // Code 5 gives PathFileAccessError (75); 53h is 83, above 33, and gives OtherError (127).
    return kErrorTable[code > kAnyOtherCode ? kAnyOtherCode : code].number;
}

ErrorNumber device_error_number(uint16_t device_code) {
    // The high byte goes before the limit is applied: 0102h becomes 2 and gives DiskNotReady (71),
    // where the whole value would have counted as 13.
    const uint16_t low = device_code & 0xFF;
    return kDeviceErrorTable[low > kAnyOtherDevice ? kAnyOtherDevice : low].number;
}
