// Line layout: the text of a chunk made into lines of runs, in layout units of the device the text is measured
// on. A line breaks at the last blank or tab that fits; a line without one keeps at least its first three
// items and otherwise breaks after the last that fits. Each tab starts a run placed by its stop; a table row
// is one line whose cells each hold the lines of their own text. Hidden highlights take no room, and a
// highlight icon takes the width of 32 screen pixels where it stands.
//
// Layout units: twips divided by T on the reference device; the drawing divides them by S again for pixels.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engines/common/font_choice.h"
#include "engines/document/table_store.h"
#include "engines/document/token_reader.h"

namespace vistrel::doc {

enum LineFlags : WORD {
    kFirstLine = 0x01,
    kLastLine = 0x02,
    kTableRow = 0x04,
    kBreakFollows = 0x08,  // a page break, or the data ended inside a table row
    // Placed by a position token before the paragraph, when printed: from the page's top, or down from where
    // the line would otherwise stand.
    kPlacedOnPage = 0x10,
    kPlacedFromHere = 0x20,
};

struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    int x = 0;        // from the line's x
    BYTE leader = 0;  // drawn from the text before the run's tab up to the run
};

struct Line;

struct Cell {
    int left = 0;  // from the row line's x
    int right = 0;
    WORD shading = 0;
    TableCellInfo info{};
    std::vector<Line> lines;
    int height = 0;
};

struct Line {
    TextState state;  // in force at the line's start
    std::size_t start = 0;
    std::size_t end = 0;  // where the next line starts
    int x = 0;            // from the layout area's left edge
    int y = 0;            // how far down a position token places the line (kPlacedOnPage, kPlacedFromHere)
    int width = 0;
    int height = 0;
    int ascent = 0;
    WORD flags = 0;
    std::vector<Run> runs;
    std::vector<Cell> cells;  // of a table row
    std::optional<RowFormat> row;
    std::optional<RowFormat> previousRow;
    int previousRowX = 0;  // the previous row's x, as its own line has it
};

class HighlightList;

struct GraphicBox {
    int width = 0;  // twips, borders included
    int height = 0;
};

// What the layout measures with.
struct LayoutParams {
    HDC device{};
    FontCache* fonts = nullptr;
    const FontTable* fontTable = nullptr;
    int twipsPerUnit = 15;  // T
    int leftMargin = 10;
    int rightLimit = 630;
    bool draft = false;
    RunFont baseFont;  // every chunk that begins a paragraph starts in it
    std::function<std::optional<RowFormat>(DWORD table, DWORD row)> rowFormat;
    std::function<std::optional<GraphicBox>(DWORD graphic)> graphic;
    // Hidden highlights take their text out of the lines, icons take room in them.
    const HighlightList* highlights = nullptr;
    WORD chunk = 0;       // the chunk laid out, where highlights are looked up
    int iconTwips = 480;  // a highlight icon's width: 32 screen pixels
};

struct ChunkLayout {
    std::vector<Line> lines;
    TextState endState;  // where a continuation of the chunk starts
    int height = 0;
    // How far right the document reaches: a quarter more than the text area's right edge, or the widest line
    // when that goes further (a wide table, a word that does not fit).
    int widest = 0;
};

// Lays out a whole chunk from the state in force at its start.
ChunkLayout layOutChunk(const ChunkBytes& chunk, const TextState& start, const LayoutParams& params);

// The x of a table row's line from the layout area's left edge, as its own line is placed: by its left offset, or
// by its alignment with all its cells' width.
int rowLineX(const RowFormat& row, const LayoutParams& params);

// The placeholder text of a page number, date or time field.
const char* placeholderOf(SpecialChar c);

}  // namespace vistrel::doc
