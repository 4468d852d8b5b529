// Reading an item across its blocks.
#include "filters/database/firstchoice/item_stream.h"

#include "filters/frame/record.h"

namespace vistrel::database::firstchoice {

// The first block is loaded here, so next() has bytes at once; a block the file holds only in part
// leaves loaded_ false, and the stream then gives nothing.
ItemStream::ItemStream(frame::Input& in, Layout layout, WORD block, std::size_t first, WORD last)
    : in_(in), layout_(layout), block_(block), last_(last), at_(first) {
    loaded_ = in_.readAt(long{block_} * kBlockSize, bytes_) == sizeof bytes_;
}

bool ItemStream::nextBlock() {
    const long most = in_.size() / kBlockSize + 1;
    // Older links can form a loop, so the steps are bounded by the number of blocks the file has
    // room for.
    if (++walked_ > most) return false;
    WORD next = 0;
    if (layout_ == Layout::Three) {
        if (block_ >= last_) return false;
        next = static_cast<WORD>(block_ + 1);
    } else {
        // The link must be taken from bytes_ before the read below overwrites them.
        next = frame::Record<frame::ByteOrder::Little>(bytes_).u16(0);
        if (next == kNoBlock) return false;
    }
    block_ = next;
    // Further blocks carry two bytes of type or link ahead of the item's data.
    at_ = 2;
    loaded_ = in_.readAt(long{block_} * kBlockSize, bytes_) == sizeof bytes_;
    return loaded_;
}

std::optional<BYTE> ItemStream::next() {
    while (loaded_ && at_ >= kBlockSize) {
        if (!nextBlock()) return std::nullopt;
    }
    if (!loaded_) return std::nullopt;
    return bytes_[at_++];
}

}  // namespace vistrel::database::firstchoice
