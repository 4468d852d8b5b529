// GDI on the off-screen display: pixels, clipping, mapping and text placed by the width table.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"

namespace vistrel {
namespace {

// A memory context on a white bitmap of the given size.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HBITMAP old;
    Canvas(int width, int height) {
        // A new memory context holds a monochrome bitmap of one pixel until another is selected,
        // so nothing can be drawn on it yet.
        dc = CreateCompatibleDC(HDC{});
        // The bitmap is made from a display context: one made compatible with the new memory
        // context would be monochrome like the bitmap it holds.
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Canvas() {
        // The bitmap has to leave the context before it is deleted, because deleting a selected
        // object is refused.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST(Gdi, FillsClipAndInvertsExactPixels) {
    Canvas c(40, 30);
    ASSERT_TRUE(c.dc);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive, so the fill covers x 5 to 14 and y 5 to 9.
    const RECT r{5, 5, 15, 10};
    FillRect(c.dc, &r, red);
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 14, 9), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 15, 9), RGB(255, 255, 255)) << "right edge is outside";

    // A clip rectangle keeps drawing out of everything else.
    SaveDC(c.dc);
    // The clip leaves columns 20 to 29 open, so of the 40 columns that the wide rectangle asks
    // for, only those ten turn red.
    IntersectClipRect(c.dc, 20, 0, 30, 30);
    const RECT wide{0, 20, 40, 25};
    FillRect(c.dc, &wide, red);
    // A level of -1 undoes the latest SaveDC and lifts the clip. GetPixel answers CLR_INVALID
    // outside a clip, so the checks at columns 19 and 30 need it gone first.
    RestoreDC(c.dc, -1);
    EXPECT_EQ(GetPixel(c.dc, 19, 22), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 20, 22), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 30, 22), RGB(255, 255, 255));

    // Inverting twice, with overlapping rectangles and a focus rectangle, restores every pixel.
    std::vector<COLORREF> before;
    // Pixels are stored row by row, which puts (x, y) at y * 40 + x. The comparison below walks in
    // the same order.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) before.push_back(GetPixel(c.dc, x, y));
    const RECT a{2, 2, 20, 12}, b{10, 8, 35, 28};
    // Each of the four calls inverts the pixels it touches, so a second pass cancels the first, in
    // any order and with any overlap. Pixel (6, 6) lies in both a and the 7 x 7 corner, and is
    // inverted twice in each pass.
    for (int pass = 0; pass < 2; ++pass) {
        InvertRect(c.dc, &a);
        InvertRect(c.dc, &b);
        DrawFocusRect(c.dc, &b);
        PatBlt(c.dc, 0, 0, 7, 7, DSTINVERT);
    }
    EXPECT_EQ(GetPixel(c.dc, 6, 6), before[6 * 40 + 6]);
    std::size_t i = 0;
    // ASSERT_EQ stops at the first wrong pixel, where an EXPECT_EQ could report up to 1200 of
    // them.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(GetPixel(c.dc, x, y), before[i++]) << x << "," << y;
    DeleteObject(red);
}

TEST(Gdi, MapsTwipsAndAnisotropicExtentsOfEitherSign) {
    Canvas c(200, 200);
    struct Case {
        int mode;
        POINT windowExt, viewportExt, viewportOrg, logical, device;
    };
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin, with
    // the window origin at 0. Third row: 40 * 50 / 100 = 20 and 40 * -50 / 100 + 100 = 80. Fourth
    // row: 5 * 100 / -10 + 100 = 50 and 3 * 100 / 10 = 30. A twip is 1/1440 inch with y upwards,
    // so (1440, -720) at 96 pixels to the inch is (96, 48).
    const Case cases[] = {
        {MM_TEXT, {1, 1}, {1, 1}, {0, 0}, {10, 20}, {10, 20}},
        {MM_TWIPS, {1, 1}, {1, 1}, {0, 0}, {1440, -720}, {96, 48}},
        {MM_ANISOTROPIC, {100, 100}, {50, -50}, {0, 100}, {40, 40}, {20, 80}},
        {MM_ANISOTROPIC, {-10, 10}, {100, 100}, {100, 0}, {5, 3}, {50, 30}},
    };
    for (const Case& k : cases) {
        // The mode comes first, because extents only take effect in the modes that scale freely.
        // For MM_TEXT and MM_TWIPS the extents of 1 in the table therefore change nothing. One
        // context serves all cases, so each case sets every value anew.
        SetMapMode(c.dc, k.mode);
        SetWindowExt(c.dc, k.windowExt.x, k.windowExt.y);
        SetViewportExt(c.dc, k.viewportExt.x, k.viewportExt.y);
        SetViewportOrg(c.dc, k.viewportOrg.x, k.viewportOrg.y);
        POINT p = k.logical;
        LPtoDP(c.dc, &p, 1);
        EXPECT_EQ(p, k.device) << k.mode;
        // The point just converted is turned back in place. The numbers in the table divide
        // without remainder, so the way back must be exact.
        DPtoLP(c.dc, &p, 1);
        EXPECT_EQ(p, k.logical) << k.mode;
    }
}

