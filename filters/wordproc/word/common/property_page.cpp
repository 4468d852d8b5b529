// The property-page cursor.
#include "filters/wordproc/word/common/property_page.h"

#include "filters/frame/filter.h"

namespace vistrel::word {

// Holds one page at a time and moves a run index over it. load returns early for the page already
// held, so lastApplied lasts until another page is read. seek restarts the index and walks
// forward; next goes on from there.
void PropertyPageCursor::load(ByteSource& source, WORD page) {
    if (loaded_ == page) return;
    loaded_.reset();
    lastApplied = kNoneApplied;
    const long at = format_.base + static_cast<long>(page) * static_cast<long>(kPageSize);
    if (source.readAt(at, page_) != kPageSize) frame::FilterBase::damaged();
    runs_ = page_[kPageSize - 1];
    // With 1-byte entries 101 runs fit (408 + 101 = 509), but 102 need 514 of the 511 bytes.
    if (4 * (runs_ + 1) + runs_ * format_.entrySize > kPageSize - 1) frame::FilterBase::damaged();
    loaded_ = page;
    run_ = 0;
}

void PropertyPageCursor::seek(ByteSource& source, DWORD at) {
    load(source, wanted);
    run_ = 0;
    if (last() <= at) {
        // wanted stays on the later page, so the following seek starts there.
        ++wanted;
        load(source, wanted);
        run_ = 0;
    }
    while (run_ + 1 < runs_ && at >= runEnd()) ++run_;
}

bool PropertyPageCursor::next() {
    if (!loaded_ || run_ + 1 >= runs_) return false;
    ++run_;
    return true;
}

BYTE PropertyPageCursor::entry() const {
    if (!hasRun()) return 0;
    return page_[4 * (runs_ + 1) + run_ * format_.entrySize];
}

}  // namespace vistrel::word
