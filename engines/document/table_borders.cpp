#include "engines/document/table_borders.h"

#include <algorithm>
#include <cstdint>

namespace vistrel::doc {

const Border kNoLine{0, 0, kBorderNone};

namespace {

bool isDouble(const Border* b) {
    return b && (b->kind & kBorderDouble);
}

// A border's width in device units: at least 1 for a border that has a width.
int deviceWidth(const BorderDevice& d, const Border* b) {
    if (!b || b->width == 0) return 0;
    return std::max(1, b->width / std::max(1, d.twipsPerUnit) / std::max(1, d.unitsPerPixel));
}

// Double lines are drawn as thirds: line, gap, line.
int roundedForDouble(int w) {
    const int magnitude = w < 0 ? -w : w;
    if (magnitude <= 3) return w;
    return w < 0 ? -(magnitude - magnitude % 3) : magnitude - magnitude % 3;
}

int thirdOf(int w) {
    const int third = w / 3;
    if (third != 0) return third;
    return w < 0 ? -1 : 1;
}

// Fills a rectangle given by a corner and a size of either sign.
void fill(const BorderDevice& d, HBRUSH brush, int x, int y, int width, int height) {
    if (width == 0 || height == 0) return;
    const RECT r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    FillRect(d.dc, &r, brush);
}

class SolidBrush {
public:
    explicit SolidBrush(COLORREF colour) : brush_(CreateSolidBrush(colour & 0xFFFFFF)) {}
    ~SolidBrush() { DeleteObject(brush_); }
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;
    operator HBRUSH() const { return brush_; }

private:
    HBRUSH brush_;
};

HBRUSH gridBrush() {
    return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
}

// A border without width is the grid line on screen, unless it is no line at all.
bool drawsGrid(const BorderDevice& d, const Border* b) {
    return b && b != &kNoLine && b->width == 0 && !d.onPaper();
}

void drawHorizontal(const BorderDevice& d, const Border* b, int x0, int x1, int y) {
    if (!b || x1 <= x0) return;
    if (b->width == 0) {
        if (drawsGrid(d, b)) fill(d, gridBrush(), x0, y, x1 - x0, 1);
        return;
    }
    const SolidBrush brush(b->colour);
    const int t = d.down * deviceWidth(d, b);
    if (!isDouble(b)) {
        fill(d, brush, x0, y, x1 - x0, t);
        return;
    }
    const int rounded = roundedForDouble(t);
    fill(d, brush, x0, y, x1 - x0, rounded / 3);
    fill(d, brush, x0, y + 2 * rounded / 3, x1 - x0, rounded / 3);
}

void drawVertical(const BorderDevice& d, const Border* b, int x, int y0, int y1) {
    if (!b || y0 == y1) return;
    if (b->width == 0) {
        if (drawsGrid(d, b)) fill(d, gridBrush(), x, y0, 1, y1 - y0);
        return;
    }
    const SolidBrush brush(b->colour);
    const int w = deviceWidth(d, b);
    if (!isDouble(b)) {
        fill(d, brush, x - w / 2, y0, w, y1 - y0);
        return;
    }
    const int rounded = roundedForDouble(w);
    fill(d, brush, x - rounded / 2, y0, rounded / 3, y1 - y0);
    fill(d, brush, x + rounded - rounded / 2 - rounded / 3, y0, rounded / 3, y1 - y0);
}

// Fills the point where the edge's winning horizontal and vertical borders cross, so that their lines close.
void drawJunction(const BorderDevice& d, Junction& j, int y) {
    const Border* h = strongerBorder(j.leftHorizontal, j.rightHorizontal);
    const Border* v = strongerBorder(j.above, j.below);
    int vw = deviceWidth(d, v);
    int ht = d.down * deviceWidth(d, h);
    const bool verticalDouble = isDouble(v);
    const bool horizontalDouble = isDouble(h);
    if (verticalDouble) vw = roundedForDouble(vw);
    if (horizontalDouble) ht = roundedForDouble(ht);
    j.verticalWidth = vw;
    j.horizontalThickness = ht;
    if (vw == 0 || ht == 0) return;

    const SolidBrush brush(h->colour);
    const int left = j.at - vw / 2;
    if (!verticalDouble && !horizontalDouble) {
        fill(d, brush, left, y, vw, ht);
        return;
    }
    const bool aboveDouble = verticalDouble && isDouble(j.above);
    const bool belowDouble = verticalDouble && isDouble(j.below);
    const bool leftDouble = horizontalDouble && isDouble(j.leftHorizontal);
    const bool rightDouble = horizontalDouble && isDouble(j.rightHorizontal);
    const int w = std::max(1, vw / 3);
    const int t = thirdOf(ht);
    fill(d, brush, left, y, aboveDouble ? w : vw, t);
    if (leftDouble) {
        fill(d, brush, left, y + 2 * t, w, t);
    } else {
        fill(d, brush, left, y, w, ht);
    }
    fill(d, brush, left + vw - w, y, w, rightDouble ? t : ht);
    if (belowDouble) {
        fill(d, brush, left + vw - w, y + 2 * t, w, t);
    } else {
        fill(d, brush, left, y + 2 * t, vw, t);
    }
}

// The device x of each cell boundary of a row: its left edge, then the right edge of every cell.
std::vector<int> boundaries(const BorderDevice& d, const PlacedRow& row) {
    const int T = std::max(1, d.twipsPerUnit);
    const int S = std::max(1, d.unitsPerPixel);
    std::vector<int> at{row.x};
    std::int64_t sum = 0;  // a row of many wide cells passes what 32 bits hold
    for (const TableCellInfo& c : row.format->cells) {
        sum += c.width;
        at.push_back(row.x + static_cast<int>(std::min<std::int64_t>(sum / T / S, 1 << 24)));
    }
    return at;
}

// A no-line border replaces what a junction holds; a real one competes with it.
void take(const Border*& slot, const Border* b) {
    slot = b == &kNoLine ? b : strongerBorder(slot, b);
}

// What one row's cells bring to a junction: the row below the edge its top borders and the verticals below, the row
// above it its bottom borders and the verticals above.
void gather(Junction& j, const PlacedRow& row, const std::vector<int>& bounds, bool rowIsBelow) {
    const auto& cells = row.format->cells;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int left = bounds[k];
        const int right = bounds[k + 1];
        if (left > j.at) break;
        const TableCellInfo& c = cells[k];
        const Border* edge = rowIsBelow ? ((c.merge & kJoinedAbove) ? &kNoLine : &c.top)
                                        : ((c.merge & kJoinedBelow) ? &kNoLine : &c.bottom);
        const Border*& vertical = rowIsBelow ? j.below : j.above;
        if (j.at == left) {
            take(j.rightHorizontal, edge);
            take(vertical, (c.merge & kMergedWithPrevious) ? &kNoLine : &c.left);
        }
        if (j.at == right) {
            take(j.leftHorizontal, edge);
            take(vertical, (c.merge & kMergedWithNext) ? &kNoLine : &c.right);
        }
        if (left < j.at && j.at < right) {
            take(j.leftHorizontal, edge);
            take(j.rightHorizontal, edge);
        }
    }
}

enum class Verticals { Below, None };

// Draws an edge's junctions and the horizontal borders between them; with Verticals::Below also each junction's
// vertical border below, from under the edge's line down to bottom.
void drawEdge(const BorderDevice& d, std::vector<Junction>& junctions, int y, Verticals verticals, int bottom) {
    const auto drawBelow = [&](const Junction& j) {
        if (verticals == Verticals::Below) drawVertical(d, j.below, j.at, y + j.horizontalThickness, bottom);
    };
    for (std::size_t k = 0; k < junctions.size(); ++k) {
        Junction& j = junctions[k];
        if (k > 0) drawBelow(junctions[k - 1]);
        drawJunction(d, j, y);
        if (k == 0) continue;
        const Junction& before = junctions[k - 1];
        const int from = before.at - before.verticalWidth / 2 + before.verticalWidth;
        drawHorizontal(d, before.rightHorizontal, from, j.at - j.verticalWidth / 2, y);
    }
    if (!junctions.empty()) drawBelow(junctions.back());
}

int leftmost(const PlacedRow& row, const PlacedRow* other) {
    return (other && other->format ? std::min(row.x, other->x) : row.x) - 1;
}

}  // namespace

