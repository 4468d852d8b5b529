// What the WordPerfect filters share about tables: the edges of a cell as lines of a width, colour and kind, the
// merge flags of cells that span columns or rows, and the row format that each filter's GIVEROWINFORMATION
// sends at the end of a row.
#pragma once

#include <span>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"

namespace vistrel::wordperfect {

inline constexpr Border kNoBorder = {0, 0, kBorderNone};

constexpr DWORD rgb(BYTE red, BYTE green, BYTE blue) {
    return DWORD{red} | (DWORD{green} << 8) | (DWORD{blue} << 16);
}

// An edge drawn in a line style of the 6.x formats, whose built-in styles have negative ids.
Border lineStyleBorder(SHORT styleId, WORD width, DWORD colour);

// An edge of the 5.x formats, given by a line code from 0 to 6.
Border lineCodeBorder(unsigned code);

// One cell of a row as a WordPerfect table describes it.
struct RowCell {
    WORD width = 0;  // twips
    bool spansIntoNext = false;
    bool continuesFromAbove = false;
    bool mergesBelow = false;
    WORD shading = 0;  // 0-255
    Border left = kNoBorder, right = kNoBorder, top = kNoBorder, bottom = kNoBorder;
};

struct RowFormat {
    LONG left = 0;  // twips from the margin
    WORD height = 240;
    WORD heightMode = 1;
    WORD cellMargin = 0;
    WORD align = 1;
};

// The shading of a per cent value, as 0-255.
constexpr WORD shadingOf(unsigned percent) {
    return static_cast<WORD>((percent > 100 ? 100 : percent) * 255 / 100);
}

// Sends the row format and one cell information per cell. A cell that the previous one spans into is joined to
// it on the left; only a vertical merge joins a cell to the one below.
void sendRow(const frame::Output& out, const RowFormat& row, std::span<const RowCell> cells);

}  // namespace vistrel::wordperfect
