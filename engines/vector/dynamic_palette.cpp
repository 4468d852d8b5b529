// The palette of colours as they come.
#include "engines/vector/dynamic_palette.h"

#include <algorithm>
#include <vector>

namespace vistrel::vec {
namespace {

// This high byte makes a COLORREF palette-relative: GDI uses the nearest entry of the palette
// selected in the context.
constexpr COLORREF kPaletteRelative = 0x02000000;

}  // namespace

DynamicPalette::~DynamicPalette() {
    if (palette_) DeleteObject(palette_);
}

HPALETTE DynamicPalette::palette() {
    if (palette_) return palette_;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + kEntries * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = kEntries;
    PALETTEENTRY* const entries = logical->palPalEntry;
    // AnimatePalette changes only entries marked PC_RESERVED, so all between the fixed black and
    // white are reserved for map() to fill.
    for (std::size_t k = 1; k + 1 < kEntries; ++k) entries[k] = PALETTEENTRY{0, 0, 0, PC_RESERVED};
    entries[0] = PALETTEENTRY{0, 0, 0, 0};
    entries[kEntries - 1] = PALETTEENTRY{255, 255, 255, 0};
    palette_ = CreatePalette(logical);
    return palette_;
}

COLORREF DynamicPalette::map(COLORREF colour) {
    const COLORREF rgb = colour & 0x00FFFFFF;
    if (frozen_) return kPaletteRelative | rgb;
    if (count_ == 0) {
        // Slot 0 is the palette's fixed black, so black never takes another slot.
        table_[0] = RGB(0, 0, 0);
        count_ = 1;
    }
    // Once the table is full a new colour is not stored, but it is still returned and matched to
    // the nearest entry.
    if (count_ < kMostColours && std::find(table_.begin(), table_.begin() + count_, rgb) == table_.begin() + count_) {
        table_[count_] = rgb;
        const PALETTEENTRY entry{GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), PC_NOCOLLAPSE};
        if (const HPALETTE p = palette()) AnimatePalette(p, static_cast<UINT>(count_), 1, &entry);
        ++count_;
    }
    return kPaletteRelative | rgb;
}

}  // namespace vistrel::vec
