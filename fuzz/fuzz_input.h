// Reads the fuzzer's bytes as a stream of small decisions. Past the end every
// read gives 0, so any input, even an empty one, decodes to some case.
#pragma once

#include <stddef.h>
#include <stdint.h>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
    uint16_t u16() {
        uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    uint32_t u32() {
        uint32_t low = u16();
        return low | (static_cast<uint32_t>(u16()) << 16);
    }
    // A number from 0 to limit - 1 (0 when limit is 0).
    uint32_t below(uint32_t limit) { return limit == 0 ? 0 : (limit <= 256 ? byte() : u32()) % limit; }
    bool chance(uint8_t one_in) { return below(one_in) == 0; }

    // The bytes not read yet; they are left to the caller as raw material.
    const uint8_t* rest() const { return data_ + used_; }
    size_t rest_size() const { return size_ - used_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};
