// The chain of typed blocks a Q&A database is made of, from offset 0xE00:
//
//     0   u8   type, high byte        4  s16  block length (the next block is that far on; 0 or less ends the chain)
//     6   s16  used length            10 u8   type, low byte
//     11       the block's data
#pragma once

#include <functional>
#include <optional>

#include "filters/frame/input.h"

namespace vistrel::database::qanda {

inline constexpr long kFirstBlock = 0xE00;

struct Block {
    long start = 0;
    long used = 0;  // the data end this many bytes after the start
    BYTE high = 0;
    BYTE low = 0;
    long next = 0;  // 0 at the end of the chain
    WORD type() const { return static_cast<WORD>(high << 8 | low); }
};

// The block at the position, or nothing at the end of the chain.
std::optional<Block> blockAt(frame::Input& in, long position);

// The first block from the position on that the test accepts; nothing when the chain ends first.
std::optional<Block> findBlock(frame::Input& in, long from,
                               const std::function<bool(frame::Input&, const Block&)>& test);

}  // namespace vistrel::database::qanda
