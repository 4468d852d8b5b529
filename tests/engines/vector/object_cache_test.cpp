// The caches of created pens, brushes and fonts: the ten used most recently are kept, the front one selected.
#include <gtest/gtest.h>

#include "engines/vector/playback.h"

namespace vistrel::vec {
namespace {

HPEN makePen(const LOGPEN& p) {
    return CreatePenIndirect(&p);
}

LOGPEN pen(COLORREF c) {
    return LOGPEN{PS_SOLID, POINT{1, 1}, c};
}

TEST(VectorObjectCache, AnEleventhPenEvictsTheLeastRecentlyUsedAndNothingLeaks) {
    const HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HPEN stock = SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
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
        SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    }
    EXPECT_EQ(GdiObjectCount(), before) << "every cached pen is deleted with its cache";
    SelectObject(dc, stock);
    DeleteDC(dc);
}

}  // namespace
}  // namespace vistrel::vec