TEST(Gdi, TextAdvancesByTheWidthTableAndOldFacesFallBack) {
    Canvas c(300, 60);
    for (const char* face : {"Helv", "MS Sans Serif", "Tms Rmn", "No Such Face"}) {
        const HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_ROMAN, face);
        const HFONT old = SelectObject(c.dc, font);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(c.dc, &tm)) << face;
        // A negative height in CreateFont asks for a character height of 16 without internal
        // leading. tmHeight includes the leading, so it is at least 16.
        EXPECT_GT(tm.tmHeight, 15) << face;
        int widths[256];
        ASSERT_TRUE(GetCharWidth(c.dc, 0, 255, widths));
        EXPECT_GT(widths[int('W')], widths[int('i')]) << face;
        SIZE s;
        GetTextExtentPoint(c.dc, "AVAV", 4, &s);
        // A kerned "AV" would be narrower than its two advances, so equality shows that the extent
        // is the plain sum of the table.
        EXPECT_EQ(s.cx, 2 * widths[int('A')] + 2 * widths[int('V')]) << "no kerning for " << face;
        SelectObject(c.dc, old);
        DeleteObject(font);
    }
    // A glyph drawn after "iii" starts exactly three advances in: nothing is drawn left of it.
    const HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // The font that was selected before is not kept. The stock font takes its place at the end, so
    // that this one can be deleted.
    SelectObject(c.dc, font);
    int w[256];
    GetCharWidth(c.dc, 0, 255, w);
    SetBkMode(c.dc, TRANSPARENT);
    // The text is three spaces and an M, so the cell of the M begins at 10 plus three space
    // widths.
    TextOut(c.dc, 10, 10, "   M", 4);
    bool inked = false;
    for (int y = 10; y < 40; ++y) {
        // Each column before that cell must still be white, in the rows from 10 to 39.
        for (int x = 0; x < 10 + 3 * w[int(' ')]; ++x) EXPECT_EQ(GetPixel(c.dc, x, y), RGB(255, 255, 255));
        // One pixel of ink anywhere in the cell of the M is enough. Without this check a TextOut
        // that draws nothing would pass.
        for (int x = 10 + 3 * w[int(' ')]; x < 10 + 3 * w[int(' ')] + w[int('M')]; ++x)
            inked |= GetPixel(c.dc, x, y) != RGB(255, 255, 255);
    }
    EXPECT_TRUE(inked);
    SelectObject(c.dc, HFONT(GetStockObject(SYSTEM_FONT)));
    DeleteObject(font);
}

// Faces named for a script ("Arial Cyr") and the old screen faces are drawn in the face they stand for, whatever
// family their font asks for: the same widths, character by character.
TEST(Gdi, FacesNamedForAScriptOrAnOldNameTakeTheirBaseFace) {
    struct Case {
        const char* face;
        const char* base;
        BYTE family;  // another family than the base face's, which a face not found would fall back to
    };
    const Case cases[] = {
        {"Arial Cyr", "Arial", FF_ROMAN},
        {"Arial CE", "Arial", FF_ROMAN},
        {"Arial TUR", "Arial", FF_MODERN},
        {"Times New Roman Greek", "Times New Roman", FF_SWISS},
        {"Times New Roman Baltic", "Times New Roman", FF_MODERN},
        {"Courier New Baltic", "Courier New", FF_ROMAN},
        {"Courier New CYR", "Courier New", FF_SWISS},
        {"Helv", "Arial", FF_ROMAN},
        {"MS Sans Serif", "Arial", FF_ROMAN},
        {"MS Serif", "Times New Roman", FF_SWISS},
        {"Tms Rmn", "Times New Roman", FF_SWISS},
    };
    // The canvas only lends its context for measuring, so its size does not matter.
    Canvas c(10, 10);
    // Returns the 256 advances of a face at 40 pixels, a size at which different faces rarely
    // round to the same widths. The old font goes back before the new one is deleted, so each call
    // leaves the context as it found it.
    const auto widths = [&](const char* face, BYTE family) {
        const HFONT font = CreateFont(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, family, face);
        const HFONT old = SelectObject(c.dc, font);
        std::vector<int> w(256);
        GetCharWidth(c.dc, 0, 255, w.data());
        SelectObject(c.dc, old);
        DeleteObject(font);
        return w;
    };
    // The base face is asked for with family 0, no preference, while the other name carries a
    // misleading family. Equal tables show that the name decided.
    for (const Case& k : cases) EXPECT_EQ(widths(k.face, k.family), widths(k.base, 0)) << k.face;
}

TEST(Gdi, StaleAndWrongKindHandlesAreRefused) {
    const HBRUSH brush = CreateSolidBrush(0);
    // Converting a general handle to a typed one checks the kind of object behind it, and a brush
    // taken as a pen gives a null handle.
    EXPECT_FALSE(HPEN(HGDIOBJ(brush)));
    EXPECT_TRUE(DeleteObject(brush));
    // The handle went stale with the first deletion, so the second reports failure.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(FillRect(HDC{999}, nullptr, brush), 0);
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects stay";
}

TEST(Gdi, MemoryContextsGiveBackTheirFirstBitmapAndLeakNothing) {
    // The count is taken before anything is made, so the comparison at the end covers both
    // contexts and the bitmap.
    const std::size_t before = GdiObjectCount();
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    const HBITMAP first = SelectObject(memory, bitmap);
    EXPECT_TRUE(first) << "a new memory context holds a bitmap of its own";
    EXPECT_FALSE(DeleteObject(bitmap)) << "selected objects are not deleted";
    // SelectObject returns what it replaces. Putting the first bitmap back hands over the test's
    // own, which can then be deleted.
    EXPECT_EQ(SelectObject(memory, first), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(memory);
    DeleteDC(screen);
    EXPECT_EQ(GdiObjectCount(), before);
}

}  // namespace
}  // namespace vistrel
