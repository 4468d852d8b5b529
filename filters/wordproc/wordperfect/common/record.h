// A bounded view of one function's bytes as the WordPerfect formats store them: little-endian fields read by
// offset, where a field that would lie beyond the bytes reads as 0, as a short function leaves it unset.
#pragma once

#include <cstddef>
#include <span>

#include "platform/kernel/types.h"

namespace vistrel::wordperfect {

class Record {
public:
    Record() = default;
    explicit Record(std::span<const BYTE> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool has(std::size_t offset, std::size_t width = 1) const {
        return offset <= bytes_.size() && width <= bytes_.size() - offset;
    }
    BYTE u8(std::size_t offset) const { return has(offset) ? bytes_[offset] : BYTE{0}; }
    WORD u16(std::size_t offset) const {
        return has(offset, 2) ? static_cast<WORD>(bytes_[offset] | (bytes_[offset + 1] << 8)) : WORD{0};
    }
    SHORT s16(std::size_t offset) const { return static_cast<SHORT>(u16(offset)); }
    DWORD u32(std::size_t offset) const { return u16(offset) | (DWORD{u16(offset + 2)} << 16); }
    // The bytes from offset on, empty when offset lies beyond them.
    Record from(std::size_t offset) const { return Record(offset <= size() ? bytes_.subspan(offset) : bytes_.last(0)); }
    Record first(std::size_t count) const { return Record(bytes_.first(count < size() ? count : size())); }
    std::span<const BYTE> bytes() const { return bytes_; }

private:
    std::span<const BYTE> bytes_;
};

}  // namespace vistrel::wordperfect
