// Memo texts from the memo file.
#include "filters/database/paradox/memo_file.h"

#include "filters/frame/record.h"

namespace vistrel::database::paradox {
namespace {

// Turns a memo field's reference into a position and a length in the memo file, and reads the text
// there whole or returns nothing.
constexpr BYTE kOwnBlock = 255;
constexpr long kOwnBlockText = 9;
constexpr long kEntries = 12;
constexpr long kEntrySize = 5;
constexpr long kUnit = 16;

}  // namespace

MemoReference MemoReference::from(std::span<const BYTE> bytes) {
    const frame::Record<frame::ByteOrder::Little> r(bytes);
    const DWORD where = r.u32(0);
    // The low byte is the entry, so the block offset is masked clear of it: 0x1203 gives block
    // 0x1200, entry 3.
    return {where & ~DWORD{0xFF}, static_cast<BYTE>(where & 0xFF), r.u32(4)};
}

std::optional<std::vector<BYTE>> memoText(const frame::Companion& file, const MemoReference& reference,
                                          MemoFraming framing) {
    const long size = file.size();
    long position = 0;
    long count = static_cast<long>(reference.length);
    if (reference.entry == kOwnBlock) {
        position = static_cast<long>(reference.block) + kOwnBlockText;
    } else {
        BYTE offset = 0;
        if (file.readAt(static_cast<long>(reference.block) + kEntries + kEntrySize * reference.entry, {&offset, 1}) !=
            1)
            return std::nullopt;
        // Block 4608, entry 3: the offset byte is at 4608 + 12 + 15 = 4635; if it is 2, the text
        // starts at 4640 plus the skip.
        position = static_cast<long>(reference.block) + kUnit * offset + static_cast<long>(framing.skip);
        count -= static_cast<long>(framing.excess);
    }
    if (count <= 0) return std::vector<BYTE>{};
    // Tested before the allocation, so the buffer is never larger than the file; subtracting from
    // the size avoids overflow in position + count.
    if (position < 0 || position > size || count > size - position) return std::nullopt;
    std::vector<BYTE> text(static_cast<std::size_t>(count));
    if (file.readAt(position, text) != text.size()) return std::nullopt;
    return text;
}

}  // namespace vistrel::database::paradox
