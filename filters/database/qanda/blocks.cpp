// The block chain.
#include "filters/database/qanda/blocks.h"

#include "filters/frame/record.h"

namespace vistrel::database::qanda {

// Turns a block's relative length into an absolute position, which findBlock follows from block to
// block until the test accepts one. A length of 0x200 at 0xE00 gives 0x1000 as the next block; a
// length of 0 or less gives 0, which ends the walk.
std::optional<Block> blockAt(frame::Input& in, long position) {
    BYTE head[11];
    if (position <= 0 || in.readAt(position, head) != sizeof head) return std::nullopt;
    const frame::Record<frame::ByteOrder::Little> r(head);
    const long length = r.s16(4);
    Block b{position, r.s16(6), r.u8(0), r.u8(10), length > 0 ? position + length : 0};
    return b;
}

std::optional<Block> findBlock(frame::Input& in, long from,
                               const std::function<bool(frame::Input&, const Block&)>& test) {
    for (long at = from; at > 0;) {
        const auto block = blockAt(in, at);
        if (!block) return std::nullopt;
        if (test(in, *block)) return block;
        at = block->next;  // lengths are positive, so the walk only goes forward
    }
    return std::nullopt;
}

}  // namespace vistrel::database::qanda
