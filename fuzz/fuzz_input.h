// Reads the fuzzer's bytes as a stream of small decisions. Past the end every
// read gives 0, so any input, even an empty one, decodes to some case.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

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

// Writes what FuzzInput reads back: the seeds are made with it, a call here
// for each read there, in the same order.
class FuzzInputWriter {
public:
    FuzzInputWriter& byte(uint8_t value) {
        out_.push_back(value);
        return *this;
    }
    FuzzInputWriter& u16(uint16_t value) {
        return byte(static_cast<uint8_t>(value)).byte(static_cast<uint8_t>(value >> 8));
    }
    FuzzInputWriter& u32(uint32_t value) {
        return u16(static_cast<uint16_t>(value)).u16(static_cast<uint16_t>(value >> 16));
    }
    // What below(limit) gives back as value (which is less than limit).
    FuzzInputWriter& below(uint32_t limit, uint32_t value) {
        return limit <= 256 ? byte(static_cast<uint8_t>(value)) : u32(value);
    }
    FuzzInputWriter& chance(uint8_t one_in, bool yes) { return below(one_in, yes ? 0 : 1); }
    FuzzInputWriter& rest(const void* bytes, size_t size) {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        out_.insert(out_.end(), b, b + size);
        return *this;
    }

    const std::vector<uint8_t>& bytes() const { return out_; }

private:
    std::vector<uint8_t> out_;
};
