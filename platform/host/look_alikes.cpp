#include "platform/host/look_alikes.h"

#include <string.h>

void note_spelling(Spellings& spellings, const char* name) {
    if (spellings.count < kMostSpellings && strlen(name) < sizeof spellings.names[0]) {
        strcpy(spellings.names[spellings.count], name);
    }
    ++spellings.count;
}

bool is_listed(const Spellings& spellings, const char* name) {
    for (int i = 0; i < spellings.count && i < kMostSpellings; ++i) {
        if (strcmp(spellings.names[i], name) == 0) return true;
    }
    return false;
}

LookAlikes look_alikes(const Spellings& entries) {
    if (entries.count > 1) return LookAlikes::kAmbiguous;
    return entries.count == 1 ? LookAlikes::kOne : LookAlikes::kNone;
}
