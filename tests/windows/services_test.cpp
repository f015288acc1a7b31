// What only Windows has, on the Windows services: the one table of Win32
// codes (1 to 18 by value, the device codes 19 to 31 in order), a DOS name
// two entries of a folder answer to, and the rows of what wine cannot show
// (reparse points, a carried DACL, alternate data streams), each tried
// first and skipped, saying why, where wine gives nothing to see.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/answers.h"
#include "platform/windows/host_entry.h"
#include "platform/windows/host_errors.h"
#include "platform/windows/host_handles.h"
#include "tests/support/printed.h"
#include "tests/support/sample.h"
#include "tests/windows/support.h"

namespace {

const std::string kProgram = beside_tests(BRENNICK_EXE);
const std::string kOriginal = sample_program(9000, {{4500, "*.TXT"}});
const std::string kPatched = patched_at(kOriginal, 4500);

TEST(Win32Errors, DosCodesPassByValue) {
    for (DWORD err = 1; err <= 18; ++err) {
        SCOPED_TRACE(err);
        const HostError error = host_error(err);
        EXPECT_FALSE(error.device);
        EXPECT_EQ(error.code, err);
        EXPECT_EQ(code_of(error.extended), err);
    }
}

TEST(Win32Errors, DeviceCodesInOrderAndTheRest) {
    // ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31): DOS's device codes 0 to 12.
    const DWORD first = ERROR_WRITE_PROTECT, last = ERROR_GEN_FAILURE;
    for (DWORD err = first; err <= last; ++err) {
        SCOPED_TRACE(err);
        const HostError error = host_error(err);
        EXPECT_TRUE(error.device);
        EXPECT_EQ(error.code, err - first);
        EXPECT_EQ(error.extended, extended_of_device(error.code));
    }
    const struct {
        DWORD err;
        bool device;
        uint8_t code;
        DosError refusal;  // what a delete or a rename reports
    } rows[] = {
        {ERROR_SHARING_VIOLATION, false, code_of(DosError::AccessDenied), DosError::SharingViolation},
        {ERROR_LOCK_VIOLATION, false, code_of(DosError::AccessDenied), DosError::LockViolation},
        {ERROR_ALREADY_EXISTS, false, code_of(DosError::AccessDenied), DosError::AccessDenied},
        {kErrorAmbiguousName, false, code_of(DosError::AccessDenied), DosError::AccessDenied},
        {ERROR_DELETE_PENDING, false, code_of(DosError::AccessDenied), DosError::AccessDenied},
        {ERROR_DIRECTORY, false, code_of(DosError::PathNotFound), DosError::PathNotFound},
        {ERROR_INVALID_NAME, false, code_of(DosError::FileNotFound), DosError::FileNotFound},
        {ERROR_DISK_FULL, true, code_of(DeviceError::WriteFault), DosError::None},
        {ERROR_NO_MEDIA_IN_DRIVE, true, code_of(DeviceError::DriveNotReady), DosError::None},
        {ERROR_UNRECOGNIZED_MEDIA, true, code_of(DeviceError::UnknownMedia), DosError::None},
        {9999, false, code_of(DosError::InvalidFunction), DosError::InvalidFunction},  // fits no DOS code
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.err);
        const HostError error = host_error(row.err);
        EXPECT_EQ(error.device, row.device);
        EXPECT_EQ(error.code, row.code);
        if (!row.device) {
            EXPECT_EQ(host_refusal_code(error), row.refusal);
        }
    }
}

// The one step a rename is: by the file's handle, and never onto a name
// that something has, whatever the look before it found (another may take
// the name between the two).
TEST(RenameStep, NeverReplaces) {
    // Named outside the checks' macros, which clang-tidy reads no further into.
    const DWORD taken_already = ERROR_ALREADY_EXISTS, delete_access = DELETE | FILE_READ_ATTRIBUTES;
    TempDir dir;
    dir.write("FROM.DAT", "from");
    dir.write("TAKEN.DAT", "taken");
    ASSERT_TRUE(CreateDirectoryW(wide(dir.file("FOLDER")).c_str(), nullptr));
    ScopedChdir here(dir.path());
    for (const wchar_t* taken : {L"TAKEN.DAT", L"taken.dat", L"FOLDER"}) {
        SCOPED_TRACE(std::string(taken, taken + wcslen(taken)));
        HostEntry from, folder;
        ASSERT_EQ(from.look_up("FROM.DAT"), 0u);
        ASSERT_EQ(folder.look_up("."), 0u);
        HANDLE file = INVALID_HANDLE_VALUE;
        ASSERT_EQ(from.reopen(delete_access, kShareAll, file), 0u);
        EXPECT_EQ(rename_open_file(file, folder.folder(), taken, false), taken_already);
        CloseHandle(file);
        EXPECT_EQ(dir.read("FROM.DAT"), "from");
        EXPECT_EQ(dir.read("TAKEN.DAT"), "taken");
    }
}

