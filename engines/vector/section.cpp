// Reading the vector section: its record, its chunks and their records.
#include "engines/vector/section.h"

#include <algorithm>
#include <cstring>

#include "contracts/chunk_access.h"
#include "platform/kernel/memory.h"

namespace vistrel::vec {

// Reads a section through its global handles and hands out copies, so that no lock outlasts a
// call. The other readers of the record go through info(), which asks afresh each time, so a
// section still being made shows its latest state. A failed lookup or lock gives zero chunks or an
// empty vector. RecordWalk then steps through the bytes of a chunk, checking each length before it
// moves on.
std::optional<SectionInfo> SectionSource::info() const {
    SectionInfo info{};
    if (!block_ || !CHGETSECINFO(block_, section_, &info)) return std::nullopt;
    return info;
}

WORD SectionSource::chunksMade() const {
    const auto i = info();
    if (!i) return 0;
    const GlobalLockGuard<BYTE> table(i->chunkTable);
    if (!table) return 0;
    const std::size_t entries =
        std::min<std::size_t>(table.bytes() / sizeof(ChunkEntry), std::size_t{i->lastChunk} + 1);
    WORD made = 0;
    for (std::size_t k = 0; k < entries; ++k) {
        ChunkEntry e;
        std::memcpy(&e, table.get() + k * sizeof e, sizeof e);
        // Only the unbroken run from the start counts: complete, complete, incomplete, complete
        // gives 2.
        if (!(e.flagsA & kChunkComplete)) break;
        made = static_cast<WORD>(k + 1);
    }
    return made;
}

bool SectionSource::complete() const {
    const auto i = info();
    // A section whose record cannot be had counts as complete, so nobody waits for chunks from it.
    return !i || (i->flags & (kSectionComplete | kSectionNoData)) != 0;
}

std::vector<BYTE> SectionSource::chunk(WORD index) const {
    const HGLOBAL handle = CHGETCHUNK(section_, index, block_);
    const GlobalLockGuard<BYTE> data(handle);
    if (!data) return {};
    return std::vector<BYTE>(data.get(), data.get() + std::min(data.bytes(), kChunkBytes));
}

std::vector<COLORREF> SectionSource::palette() const {
    const auto i = info();
    if (!i || i->type != SectionType::Vector) return {};
    const GlobalLockGuard<RgbQuad> entries(i->vector.palette);
    if (!entries) return {};
    // The stated count is held to the entries that fit in the locked block.
    const std::size_t n = std::min<std::size_t>(i->vector.paletteCount, entries.bytes() / sizeof(RgbQuad));
    std::vector<COLORREF> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        out.push_back(RGB(entries.get()[k].red, entries.get()[k].green, entries.get()[k].blue));
    return out;
}

Drawing Drawing::fromHeader(const VectorHeader& h) {
    Drawing d;
    d.box = RECT{h.left, h.top, h.right, h.bottom};
    d.signs = Signs{(h.flags & kVectorXLeft) ? -1 : 1, (h.flags & kVectorYUp) ? -1 : 1};
    // The sign makes the width positive when x grows leftwards: left 500 and right 100 give -400 *
    // -1 = 400.
    d.width = (h.right - h.left) * d.signs.x;
    d.height = (h.bottom - h.top) * d.signs.y;
    d.unitsX = h.unitsX;
    d.unitsY = h.unitsY;
    d.flags = h.flags;
    d.background = h.background;
    return d;
}

std::optional<Record> RecordWalk::next() {
    // The id is read alone first, because the end mark may stand in the last bytes with no room
    // for a full head.
    if (at_ + sizeof(WORD) > chunk_.size()) return std::nullopt;
    VectorRecordHead head{};
    std::memcpy(&head.id, chunk_.data() + at_, sizeof head.id);
    if (head.id == kEndOfRecords || at_ + sizeof head > chunk_.size()) return std::nullopt;
    std::memcpy(&head, chunk_.data() + at_, sizeof head);
    const std::size_t start = at_ + sizeof head;
    // The check above keeps start within the chunk, so this subtraction cannot wrap. On failure
    // at_ stays put, and a further call ends the same way.
    if (head.size > chunk_.size() - start) return std::nullopt;
    at_ = start + head.size;
    // The record's data is a view into the chunk, which must outlive it.
    return Record{head.id, chunk_.subspan(start, head.size)};
}

}  // namespace vistrel::vec
