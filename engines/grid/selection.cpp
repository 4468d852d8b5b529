/*
 * Does the range arithmetic behind a selection, without drawing anything. RangeList toggles single
 * values while keeping its ranges sorted and apart, rangeChange() works out which strips a moving
 * end adds or drops, and selectedExtent() turns a selection into two axes to walk. The view
 * inverts the strips computed here, so an end off by one would leave cells shown in the wrong
 * state.
 */
#include "engines/grid/selection.h"

#include <algorithm>

namespace vistrel::grid {

bool RangeList::contains(DWORD value) const {
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [&](const Range& r) { return value >= r.first && value <= r.last; });
}

// False when the toggle would need one range more than the list may hold.
bool RangeList::toggleOne(DWORD v) {
    // Finds the first range that holds v, touches it or lies after it. In 3-5, 9-9 the value 6
    // finds 3-5 and extends it, while 7 finds 9-9, two away, and gets a range of its own. The
    // second test serves a range ending at the largest DWORD, whose last + 1 wraps to 0.
    auto at =
        std::find_if(ranges_.begin(), ranges_.end(), [&](const Range& r) { return r.last + 1 >= v || r.last >= v; });
    if (at == ranges_.end() || (at->first > v && at->first - v > 1)) {
        if (ranges_.size() >= kLimit) return false;
        ranges_.insert(at, Range{v, v});
        return true;
    }
    if (at->first == v + 1) {
        at->first = v;
    } else if (at->first == v && at->last == v) {
        ranges_.erase(at);
    } else if (at->first == v) {
        at->first = v + 1;
    } else if (at->last == v) {
        at->last = v - 1;
    } else if (at->last + 1 == v) {
        at->last = v;
        const auto next = at + 1;
        if (next != ranges_.end() && next->first == v + 1) {
            at->last = next->last;
            ranges_.erase(next);
        }
    } else {
        if (ranges_.size() >= kLimit) return false;
        // Toggling 5 in 3-9 leaves 3-4 and 6-9. The tail is copied before at->last is cut.
        const Range tail{v + 1, at->last};
        at->last = v - 1;
        ranges_.insert(at + 1, tail);
    }
    return true;
}

DWORD RangeList::toggle(DWORD first, DWORD last, bool& full) {
    full = false;
    DWORD done = 0;
    for (DWORD v = first;; ++v) {
        if (!toggleOne(v)) {
            full = true;
            return done;
        }
        ++done;
        // Tested after the step, so that last may be the largest DWORD; first must not lie past
        // last.
        if (v == last) return done;
    }
}

DWORD RangeList::count() const {
    DWORD n = 0;
    for (const Range& r : ranges_) n += r.last - r.first + 1;
    return n;
}

DWORD RangeList::nth(DWORD n) const {
    for (const Range& r : ranges_) {
        const DWORD length = r.last - r.first + 1;
        if (n < length) return r.first + n;
        // In 2-4, 8-9 the ordinal 3 passes the three values of the first range and becomes 0 in
        // the second, giving 8.
        n -= length;
    }
    return 0;
}

namespace {

int side(DWORD value, DWORD anchor) {
    return value < anchor ? -1 : value > anchor ? 1 : 0;
}

Range ordered(long long a, long long b) {
    return a <= b ? Range{static_cast<DWORD>(a), static_cast<DWORD>(b)}
                  : Range{static_cast<DWORD>(b), static_cast<DWORD>(a)};
}

}  // namespace

// The anchor is in neither strip. With anchor 5 and old end 8, a new end of 10 joins 9-10 and
// keeps 5-8; 6 drops 7-8 and keeps 5-6; 3 crosses the anchor, so 6-8 leaves, 3-4 joins and only 5
// is kept.
RangeChange rangeChange(DWORD n, DWORD o, DWORD a) {
    RangeChange c;
    c.oldSide = side(o, a);
    c.newSide = side(n, a);
    c.before = ordered(a, o);
    c.after = ordered(a, n);
    c.kept = Range{a, a};
    const long long la = a;
    if (n == o) {
        c.kept = c.before;
        return c;
    }
    if (o == a) {
        c.joining = ordered(n, la + c.newSide);
    } else if (n == a) {
        c.leaving = ordered(o, la + c.oldSide);
    } else if (c.oldSide != c.newSide) {
        c.leaving = ordered(o, la + c.oldSide);
        c.joining = ordered(n, la + c.newSide);
    } else {
        const long long grown = (n > a ? n - la : la - n) - (o > a ? o - la : la - o);
        if (grown > 0) {
            c.joining = ordered(n, static_cast<long long>(o) + c.newSide);
            c.kept = c.before;
        } else {
            c.leaving = ordered(o, static_cast<long long>(n) + c.oldSide);
            c.kept = c.after;
        }
    }
    return c;
}

bool clipRange(Range& r, DWORD lowest, DWORD highest) {
    if (r.last < lowest || r.first > highest) return false;
    r.first = std::max(r.first, lowest);
    r.last = std::min(r.last, highest);
    return true;
}

std::optional<Extent> selectedExtent(const Selection& s, DWORD lastRow, WORD lastColumn) {
    if (s.kind == SelectionKind::Block) {
        return Extent{Axis::span(std::min(s.anchorRow, s.endRow), std::max(s.anchorRow, s.endRow)),
                      Axis::span(std::min(s.anchorColumn, s.endColumn), std::max(s.anchorColumn, s.endColumn))};
    }
    if (s.rowListInUse() && s.rows.empty()) return std::nullopt;
    if (s.columnListInUse() && s.columns.empty()) return std::nullopt;
    // A picked axis points into the selection's own list and fixes its size now, so the selection
    // must outlive the extent and stay unchanged while it is walked.
    return Extent{s.rowListInUse() ? Axis::picked(s.rows) : Axis::span(0, lastRow),
                  s.columnListInUse() ? Axis::picked(s.columns) : Axis::span(0, lastColumn)};
}

}  // namespace vistrel::grid