// QBASIC.EXE beside qbasic.exe, as a folder that keeps case holds them (a
// Linux folder under wine, made so by ctest before: BRENNICK_LOOK_ALIKES):
// the name is two files, and neither is taken for it; the run changes
// nothing and says why.
TEST(LookAlikes, ANameTwoEntriesAnswerToIsNone) {
    const char* folder = std::getenv("BRENNICK_LOOK_ALIKES");
    if (folder == nullptr) GTEST_SKIP() << "no folder of two spellings was made for this run";
    const std::vector<std::string> both = {"QBASIC.EXE", "qbasic.exe"};
    const std::vector<std::string> names = names_in(folder);
    ASSERT_FALSE(names.empty()) << "the folder of two spellings cannot be listed";
    if (names != both) GTEST_SKIP() << "wine shows this folder with one entry for both spellings";
    const RunResult r = run_program(kProgram, folder, "\r\r");
    EXPECT_EQ(r.out, crlf(run_ending_with(lines::kCopyFailed)));
    EXPECT_EQ(r.err, "brennick: QBASIC.EXE: more than one entry of the folder has that name\r\n");
    EXPECT_EQ(names_in(folder), both) << "nothing is made, renamed or left behind";
}

// A reparse point of any kind named QBASIC.EXE is refused as Linux refuses
// a link: nothing is read or written through it.
TEST(ReparsePoints, ASymbolicLinkIsNeverFollowed) {
    TempDir dir, outside;
    outside.write("REAL.EXE", kOriginal);
    const bool made = CreateSymbolicLinkW(wide(dir.file("QBASIC.EXE")).c_str(), wide(outside.file("REAL.EXE")).c_str(),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
                      attributes_of(dir.file("QBASIC.EXE")) != INVALID_FILE_ATTRIBUTES &&
                      (attributes_of(dir.file("QBASIC.EXE")) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!made) GTEST_SKIP() << "wine makes no symbolic link (CreateSymbolicLinkW says it did, and nothing is there)";
    const RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, crlf(run_ending_with(lines::kCopyFailed)));
    EXPECT_EQ(r.err, "brennick: QBASIC.EXE: a symbolic link, which is never followed\r\n");
    EXPECT_EQ(outside.read("REAL.EXE"), kOriginal);
}

TEST(ReparsePoints, AJunctionOnTheWayOrAsTheName) {
    GTEST_SKIP() << "wine makes no junction: a junction named QBASIC.EXE (refused as a link) is not shown here";
}

// The new QBASIC.EXE grants what the original granted: its DACL, carried.
TEST(Carry, TheDaclIsCarried) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    const wchar_t* wanted = L"D:P(A;;FR;;;WD)(A;;FA;;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(wanted, SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring path = wide(dir.file("QBASIC.EXE"));
    SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    auto dacl_of = [](const std::string& file) {
        PSECURITY_DESCRIPTOR found = nullptr;
        std::wstring name = wide(file);
        if (GetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr, &found) != ERROR_SUCCESS) {
            return std::wstring();
        }
        LPWSTR text = nullptr;
        ConvertSecurityDescriptorToStringSecurityDescriptorW(found, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                             nullptr);
        std::wstring result = text != nullptr ? text : L"";
        LocalFree(text);
        LocalFree(found);
        return result;
    };
    if (dacl_of(dir.file("QBASIC.EXE")) != wanted) {
        GTEST_SKIP() << "wine's DACLs are made up from the Linux mode and keep none that is set: the carry of a "
                        "DACL is not shown here";
    }
    const RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, crlf(run_ending_with(lines::kComplete)));
    EXPECT_EQ(dacl_of(dir.file("QBASIC.EXE")), wanted);
    EXPECT_EQ(dir.read("QBASIC.EXE"), kPatched);
}

// The new QBASIC.EXE is a copy of the original's data alone.
TEST(Carry, AlternateDataStreamsStayWithTheBackup) {
    TempDir dir;
    dir.write("QBASIC.EXE", kOriginal);
    dir.write("QBASIC.EXE:Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    if (dir.names().size() != 1) {
        GTEST_SKIP() << "wine makes an alternate data stream a file of its own (QBASIC.EXE:Zone.Identifier), so "
                        "what a copy does with one is not shown here";
    }
    const RunResult r = run_program(kProgram, dir.path(), "\r\r");
    EXPECT_EQ(r.out, crlf(run_ending_with(lines::kComplete)));
    EXPECT_TRUE(path_exists(dir.file("QBASIC.BAK:Zone.Identifier")));
    EXPECT_FALSE(path_exists(dir.file("QBASIC.EXE:Zone.Identifier")));
}

}  // namespace
