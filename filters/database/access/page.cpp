// Pages and page chains.
#include "filters/database/access/page.h"

namespace vistrel::database::access {

bool Page::load(frame::Input& in, WORD number) {
    loaded_ = in.readAt(long{number} * kPageSize, bytes_) == bytes_.size();
    number_ = number;
    return loaded_;
}

WORD Page::slotCount() const {
    constexpr WORD kMostSlots = (kPageSize - 20) / 2;
    const WORD count = bytes().u16(8);
    return count < kMostSlots ? count : kMostSlots;
}

PageChain::PageChain(frame::Input& in, WORD first) : in_(in), most_(in.size() / kPageSize) {
    page_.load(in_, first);
}

bool PageChain::advance() {
    const WORD next = page_.next();
    if (next == 0 || next == page_.number() || ++walked_ > most_) return false;
    return page_.load(in_, next);
}

}  // namespace vistrel::database::access
