#include "platform/windows/file_identity.h"

#include <string.h>

bool same_file(const FileIdentity& known, const FileIdentity& found) {
    if (known.volume != found.volume || memcmp(known.id, found.id, sizeof known.id) != 0) return false;
    return known.held || known.birth == found.birth;
}

DWORD identity_of_handle(HANDLE handle, FileIdentity& identity, bool held) {
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return GetLastError();
    FILE_ID_INFO id;
    static_assert(sizeof id.FileId == sizeof identity.id, "FileIdInfo's ID is 128 bits");
    memset(identity.id, 0, sizeof identity.id);
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        identity.volume = id.VolumeSerialNumber;
        memcpy(identity.id, &id.FileId, sizeof identity.id);
    } else {
        // A file system that gives no 128-bit ID (FileIdInfo is Windows 8's)
        // has its 64-bit file index.
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(handle, &info)) return GetLastError();
        identity.volume = info.dwVolumeSerialNumber;
        const uint64_t index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        memcpy(identity.id, &index, sizeof index);
    }
    identity.birth = basic.CreationTime.QuadPart;
    identity.held = held;
    return 0;
}
