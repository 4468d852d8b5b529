// The memo file of a Paradox table (T.MB beside T.DB): the texts of memo fields that do not fit in the record.
//
// A memo field ends in a 10-byte reference: bytes 0-3 hold the offset of the memo's block, whose low byte is
// the memo's entry in that block; bytes 4-7 the text's length. A block of several memos has a table of 5-byte
// entries from its byte 12, whose first byte is the text's offset in the block in units of 16 bytes; entry
// 255 stands for a block of its own, whose text starts at its byte 9. Offset 0 means the text fits in the
// record's leader.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "filters/frame/companion.h"

namespace vistrel::database::paradox {

struct MemoReference {
    DWORD block = 0;
    BYTE entry = 0;
    DWORD length = 0;
    static MemoReference from(std::span<const BYTE> bytes);
    bool inLeader() const { return block == 0; }
};

// What a formatted memo's text carries before and around its characters.
struct MemoFraming {
    DWORD skip = 0;    // bytes before the characters
    DWORD excess = 0;  // bytes of the length that are not characters
};
inline constexpr MemoFraming kPlainMemo{0, 0};
inline constexpr MemoFraming kFormattedMemo{44, 166};

// The text of the memo, or nothing when the memo file does not hold it whole.
std::optional<std::vector<BYTE>> memoText(const frame::Companion& file, const MemoReference& reference,
                                          MemoFraming framing);

}  // namespace vistrel::database::paradox
