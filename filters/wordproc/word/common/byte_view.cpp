// Bounded views and the byte source.
#include "filters/wordproc/word/common/byte_view.h"

#include "filters/frame/filter.h"

namespace vistrel::word {

std::vector<BYTE> ByteSource::bytesAt(long offset, std::size_t count) {
    const long total = size();
    if (offset < 0 || (total > 0 && (offset > total || static_cast<long>(count) > total - offset)))
        frame::FilterBase::damaged();
    std::vector<BYTE> bytes(count);
    if (readAt(offset, bytes) != count) frame::FilterBase::damaged();
    return bytes;
}

BYTE ByteView::u8(std::size_t at) const {
    if (!holds(at, 1)) frame::FilterBase::damaged();
    return bytes_[at];
}

WORD ByteView::u16(std::size_t at) const {
    if (!holds(at, 2)) frame::FilterBase::damaged();
    const WORD a = bytes_[at], b = bytes_[at + 1];
    return static_cast<WORD>(order_ == ByteOrder::Little ? a | (b << 8) : (a << 8) | b);
}

DWORD ByteView::u32(std::size_t at) const {
    const DWORD a = u16(at), b = u16(at + 2);
    return order_ == ByteOrder::Little ? a | (b << 16) : (a << 16) | b;
}

ByteView ByteView::sub(std::size_t at, std::size_t count) const {
    if (!holds(at, count)) frame::FilterBase::damaged();
    return ByteView(bytes_.subspan(at, count), order_);
}

ByteView ByteView::from(std::size_t at) const {
    if (at >= size()) return ByteView({}, order_);
    return ByteView(bytes_.subspan(at), order_);
}

bool ByteReader::need(std::size_t count) {
    if (count <= left()) return true;
    at_ = view_.size();
    ranOut_ = true;
    return false;
}

BYTE ByteReader::u8() {
    if (!need(1)) return 0;
    return view_.u8(at_++);
}

WORD ByteReader::u16() {
    if (!need(2)) return 0;
    const WORD v = view_.u16(at_);
    at_ += 2;
    return v;
}

DWORD ByteReader::u32() {
    if (!need(4)) return 0;
    const DWORD v = view_.u32(at_);
    at_ += 4;
    return v;
}

void ByteReader::skip(std::size_t count) {
    if (need(count)) at_ += count;
}

ByteView ByteReader::take(std::size_t count) {
    const std::size_t n = std::min(count, left());
    const ByteView part = view_.sub(at_, n);
    at_ += n;
    if (n < count) ranOut_ = true;
    return part;
}

}  // namespace vistrel::word
