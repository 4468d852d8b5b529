// The pages of an Access database: 2048 bytes each, page p at p x 2048. Catalog and data pages share a layout:
//
//     offset 8   u16  row slots on the page
//     offset 12  u16  the next page of the same chain, 0 for none
//     20 + 2i    u16  slot i: the row's offset in its low 12 bits, flags in the top 4 (0: no row, 1: a live row)
#pragma once

#include <array>
#include <optional>

#include "filters/frame/input.h"
#include "filters/frame/record.h"

namespace vistrel::database::access {

inline constexpr long kPageSize = 2048;

class Page {
public:
    // Reads the page; false when the file does not hold all of it.
    bool load(frame::Input& in, WORD number);
    WORD number() const { return number_; }
    bool loaded() const { return loaded_; }

    frame::Record<frame::ByteOrder::Little> bytes() const { return frame::Record<frame::ByteOrder::Little>(bytes_); }
    WORD slotCount() const;
    WORD next() const { return bytes().u16(12); }
    BYTE slotFlags(WORD slot) const { return static_cast<BYTE>(bytes().u16(20 + 2 * std::size_t{slot}) >> 12); }
    std::size_t slotOffset(WORD slot) const { return bytes().u16(20 + 2 * std::size_t{slot}) & 0x0FFF; }
    // The row at the slot: from its offset to the end of the page.
    frame::Record<frame::ByteOrder::Little> row(WORD slot) const { return bytes().from(slotOffset(slot)); }
    // The first slot from `from` on whose flags satisfy the test.
    template <class Test>
    std::optional<WORD> findSlot(WORD from, Test test) const {
        for (WORD s = from; s < slotCount(); ++s) {
            if (test(slotFlags(s))) return s;
        }
        return std::nullopt;
    }

private:
    std::array<BYTE, kPageSize> bytes_{};
    WORD number_ = 0;
    bool loaded_ = false;
};

inline constexpr BYTE kNoRow = 0;
inline constexpr BYTE kLiveRow = 1;

}  // namespace vistrel::database::access
