// The main flow's own delete and rename, with their outcome in DOS terms.
// Outside the library no handler ignores a device error: it is reported as
// the device error code that DOS would have handed to INT 24h.
#include <limits.h>
#include <stddef.h>

#include "platform/platform.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_files.h"

namespace {

const DosCode kFailOnInt24 = 0x53;

// The String as a NUL-terminated name.
void to_name(const String& s, char* name, size_t size) {
    size_t length = s.length < size - 1 ? s.length : size - 1;
    for (size_t i = 0; i < length; ++i) name[i] = static_cast<char>(s.bytes[i]);
    name[length] = '\0';
}

OpOutcome outcome_of(int err) {
    OpOutcome outcome = {0, -1};
    if (err == 0) return outcome;
    HostError error = host_error(err);
    if (error.device) {
        outcome.code = kFailOnInt24;
        outcome.device_code = error.code;
    } else {
        outcome.code = host_refusal_code(error);
    }
    return outcome;
}

}  // namespace

OpOutcome plat_delete(const String& name) {
    char host_name[PATH_MAX];
    to_name(name, host_name, sizeof host_name);
    return outcome_of(host_delete(host_name));
}

OpOutcome plat_rename(const String& from, const String& to) {
    char from_name[PATH_MAX], to_name_buffer[PATH_MAX];
    to_name(from, from_name, sizeof from_name);
    to_name(to, to_name_buffer, sizeof to_name_buffer);
    return outcome_of(host_rename(from_name, to_name_buffer));
}
