// Colours taken as they come, for drawings whose header frees their colours, on a display with a 256-entry
// hardware palette: a palette of reserved entries filled as the colours first appear, each drawn as the
// palette-relative colour that finds its entry. It belongs to the view, outlasts passes, and once a pass has
// played a complete section it takes no more colours.
#pragma once

#include <array>
#include <cstddef>

#include "platform/gdi/gdi.h"

namespace vistrel::vec {

class DynamicPalette {
public:
    // Entry 0 black and entry 255 white stand; the others are kept for the drawing's colours.
    static constexpr std::size_t kEntries = 256;
    static constexpr std::size_t kMostColours = 255;

    DynamicPalette() = default;
    ~DynamicPalette();
    DynamicPalette(const DynamicPalette&) = delete;
    DynamicPalette& operator=(const DynamicPalette&) = delete;

    // The palette, made on first use: entry 0 black, 1 to 254 black and reserved, 255 white.
    HPALETTE palette();
    // The colour entered unless the table is full or frozen, as the palette-relative colour to draw with.
    COLORREF map(COLORREF colour);
    void freeze() { frozen_ = true; }
    std::size_t count() const { return count_; }

private:
    std::array<COLORREF, kEntries> table_{};
    std::size_t count_ = 0;
    bool frozen_ = false;
    HPALETTE palette_{};
};

}  // namespace vistrel::vec
