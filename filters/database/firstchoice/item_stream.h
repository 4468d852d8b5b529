// The items of a First Choice database: 128-byte blocks (block b at b x 128) holding the form, the settings and
// one record each.
//
// Layout 3: an item's first block starts with its type (0x81 record, 0x82 form, 0x83 settings), a byte and a u16
// count of its blocks; each further block starts with the type without its top bit and a byte. The older layout
// chains blocks by a u16 next-block number in their first two bytes (0xFFFF ends); a record's first block also
// holds the first block of the next record.
//
// An item's bytes run across its blocks: in its first block from byte 4 on (the form from byte 8), in every
// further block from byte 2 on.
#pragma once

#include <optional>
#include <string>

#include "filters/frame/input.h"

namespace vistrel::database::firstchoice {

inline constexpr long kBlockSize = 128;
inline constexpr WORD kNoBlock = 0xFFFF;

enum class Layout { Three, Older };

// Reads an item's bytes in order across its blocks.
class ItemStream {
public:
    // From byte `first` of the block; in layout 3 the item ends after block `last`.
    ItemStream(frame::Input& in, Layout layout, WORD block, std::size_t first, WORD last);
    // The next byte, or nothing at the item's end.
    std::optional<BYTE> next();
    WORD block() const { return block_; }

private:
    bool nextBlock();

    frame::Input& in_;
    Layout layout_;
    WORD block_;
    WORD last_;
    std::size_t at_;
    BYTE bytes_[kBlockSize] = {};
    bool loaded_ = false;
    long walked_ = 0;
};

// A run of text: characters, and bytes with their top bit set followed by an attribute byte (and one more byte
// when the attribute has bit 0x40).
struct RunChar {
    BYTE ch;
    BYTE attribute;  // 0 for a plain character
    bool extraCancels = false;
    bool plain() const { return attribute == 0; }
};

// Reads the characters of a run of `count` bytes, as each counts toward it; a carriage return counts 2 in
// layout 3.
template <class Take>
void readRun(ItemStream& s, Layout layout, long count, Take take) {
    for (long used = 0; used < count;) {
        const auto b = s.next();
        if (!b) return;
        if (*b < 0x80) {
            used += (*b == '\r' && layout == Layout::Three) ? 2 : 1;
            take(RunChar{*b, 0});
            continue;
        }
        const auto attribute = s.next();
        if (!attribute) return;
        used += 2;
        bool cancels = false;
        if (*attribute & 0x40) {
            const auto extra = s.next();
            if (!extra) return;
            cancels = *extra & 1;
            ++used;
        }
        const BYTE ch = (*attribute & 0x08) ? *b : static_cast<BYTE>(*b & 0x7F);
        take(RunChar{ch, static_cast<BYTE>(*attribute | 0x80), cancels});
    }
}

}  // namespace vistrel::database::firstchoice
