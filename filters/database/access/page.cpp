// Pages and page chains.
#include "filters/database/access/page.h"

namespace vistrel::database::access {

// Loads one page into the object's buffer and bounds its slot count.
bool Page::load(frame::Input& in, WORD number) {
    loaded_ = in.readAt(long{number} * kPageSize, bytes_) == bytes_.size();
    number_ = number;
    return loaded_;
}

WORD Page::slotCount() const {
    // (2048 - 20) / 2 = 1014 slots fit from offset 20.
    constexpr WORD kMostSlots = (kPageSize - 20) / 2;
    const WORD count = bytes().u16(8);
    return count < kMostSlots ? count : kMostSlots;
}

}  // namespace vistrel::database::access
