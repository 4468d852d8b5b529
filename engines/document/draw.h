// Drawing laid-out lines on a device: each run's characters from the run's place, in the fonts the line's
// tokens choose, with tab leaders, picture frames, and table rows with their shading, cells and borders. The
// view's highlights colour the text behind and in front, place icons, and leave hidden text out.
#pragma once

#include "engines/document/highlights.h"
#include "engines/document/layout.h"

namespace vistrel::doc {

struct DrawTarget {
    HDC dc{};
    FontCache* fonts = nullptr;  // fonts measured on the measuring device
    HDC measure{};               // a device of the drawn device's resolution
    const FontTable* fontTable = nullptr;
    int unitsPerPixel = 1;  // S
    int twipsPerUnit = 15;  // T
    int down = 1;           // 1 where y grows downwards, -1 on a page in twips
    bool draft = false;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    // The highlights of the view and the chunk the drawn lines come from.
    const HighlightList* highlights = nullptr;
    WORD chunk = 0;
    int iconTwips = 480;  // a highlight icon's width: 32 screen pixels
    // While printing, the page's left and top edge: drawn lines are placed from it, and shown only on paper.
    std::optional<POINT> page;
    std::function<std::optional<GraphicBox>(DWORD)> graphic;  // frames of pictures, when known
    // Draws a picture into its frame (device units); absent, the frame alone is drawn.
    std::function<void(DWORD graphic, const RECT& frame)> drawGraphic;
};

enum DrawFlags : WORD {
    kDrawStartsPage = 0x01,  // the line is the first of a printed page
};

// Draws the line with its top at y; x is the device place of the layout area's left edge.
void drawLine(const DrawTarget& target, const ChunkBytes& chunk, const Line& line, int x, int y, WORD flags = 0);

// The device x of a chunk offset within a line, from the layout area's left edge, and the offset nearest to a
// device x. Both walk the runs as the drawing does.
int xOfOffset(const DrawTarget& target, const ChunkBytes& chunk, const Line& line, std::size_t offset);
std::size_t offsetAtX(const DrawTarget& target, const ChunkBytes& chunk, const Line& line, int x);

// What lies under a device x of a line: the item whose width holds it (the line's end past its last item), and
// the highlight slot covering that item (a colour highlight, or the icon standing there), -1 for none.
struct ItemUnder {
    std::size_t offset = 0;
    int highlight = -1;
};
ItemUnder itemAtX(const DrawTarget& target, const ChunkBytes& chunk, const Line& line, int x);

}  // namespace vistrel::doc
