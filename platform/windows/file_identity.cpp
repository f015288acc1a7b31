#include "platform/windows/file_identity.h"

#include <string.h>

bool same_file(const FileIdentity& known, const FileIdentity& found) {
    if (known.volume != found.volume || memcmp(known.id, found.id, sizeof known.id) != 0) return false;
    return known.held || known.birth == found.birth;
}

DWORD identity_of_handle(HANDLE handle, FileIdentity& identity, bool held) {
    FILE_ID_INFO id;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        return GetLastError();
    }
    identity.volume = id.VolumeSerialNumber;
    static_assert(sizeof id.FileId == sizeof identity.id, "FileIdInfo's ID is 128 bits");
    memcpy(identity.id, &id.FileId, sizeof identity.id);
    identity.birth = basic.CreationTime.QuadPart;
    identity.held = held;
    return 0;
}
