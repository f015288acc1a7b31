#include "platform/host/handles.h"

#include "platform/services.h"

namespace {

struct Slot {
    bool owned;
    bool written;
    intptr_t host;
};

Slot slots[kHandleLimit];

}  // namespace

bool hold_handle_as(uint16_t handle, intptr_t host) {
    if (handle < kDosStandardHandles || handle >= kHandleLimit) return false;
    slots[handle] = {true, false, host};
    return true;
}

bool hold_free_handle(intptr_t host, uint16_t& handle) {
    for (uint16_t number = kDosStandardHandles; number < kHandleLimit; ++number) {
        if (slots[number].owned) continue;
        handle = number;
        return hold_handle_as(number, host);
    }
    return false;
}

bool own_handle(uint16_t handle) {
    return handle < kHandleLimit && slots[handle].owned;
}

bool usable_handle(uint16_t handle) {
    return handle <= 2 || own_handle(handle);
}

intptr_t host_handle(uint16_t handle) {
    return own_handle(handle) ? slots[handle].host : -1;
}

void mark_written(uint16_t handle) {
    if (own_handle(handle)) slots[handle].written = true;
}

bool was_written(uint16_t handle) {
    return own_handle(handle) && slots[handle].written;
}

void forget_handle(uint16_t handle) {
    if (handle < kHandleLimit) slots[handle] = {false, false, 0};
}