const Border* strongerBorder(const Border* present, const Border* newcomer) {
    if (!newcomer) return present;
    if (!present) return newcomer;
    const bool presentWins = present->kind & kBorderWins;
    const bool newcomerWins = newcomer->kind & kBorderWins;
    if (presentWins != newcomerWins) return newcomerWins ? newcomer : present;
    return newcomer->width >= present->width ? newcomer : present;
}

std::vector<Junction> edgeJunctions(const BorderDevice& d, const PlacedRow* above, const PlacedRow* below, int start) {
    const bool hasAbove = above && above->format;
    const bool hasBelow = below && below->format;
    const std::vector<int> aboveBounds = hasAbove ? boundaries(d, *above) : std::vector<int>{};
    const std::vector<int> belowBounds = hasBelow ? boundaries(d, *below) : std::vector<int>{};
    std::vector<int> at;
    for (const int b : aboveBounds)
        if (b > start) at.push_back(b);
    for (const int b : belowBounds)
        if (b > start) at.push_back(b);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());

    std::vector<Junction> junctions;
    junctions.reserve(at.size());
    for (const int b : at) {
        Junction j;
        j.at = b;
        if (hasBelow) gather(j, *below, belowBounds, true);
        if (hasAbove) gather(j, *above, aboveBounds, false);
        junctions.push_back(j);
    }
    return junctions;
}

void drawRowBorders(const BorderDevice& d, const PlacedRow& row, const PlacedRow* previous, int top, int height,
                    bool lastRow, bool startsPage) {
    if (!row.format) return;
    const int T = std::max(1, d.twipsPerUnit);
    const int S = std::max(1, d.unitsPerPixel);
    int bottom = top + d.down * height;
    // The last row's verticals stop where its bottom edge begins.
    if (lastRow) bottom -= d.down * (row.format->widestBorder(false) / T / S);

    std::vector<Junction> junctions = edgeJunctions(d, previous, &row, leftmost(row, startsPage ? nullptr : previous));
    if (startsPage) {
        for (Junction& j : junctions) j.above = nullptr;
    }
    drawEdge(d, junctions, top, Verticals::Below, bottom);

    if (!lastRow) return;
    std::vector<Junction> foot = edgeJunctions(d, &row, nullptr, row.x - 1);
    drawEdge(d, foot, bottom, Verticals::None, bottom);
}

void drawRowTopEdge(const BorderDevice& d, const PlacedRow& row, const PlacedRow& previous, int y) {
    if (!row.format || !previous.format) return;
    std::vector<Junction> junctions = edgeJunctions(d, &previous, &row, leftmost(row, &previous));
    for (Junction& j : junctions) j.below = nullptr;
    drawEdge(d, junctions, y, Verticals::None, y);
}

}  // namespace vistrel::doc
