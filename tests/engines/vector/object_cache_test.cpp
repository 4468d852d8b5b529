// The caches of created pens, brushes and fonts: the ten used most recently are kept, the front one selected.
#include <gtest/gtest.h>

#include "engines/vector/dynamic_palette.h"
#include "engines/vector/playback.h"

namespace vistrel::vec {
namespace {

// Checks against real GDI handles that the cache stays at ten pens and deletes them with itself,
// and that the palette takes colours until it is full or frozen. The cache calls makePen on a miss
// alone, so created() counts misses while size() counts pens held. The process's GDI object count
// and the palette handle's entries back up the classes' own counters.
HPEN makePen(const LOGPEN& p) {
    return CreatePenIndirect(&p);
}

// Style and width are fixed, so the colour alone tells two cache keys apart.
LOGPEN pen(COLORREF c) {
    return LOGPEN{PS_SOLID, POINT{1, 1}, c};
}

TEST(VectorObjectCache, AnEleventhPenEvictsTheLeastRecentlyUsedAndNothingLeaks) {
    const HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HPEN stock = SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    // Counted once the DC exists, so that the later difference is pens alone.
    const std::size_t before = GdiObjectCount();
    {
        ObjectCache<LOGPEN, HPEN> cache(&makePen);
        for (BYTE k = 0; k < 10; ++k) cache.select(dc, pen(RGB(k, 0, 0)));
        EXPECT_EQ(cache.created(), 10u);
        const HPEN first = cache.select(dc, pen(RGB(0, 0, 0)));  // used again: to the front, nothing made
        EXPECT_EQ(cache.created(), 10u);
        cache.select(dc, pen(RGB(99, 0, 0)));  // the eleventh: pen 1, the least recently used, goes
        EXPECT_EQ(cache.size(), 10u);
        EXPECT_EQ(GdiObjectCount(), before + 10);
        EXPECT_EQ(cache.select(dc, pen(RGB(0, 0, 0))), first) << "pen 0 was kept";
        cache.select(dc, pen(RGB(1, 0, 0)));
        EXPECT_EQ(cache.created(), 12u) << "pen 1 had to be made again";
        // GDI does not delete a pen still selected into a DC, so the stock pen goes in before the
        // cache's destructor runs at the brace.
        SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    }
    EXPECT_EQ(GdiObjectCount(), before) << "every cached pen is deleted with its cache";
    SelectObject(dc, stock);
    DeleteDC(dc);
}

TEST(VectorDynamicPalette, ColoursTakeEntriesAsTheyComeUntilFullOrFrozen) {
    DynamicPalette dynamic;
    const HPALETTE palette = dynamic.palette();
    ASSERT_TRUE(palette);
    EXPECT_EQ(dynamic.map(RGB(10, 20, 30)), 0x02000000u | RGB(10, 20, 30)) << "drawn palette-relative";
    dynamic.map(RGB(10, 20, 30));
    EXPECT_EQ(dynamic.count(), 2u) << "black first, then the colour once";
    PALETTEENTRY entry{};
    GetPaletteEntries(palette, 1, 1, &entry);
    EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), RGB(10, 20, 30));
    // Green steps at k = 256, giving RGB(0, 1, 7) and not RGB(0, 0, 7) again, so all 300 colours
    // differ.
    for (int k = 0; k < 300; ++k) dynamic.map(RGB(k % 256, k / 256, 7));
    EXPECT_EQ(dynamic.count(), DynamicPalette::kMostColours) << "the 255th colour is no longer entered";
    GetPaletteEntries(palette, 255, 1, &entry);
    EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), RGB(255, 255, 255)) << "white stands at the end";
    DynamicPalette frozen;
    frozen.palette();
    frozen.freeze();
    frozen.map(RGB(1, 2, 3));
    // Not even black, which counted above, is entered here.
    EXPECT_EQ(frozen.count(), 0u);
}

}  // namespace
}  // namespace vistrel::vec
