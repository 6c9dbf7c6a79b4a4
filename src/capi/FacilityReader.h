// Sequential reads of a facility parameter's fields; reads past the end give 0 or an empty struct, so a
// cut-off indication decodes as empty fields instead of reading outside the message.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

class TFacilityReader {
public:
    explicit TFacilityReader(std::span<const uint8_t> data) : data_(data) {}

    uint16_t Word() { return static_cast<uint16_t>(Value(2)); }
    uint32_t Dword() { return Value(4); }
    void Skip(size_t count) { at_ += count; }
    std::span<const uint8_t> Struct() {
        const size_t size = at_ < data_.size() ? data_[at_] : 0;
        const size_t start = std::min(at_ + 1, data_.size());
        at_ += 1 + size;
        return data_.subspan(start, std::min(size, data_.size() - start));
    }
    bool AtEnd() const { return at_ >= data_.size(); }

private:
    uint32_t Value(size_t size) {
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i, ++at_)
            if (at_ < data_.size())
                value |= uint32_t{data_[at_]} << (8 * i);
        return value;
    }

    std::span<const uint8_t> data_;
    size_t at_ = 0;
};
