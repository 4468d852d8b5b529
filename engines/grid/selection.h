// The grid's selection: a block of cells between an anchor cell and an end cell, whole columns, whole rows, or
// (picked with Ctrl) rows and columns whose crossings are selected. Rows and columns are held in two small lists
// of ranges whose values are toggled, so that picking a selected row again deselects it.
#pragma once

#include <optional>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::grid {

struct Range {
    DWORD first = 0;
    DWORD last = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// Sorted ranges that neither overlap nor touch; at most kLimit of them.
class RangeList {
public:
    static constexpr std::size_t kLimit = 20;

    void clear() { ranges_.clear(); }
    bool empty() const { return ranges_.empty(); }
    const std::vector<Range>& ranges() const { return ranges_; }
    bool contains(DWORD value) const;
    // Toggles each value from first to last in turn. A value that would need a 21st range stops the walk: the
    // answer is then the values toggled before it (first, first + 1, ...), and full is set.
    DWORD toggle(DWORD first, DWORD last, bool& full);
    // The number of values selected, and the n-th of them (0 past the last).
    DWORD count() const;
    DWORD nth(DWORD n) const;

private:
    bool toggleOne(DWORD value);
    std::vector<Range> ranges_;
};

// How a drag from an old end to a new end, both relative to the anchor, changes a range: the strip that leaves,
// the strip that joins, and the part kept.
struct RangeChange {
    std::optional<Range> leaving;
    std::optional<Range> joining;
    Range kept, before, after;  // [a, kept end], [a, old end], [a, new end], each ordered
    int oldSide = 0, newSide = 0;
};
RangeChange rangeChange(DWORD newEnd, DWORD oldEnd, DWORD anchor);

// Clips a range to [lowest, highest]; false when nothing of it is left.
bool clipRange(Range& r, DWORD lowest, DWORD highest);

enum SelectionKindBits : WORD { kBlockBit = 0x01, kColumnsBit = 0x02, kRowsBit = 0x04, kCombinedBit = 0x08 };
enum class SelectionKind : WORD {
    Block = 1,
    Columns = 2,
    Rows = 4,
    ColumnsWithRows = 10,  // columns picked with Ctrl after rows
    RowsWithColumns = 12,  // rows picked with Ctrl after columns
};

struct Selection {
    SelectionKind kind = SelectionKind::Block;
    DWORD anchorRow = 0, endRow = 0;
    WORD anchorColumn = 0, endColumn = 0;
    RangeList columns, rows;

    bool has(WORD bit) const { return static_cast<WORD>(kind) & bit; }
    bool columnListInUse() const { return has(kColumnsBit) || has(kCombinedBit); }
    bool rowListInUse() const { return has(kRowsBit) || has(kCombinedBit); }
};

// One axis of what a writer or the printing walks: ordinals 0 to size-1, mapped through a range list when the
// selection picks rows or columns, else counted from a first value.
class Axis {
public:
    static Axis span(DWORD first, DWORD last) { return Axis(first, last - first + 1, nullptr); }
    static Axis picked(const RangeList& list) { return Axis(0, list.count(), &list); }
    DWORD size() const { return size_; }
    DWORD at(DWORD n) const { return list_ ? list_->nth(n) : first_ + n; }

private:
    Axis(DWORD first, DWORD size, const RangeList* list) : first_(first), size_(size), list_(list) {}
    DWORD first_;
    DWORD size_;
    const RangeList* list_;
};

// An axis of nothing, as the rows of a section that has none.
inline Axis emptyAxis() {
    return Axis::span(1, 0);
}

struct Extent {
    Axis rows;
    Axis columns;
};

// The rows and columns a copy or a selection print walks; none when nothing is selected.
std::optional<Extent> selectedExtent(const Selection& s, DWORD lastRow, WORD lastColumn);

}  // namespace vistrel::grid
