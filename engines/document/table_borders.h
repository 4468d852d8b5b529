// The borders of table rows. Where two rows meet, each point at which a cell boundary of either row lies is a
// junction: the borders that reach it compete, so that an edge shared by two cells is drawn once, in the border
// that wins, and the junction is filled so that lines meeting there close. Cells without borders show a light
// grey grid on screen and nothing on paper.
#pragma once

#include <vector>

#include "engines/document/table_store.h"
#include "platform/gdi/gdi.h"

namespace vistrel::doc {

struct BorderDevice {
    HDC dc{};
    int unitsPerPixel = 1;  // S
    int twipsPerUnit = 15;  // T
    int down = 1;           // 1 where y grows downwards, -1 on a page in twips

    bool onPaper() const { return down < 0; }
};

// A row's format and the device x of its left edge.
struct PlacedRow {
    const RowFormat* format = nullptr;
    int x = 0;
};

// A border that draws nothing at all, not even the grid: the edges of merged and joined cells.
extern const Border kNoLine;

// The border that wins where two meet: none loses, one marked to win beats one that is not, otherwise the wider;
// at equal width the newcomer.
const Border* strongerBorder(const Border* present, const Border* newcomer);

struct Junction {
    int at = 0;  // device x
    const Border* leftHorizontal = nullptr;
    const Border* rightHorizontal = nullptr;
    const Border* above = nullptr;
    const Border* below = nullptr;
    int verticalWidth = 0;        // device units, set when drawn
    int horizontalThickness = 0;  // device units in the device's y direction, set when drawn
};

// The junctions along the edge between the row above it and the row below it (either may be absent), from left to
// right, at every cell boundary of either row right of start.
std::vector<Junction> edgeJunctions(const BorderDevice& d, const PlacedRow* above, const PlacedRow* below, int start);

// The borders along a row's top edge, its cells' vertical borders down to the row's foot, and for the table's
// last row its bottom edge. A row that starts a printed page draws no vertical line up into the page before.
void drawRowBorders(const BorderDevice& d, const PlacedRow& row, const PlacedRow* previous, int top, int height,
                    bool lastRow, bool startsPage);

// Only the borders along the top edge of a row, where it meets the row before it.
void drawRowTopEdge(const BorderDevice& d, const PlacedRow& row, const PlacedRow& previous, int y);

}  // namespace vistrel::doc
