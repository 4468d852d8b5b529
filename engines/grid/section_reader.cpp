/*
 * Follows one section's chunk table as it grows and hands out copies of chunk bytes and records.
 * read() copies closed entries once into closed_ and keeps the indexes of open ones in open_, to
 * look at again on the next read. A table that shrinks, or can no longer be locked, sends the
 * bookkeeping back to the start through restart(). chunk() serves bytes from a few cache slots,
 * and indexWord() and recordAt() pick values out of them with bounds checks. descriptions() takes
 * its count from info_, so read() has to come first.
 */
#include "engines/grid/section_reader.h"

#include <algorithm>
#include <cstring>

#include "contracts/chunk_access.h"
#include "platform/kernel/memory.h"

namespace vistrel::grid {

namespace {

std::size_t lastOf(SectionType type, const ChunkEntry& e) {
    return type == SectionType::Fields ? std::size_t{e.fields.lastRecord} : std::size_t{e.cells.lastRow};
}

}  // namespace

void SectionReader::restart() {
    closed_.clear();
    open_.clear();
    seen_ = 0;
    furthestClosed_ = 0;
    ++generation_;
    for (Cached& c : cache_) c = Cached{};
}

SectionInfo SectionReader::read() {
    info_ = SectionInfo{};
    CHGETSECINFO(block_, section_, &info_);
    if (const GlobalLockGuard<ChunkEntry> table(info_.chunkTable); table) {
        const std::size_t held = table.bytes() / sizeof(ChunkEntry);
        // Both the record and the size of the block limit n: a lastChunk of 6 in a block with room
        // for 5 entries gives 5.
        const std::size_t n = std::min<std::size_t>(std::size_t{info_.lastChunk} + 1, held);
        if (n < seen_) restart();
        const ChunkEntry* entries = table.get();
        const auto take = [&](std::size_t k) {
            closed_.push_back({static_cast<WORD>(k), entries[k]});
            furthestClosed_ = std::max(furthestClosed_, lastOf(info_.type, entries[k]));
        };
        // The entries still open are few: the last of a sheet of one column group, one for each group of a
        // wider sheet.
        std::erase_if(open_, [&](WORD k) {
            // erase_if asks once for each index, so taking the entry here cannot append it twice.
            // The indexes are below seen_, which is at most n, so they lie inside the table.
            if (!(entries[k].flagsA & kChunkComplete)) return false;
            take(k);
            return true;
        });
        for (std::size_t k = seen_; k < n; ++k) {
            if (entries[k].flagsA & kChunkComplete) {
                take(k);
            } else {
                open_.push_back(static_cast<WORD>(k));
            }
        }
        seen_ = n;
        std::size_t furthest = furthestClosed_;
        for (const WORD k : open_) furthest = std::max(furthest, lastOf(info_.type, entries[k]));
        // Rows passed count too: a wide sheet's step through empty rows closes no chunk and reaches no last row.
        const std::size_t passed = info_.type == SectionType::Cells ? info_.grid.rowsPassed : 0;
        progress_ = furthest + closed_.size() + passed;
    } else if (seen_ || !closed_.empty()) {
        restart();
    }
    return info_;
}

const std::vector<BYTE>* SectionReader::chunk(WORD index) {
    ++clock_;
    for (Cached& c : cache_) {
        if (!c.bytes.empty() && c.index == index) {
            c.used = clock_;
            return &c.bytes;
        }
    }
    // A free slot has used 0 while clock_ is already past 0, so free slots are taken first, then
    // the one used longest ago.
    Cached& slot = *std::min_element(cache_.begin(), cache_.end(),
                                     [](const Cached& a, const Cached& b) { return a.used < b.used; });
    // Emptied before the fetch, so a chunk that cannot be had leaves a free slot.
    slot = Cached{};
    const HGLOBAL handle = CHGETCHUNK(section_, index, block_);
    const GlobalLockGuard<BYTE> bytes(handle);
    if (!bytes) return nullptr;
    slot.bytes.assign(bytes.get(), bytes.get() + std::min(bytes.bytes(), kChunkBytes));
    // A shorter block is filled up with zeros to the full length indexWord() insists on.
    slot.bytes.resize(kChunkBytes);
    slot.index = index;
    slot.used = clock_;
    return &slot.bytes;
}

template <class Info>
std::vector<Info> SectionReader::descriptions() const {
    std::vector<Info> out;
    const HGLOBAL handle = CHGETSECDATA(block_, section_);
    const GlobalLockGuard<BYTE> bytes(handle);
    if (!bytes) return out;
    const std::size_t n = std::min<std::size_t>(info_.grid.count, bytes.bytes() / sizeof(Info));
    out.resize(n);
    std::memcpy(out.data(), bytes.get(), n * sizeof(Info));
    for (Info& i : out) i.name[sizeof i.name - 1] = 0;
    return out;
}

template std::vector<ColumnInfo> SectionReader::descriptions<ColumnInfo>() const;
template std::vector<FieldInfo> SectionReader::descriptions<FieldInfo>() const;

std::optional<WORD> indexWord(const std::vector<BYTE>& chunk, std::size_t k) {
    // With kChunkLimit at 4094, k = 0 reads offset 4094 and k = 2046 reads offset 2; k = 2047 is
    // refused.
    if (k >= kChunkLimit / 2 || chunk.size() < kChunkBytes) return std::nullopt;
    WORD w = 0;
    std::memcpy(&w, chunk.data() + kChunkLimit - 2 * k, sizeof w);
    return w;
}

template <class T>
std::optional<T> recordAt(const std::vector<BYTE>& chunk, std::size_t offset) {
    // The offset is compared first because the subtraction would wrap for one past the end.
    if (offset > chunk.size() || chunk.size() - offset < sizeof(T)) return std::nullopt;
    T t;
    std::memcpy(&t, chunk.data() + offset, sizeof t);
    return t;
}

template std::optional<WORD> recordAt<WORD>(const std::vector<BYTE>&, std::size_t);
template std::optional<TextCellRecord> recordAt<TextCellRecord>(const std::vector<BYTE>&, std::size_t);
template std::optional<DataCellRecord> recordAt<DataCellRecord>(const std::vector<BYTE>&, std::size_t);

}  // namespace vistrel::grid
