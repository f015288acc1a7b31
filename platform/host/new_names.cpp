#include "platform/host/new_names.h"

#include <string.h>

#include "core/string.h"
#include "platform/host/dos_names.h"

namespace {

// The entry a rename vacated last.
char vacated_name[kDosNameSize] = "";
char vacated_spelling[kDosNameSize] = "";

}  // namespace

void spell_new_name(const char* from_path, char* to_name) {
    char* to_last = const_cast<char*>(last_component(to_name));
    if (equal_ignoring_case(to_name, vacated_name) && strlen(vacated_spelling) == strlen(to_last)) {
        memcpy(to_last, vacated_spelling, strlen(to_last));
        return;
    }
    const char* from_last = last_component(from_path);
    for (size_t i = 0; to_last[i] != '\0' && from_last[i] != '\0'; ++i) {
        const char f = from_last[i];
        char& t = to_last[i];
        if (f >= 'a' && f <= 'z' && t >= 'A' && t <= 'Z') t = static_cast<char>(t - 'A' + 'a');
        if (f >= 'A' && f <= 'Z' && t >= 'a' && t <= 'z') t = static_cast<char>(t - 'a' + 'A');
    }
}

void note_name_vacated(const char* from_name, const char* from_path) {
    const char* from_last = last_component(from_path);
    if (strlen(from_name) > kDosNameMax || strlen(from_last) > kDosNameMax) return;
    strcpy(vacated_name, from_name);
    strcpy(vacated_spelling, from_last);
}
