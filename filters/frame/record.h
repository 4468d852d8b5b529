// A bounded view of a record's bytes in a stated byte order: fields read by offset, where a field that would lie
// beyond the bytes reads as 0, as a short record leaves it unset.
#pragma once

#include <cstddef>
#include <span>

#include "platform/kernel/types.h"

namespace vistrel::frame {

enum class ByteOrder { Little, Big };

template <ByteOrder Order>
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
        if (!has(offset, 2)) return 0;
        const BYTE first = bytes_[offset], second = bytes_[offset + 1];
        return static_cast<WORD>(Order == ByteOrder::Big ? (first << 8) | second : first | (second << 8));
    }
    SHORT s16(std::size_t offset) const { return static_cast<SHORT>(u16(offset)); }
    DWORD u32(std::size_t offset) const {
        const DWORD first = u16(offset), second = u16(offset + 2);
        return Order == ByteOrder::Big ? (first << 16) | second : first | (second << 16);
    }
    LONG s32(std::size_t offset) const { return static_cast<LONG>(u32(offset)); }
    // The bytes from offset on, empty when offset lies beyond them.
    Record from(std::size_t offset) const { return Record(offset <= size() ? bytes_.subspan(offset) : bytes_.last(0)); }
    // The first count bytes, or all of them when there are fewer.
    Record first(std::size_t count) const { return Record(bytes_.first(count < size() ? count : size())); }
    std::span<const BYTE> bytes() const { return bytes_; }

private:
    std::span<const BYTE> bytes_;
};

}  // namespace vistrel::frame
