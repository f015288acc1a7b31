#include "platform/windows/carry.h"

#include <aclapi.h>

namespace {

// A file system that keeps no ACLs has nothing to carry.
bool cannot_be_carried(DWORD err) {
    return err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION;
}

// The token's user: who the run is (the SID lies in the same room, after it).
bool runner_sid(PSID& sid) {
    alignas(TOKEN_USER) static unsigned char token_user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD length = 0;
    const bool got = GetTokenInformation(token, TokenUser, token_user, sizeof token_user, &length) != 0;
    CloseHandle(token);
    sid = reinterpret_cast<TOKEN_USER*>(token_user)->User.Sid;
    return got;
}

}  // namespace

PSECURITY_DESCRIPTOR private_security() {
    static bool made = false;
    static bool usable = false;
    static SECURITY_DESCRIPTOR descriptor;
    if (!made) {
        made = true;
        // The ACL's header, then its one entry.
        alignas(ACL) static unsigned char room[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
        PSID runner = nullptr;
        auto* dacl = reinterpret_cast<PACL>(room);
        usable = runner_sid(runner) && InitializeAcl(dacl, sizeof room, ACL_REVISION) &&
                 AddAccessAllowedAce(dacl, ACL_REVISION, FILE_ALL_ACCESS, runner) &&
                 InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE) &&
                 SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    // Without it the file gets the folder's inherited DACL, as any new file does.
    return usable ? &descriptor : nullptr;
}

DWORD carry_over(HANDLE from, HANDLE to) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD err =
        GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor);
    if (err != ERROR_SUCCESS) return cannot_be_carried(err) ? 0 : err;
    // Protected: exactly the original's entries, none added from the folder.
    err = SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, dacl, nullptr);
    LocalFree(descriptor);
    if (err != ERROR_SUCCESS) return cannot_be_carried(err) ? 0 : err;
    return 0;
}
