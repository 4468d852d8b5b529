// A bounded view of bytes that a Macintosh format stores big-endian: fields read by offset, where a field that
// would lie beyond the bytes reads as 0, as a short record leaves it unset.
#pragma once

#include <cstddef>
#include <span>

#include "platform/kernel/types.h"

namespace vistrel::mac {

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
        return has(offset, 2) ? static_cast<WORD>((bytes_[offset] << 8) | bytes_[offset + 1]) : WORD{0};
    }
    SHORT s16(std::size_t offset) const { return static_cast<SHORT>(u16(offset)); }
    DWORD u32(std::size_t offset) const { return (DWORD{u16(offset)} << 16) | u16(offset + 2); }
    LONG s32(std::size_t offset) const { return static_cast<LONG>(u32(offset)); }
    // The bytes from offset on, empty when offset lies beyond them.
    Record from(std::size_t offset) const { return Record(offset <= size() ? bytes_.subspan(offset) : bytes_.last(0)); }
    std::span<const BYTE> bytes() const { return bytes_; }

private:
    std::span<const BYTE> bytes_;
};

// A 16.16 fixed-point length in points, in twips: the fraction counts in steps of 1/20 point, and the sum is
// kept to 16 bits as the formats store twips.
constexpr LONG fixedToTwips(DWORD fixed) {
    const auto whole = static_cast<SHORT>(fixed >> 16);
    const auto fraction = static_cast<WORD>(fixed & 0xFFFF);
    return static_cast<SHORT>(whole * 20 + fraction / 3276);
}

}  // namespace vistrel::mac
