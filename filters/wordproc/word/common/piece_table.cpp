// The piece table.
#include "filters/wordproc/word/common/piece_table.h"

#include "filters/frame/filter.h"

namespace vistrel::word {
namespace {

// Turns the complex part of a fast-saved document into pieces and property lists, or sets up one
// piece for a document saved in full. read keeps the part's bytes in part_, then carries one
// offset through the lists, the length field and the piece table, so the lists must be read first
// to find the table. Lists are held as offsets into part_, from which propertyList cuts its view
// when asked.
constexpr BYTE kPieceTableEntry = 2;
constexpr std::size_t kBoundarySize = 4;
constexpr std::size_t kDescriptorSize = 8;
constexpr std::size_t kDescriptorText = 2, kDescriptorModifier = 6;

}  // namespace

void PieceTable::read(ByteSource& source, const PieceTableFormat& format, DWORD position, DWORD length) {
    part_ = source.bytesAt(format.base + static_cast<long>(position), length);
    order_ = format.order;
    complex_ = true;
    const ByteView part(part_, order_);
    std::size_t at = 0;
    readLists(part, at);
    const std::size_t tableLength = format.tableLengthWidth == 4 ? part.u32(at) : part.u16(at);
    at += static_cast<std::size_t>(format.tableLengthWidth);
    // A stated length that runs past the part is cut to the bytes left.
    readPieces(part.sub(at, std::min(tableLength, part.size() - at)));
}

// Property lists come first, up to the entry of the piece table.
void PieceTable::readLists(const ByteView& part, std::size_t& at) {
    lists_.clear();
    while (part.u8(at) != kPieceTableEntry) {
        const std::size_t length = part.u16(at + 1);
        at += 3;
        if (!part.holds(at, length)) frame::FilterBase::damaged();
        lists_.push_back({at, length});
        at += length;
    }
    ++at;
}

void PieceTable::readPieces(const ByteView& table) {
    // n pieces take 4(n + 1) + 8n = 12n + 4 bytes, and the division drops the extra 4: 28 bytes
    // give 2 pieces, with descriptors from byte 12.
    const std::size_t count = table.size() / (kBoundarySize + kDescriptorSize);
    if (count == 0) frame::FilterBase::damaged();
    const std::size_t descriptors = (count + 1) * kBoundarySize;
    // The division alone would let 24 bytes pass as 2 pieces, which need 28.
    if (!table.holds(descriptors, count * kDescriptorSize)) frame::FilterBase::damaged();
    pieces_.clear();
    pieces_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const DWORD start = table.u32(i * kBoundarySize), end = table.u32((i + 1) * kBoundarySize);
        if (end < start) frame::FilterBase::damaged();
        const std::size_t d = descriptors + i * kDescriptorSize;
        pieces_.push_back({start, end - start, table.u32(d + kDescriptorText), table.u16(d + kDescriptorModifier)});
    }
}

void PieceTable::single(DWORD textPosition, DWORD length) {
    complex_ = false;
    part_.clear();
    lists_.clear();
    pieces_ = {{0, length, textPosition, 0}};
}

std::size_t PieceTable::mainTextPieces(DWORD mainTextLength) const {
    // With pieces starting at 0, 100 and 150, a length of 100 gives 1.
    for (std::size_t i = 1; i < pieces_.size(); ++i) {
        if (pieces_[i].cpStart == mainTextLength) return i;
    }
    return pieces_.size();
}

ByteView PieceTable::propertyList(std::size_t k) const {
    if (k >= lists_.size()) return {};
    return ByteView(std::span<const BYTE>(part_).subspan(lists_[k].offset, lists_[k].length), order_);
}

}  // namespace vistrel::word
