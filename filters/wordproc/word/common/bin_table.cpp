// The bin table.
#include "filters/wordproc/word/common/bin_table.h"

#include <algorithm>

namespace vistrel::word {
namespace {

constexpr std::size_t kPositionSize = 4, kPageSize = 2;

}  // namespace

void BinTable::read(ByteSource& source, ByteOrder order, long base, DWORD position, DWORD length) {
    ends_.clear();
    pages_.clear();
    if (length < kPositionSize + kPositionSize + kPageSize) return;
    const std::size_t bins = (length - kPositionSize) / (kPositionSize + kPageSize);
    const std::vector<BYTE> bytes = source.bytesAt(base + static_cast<long>(position), length);
    const ByteView table(bytes, order);
    const std::size_t pages = (bins + 1) * kPositionSize;
    for (std::size_t i = 0; i < bins; ++i) {
        ends_.push_back(table.u32((i + 1) * kPositionSize));
        pages_.push_back(table.u16(pages + i * kPageSize));
    }
    sorted_ = std::is_sorted(ends_.begin(), ends_.end());
}

std::optional<WORD> BinTable::firstPage() const {
    if (pages_.empty()) return std::nullopt;
    return pages_.front();
}

std::optional<WORD> BinTable::pageFor(DWORD position) const {
    const auto it = sorted_ ? std::upper_bound(ends_.begin(), ends_.end(), position)
                            : std::find_if(ends_.begin(), ends_.end(), [&](DWORD end) { return end > position; });
    if (it == ends_.end()) return std::nullopt;
    return pages_[static_cast<std::size_t>(it - ends_.begin())];
}

}  // namespace vistrel::word
