// Shapes on a 24-bit memory bitmap: arcs and their kin under mappings of either sign, fill modes and the
// regions that match them, pen styles and widths, hatches over either background mode, inverting outlines.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vistrel {
namespace {

// Draws shapes through GDI calls on small in-memory bitmaps and checks the resulting pixels one by
// one. A Canvas owns the device context and bitmap; shapes are drawn through its dc and read back
// with at(), count() and pixels(), which take device coordinates whatever mapping the drawing
// used. The expected result comes from a geometric fact, from a second way of painting the same
// area, or, for long lines, from steppedLine(). Brushes and pens that a test makes are swapped out
// of every context holding them before they are deleted.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HBITMAP old;
    int width, height;
    // A new memory context holds a one-bit bitmap in GDI, and a bitmap made compatible with it
    // would be monochrome too. The display context is opened just long enough to give the bitmap
    // its colour format.
    Canvas(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(HDC{});
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        // New bitmap contents are undefined, and the tests take white to mean untouched.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    // The order matters: the bitmap is swapped out first, because GDI does not delete a bitmap
    // that is still selected.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Device pixels, whatever the mapping.
    COLORREF at(int x, int y) const {
        // Saving and restoring the state lets a test read pixels in the middle of drawing without
        // losing its mapping, pens or brushes. The clip is not reset here, and GetPixel gives
        // CLR_INVALID outside it, so a test drops its clip before reading.
        SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        SetViewportOrg(dc, 0, 0);
        SetWindowOrg(dc, 0, 0);
        const COLORREF c = GetPixel(dc, x, y);
        RestoreDC(dc, -1);
        return c;
    }
    // Row by row from the top, so pixel (x, y) stands at index y * width + x. Tests that index the
    // result or build an expected one rely on this order.
    std::vector<COLORREF> pixels() const {
        std::vector<COLORREF> all;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) all.push_back(at(x, y));
        return all;
    }
    // The test gets device coordinates and the colour; each true adds one.
    int count(const std::function<bool(int, int, COLORREF)>& test) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += test(x, y, at(x, y));
        return n;
    }
};

// A 100 x 100 logical square on the 100 x 100 bitmap with the y axis down, or up (logical y 0 at the bottom).
void mapSquare(HDC dc, bool yUp) {
    // The mode comes first, since GDI ignores extents set under a fixed mode such as MM_TEXT. With
    // y up, device y = 100 - logical y: logical 90 lands on row 10.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 100, 100);
    SetViewportExt(dc, 100, yUp ? -100 : 100);
    SetViewportOrg(dc, 0, yUp ? 100 : 0);
}

// Logical y of what is seen at device row y.
int seen(bool yUp, int y) {
    // Undoes mapSquare: with y up, device row 10 needs logical 90, which maps back to 100 - 90 =
    // 10.
    return yUp ? 100 - y : y;
}

TEST(Shapes, ArcRunsCounterClockwiseAsSeenUnderEitherMapping) {
    for (const bool yUp : {false, true}) {
        Canvas c(100, 100);
        mapSquare(c.dc, yUp);
        // From 3 o'clock to 12 o'clock as seen: only the upper-right quarter.
        Arc(c.dc, 10, seen(yUp, 10), 90, seen(yUp, 90), 90, seen(yUp, 50), 50, seen(yUp, 10));
        // A quarter circle of radius 40 inks roughly 2 * 28 = 56 pixels, so more than 40 rules out
        // a blank or broken arc. The bounds of the next count leave a pixel of slack around the
        // centre at 50.
        const int inked = c.count([](int, int, COLORREF p) { return p != kWhite; });
        const int outside = c.count([](int x, int y, COLORREF p) { return p != kWhite && (x < 49 || y > 51); });
        EXPECT_GT(inked, 40) << "y up " << yUp;
        EXPECT_EQ(outside, 0) << "y up " << yUp;
        // The box excludes its right and bottom edges, so the centre is 49.5 and the radius 39.5.
        // At 45 degrees the arc is 27.9 away on both axes, near (77.4, 21.6).
        EXPECT_NE(c.at(77, 22), kWhite) << "the arc passes 45 degrees, y up " << yUp;

        // Equal radials draw the whole ellipse.
        Canvas whole(100, 100);
        mapSquare(whole.dc, yUp);
        Arc(whole.dc, 10, seen(yUp, 10), 90, seen(yUp, 90), 90, seen(yUp, 50), 90, seen(yUp, 50));
        // The far extremes are at 89, not 90, for the same reason: right and bottom edges are left
        // out.
        for (const POINT p : {POINT{10, 50}, POINT{89, 50}, POINT{50, 10}, POINT{50, 89}})
            EXPECT_NE(whole.at(p.x, p.y), kWhite) << p.x << "," << p.y << " y up " << yUp;
    }
}

TEST(Shapes, PieChordAndRoundRectFillTheirAreas) {
    for (const bool yUp : {false, true}) {
        Canvas c(100, 100);
        mapSquare(c.dc, yUp);
        const HBRUSH red = CreateSolidBrush(kRed);
        SelectObject(c.dc, red);
        // Without a pen the only ink is the brush's, so a red pixel proves the fill and no outline
        // can hide a gap.
        SelectObject(c.dc, HPEN(GetStockObject(NULL_PEN)));
        Pie(c.dc, 10, seen(yUp, 10), 90, seen(yUp, 90), 90, seen(yUp, 50), 50, seen(yUp, 10));
        // Relative to the centre (50, 50), this point is 12 right and 20 up, well within the
        // quarter. The pie includes it, while the chord further down must not.
        EXPECT_EQ(c.at(62, 30), kRed) << "inside the pie, y up " << yUp;
        EXPECT_EQ(c.at(80, 30), kRed);
        EXPECT_EQ(c.at(40, 60), kWhite) << "the other three quarters";
        // 35 away on both axes is a distance of 49.5, beyond the radius of 40.
        EXPECT_EQ(c.at(85, 15), kWhite) << "outside the ellipse";

        Canvas chord(100, 100);
        mapSquare(chord.dc, yUp);
        SelectObject(chord.dc, red);
        SelectObject(chord.dc, HPEN(GetStockObject(NULL_PEN)));
        Chord(chord.dc, 10, seen(yUp, 10), 90, seen(yUp, 90), 90, seen(yUp, 50), 50, seen(yUp, 10));
        // The chord runs from (90, 50) to (50, 10), where x - y = 40. At (80, 30) the difference
        // is 50, on the arc's side; at (62, 30) it is 32, on the centre's side.
        EXPECT_EQ(chord.at(80, 30), kRed) << "between the arc and its chord";
        EXPECT_EQ(chord.at(62, 30), kWhite) << "between the chord and the centre";
        // Both contexts hold the same red brush, so both must let go of it before it is deleted.
        SelectObject(chord.dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
        SelectObject(c.dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
        DeleteObject(red);
    }
    Canvas r(100, 100);
    SelectObject(r.dc, HBRUSH(GetStockObject(BLACK_BRUSH)));
    RoundRect(r.dc, 10, 10, 90, 90, 40, 40);
    // The corner ellipse of 40 by 40 has radius 20 and its centre at (30, 30). This point is about
    // 27 from there, so it stays blank, while the straight sides run from 30 to 70.
    EXPECT_EQ(r.at(11, 11), kWhite) << "a round corner";
    EXPECT_EQ(r.at(88, 88), kWhite);
    EXPECT_EQ(r.at(10, 50), kBlack) << "a straight side";
    EXPECT_EQ(r.at(50, 89), kBlack);
    EXPECT_EQ(r.at(50, 90), kWhite) << "right and bottom are outside";
    EXPECT_EQ(r.at(50, 50), kBlack);
}

TEST(Shapes, FillModesDecideTheHoleAndRegionsOfTheSameOutlinesMatch) {
    // A square with a square inside it, both wound the same way, and a triangle with slanted edges.
    const POINT squares[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}};
    const int counts[] = {4, 4};
    const POINT triangle[] = {{5, 95}, {50, 3}, {97, 80}};
    const int triangleCount[] = {3};
    // The points of all outlines lie back to back, and counts gives how many belong to each.
    // holeInked is read for the two-outline cases only.
    struct Case {
        const POINT* points;
        const int* counts;
        int polygons;
        int mode;
        bool holeInked;
    };
    // A point in the inner square lies inside two outlines wound alike. ALTERNATE sees an even
    // number of crossings and leaves it blank; WINDING sees a winding number of 2, not zero, and
    // fills it.
    const Case cases[] = {{squares, counts, 2, ALTERNATE, false},
                          {squares, counts, 2, WINDING, true},
                          {triangle, triangleCount, 1, ALTERNATE, true}};
    for (const Case& k : cases) {
        Canvas drawn(100, 100), filled(100, 100);
        SelectObject(drawn.dc, HBRUSH(GetStockObject(BLACK_BRUSH)));
        // A region has no outline, so a pen here would add edge pixels that the filled and clipped
        // canvases lack.
        SelectObject(drawn.dc, HPEN(GetStockObject(NULL_PEN)));
        SetPolyFillMode(drawn.dc, k.mode);
        PolyPolygon(drawn.dc, k.points, k.counts, k.polygons);
        // (20, 20) lies between the two squares, filled in both modes. For the triangle it must
        // stay white: at row 20 the left edge is near x = 41.
        EXPECT_EQ(drawn.at(20, 20) == kBlack, k.polygons == 2) << "mode " << k.mode;
        if (k.polygons == 2) {
            EXPECT_EQ(drawn.at(50, 50) == kBlack, k.holeInked) << "mode " << k.mode;
        }

        const HRGN region = CreatePolyPolygonRgn(k.points, k.counts, k.polygons, k.mode);
        FillRgn(filled.dc, region, HBRUSH(GetStockObject(BLACK_BRUSH)));
        // Whole canvases are compared, so the slanted edges of the triangle must round the same
        // way in both paths.
        EXPECT_EQ(drawn.pixels(), filled.pixels()) << "mode " << k.mode << ", " << k.polygons << " outlines";

        // The same region as a clip: a black page through it is the drawn shape.
        Canvas clipped(100, 100);
        SelectClipRgn(clipped.dc, region);
        PatBlt(clipped.dc, 0, 0, 100, 100, BLACKNESS);
        // Dropped before pixels() runs, as the blank area outside the clip could not be read
        // through it.
        SelectClipRgn(clipped.dc, HRGN{});
        EXPECT_EQ(drawn.pixels(), clipped.pixels()) << "clipped, mode " << k.mode;
        DeleteObject(region);
    }
}

TEST(Shapes, PenStylesDashOnlyThinLinesAndWidthsScaleWithTheMapping) {
    struct Case {
        UINT style;
        int width;      // logical, at two device pixels to the unit
        bool gaps;      // along a thin line
        int thickness;  // device rows inked across the line
    };
    // Width 0 means one device pixel under any mapping, while width 3 becomes 3 * 2 = 6. The wide
    // dashed pen is expected without gaps, because these styles dash only thin lines.
    const Case cases[] = {
        {PS_SOLID, 0, false, 1},       {PS_DASH, 0, true, 1},       {PS_DOT, 0, true, 1},
        {PS_DASHDOT, 0, true, 1},      {PS_DASHDOTDOT, 0, true, 1}, {PS_NULL, 0, false, 0},
        {PS_INSIDEFRAME, 0, false, 1}, {PS_SOLID, 3, false, 6},     {PS_DASH, 3, false, 6},
        {PS_INSIDEFRAME, 3, false, 6},
    };
    for (const Case& k : cases) {
        Canvas c(120, 40);
        SetMapMode(c.dc, MM_ANISOTROPIC);
        SetWindowExt(c.dc, 1, 1);
        SetViewportExt(c.dc, 2, 2);
        const HPEN pen = CreatePen(k.style, k.width, kBlack);
        const HPEN old = SelectObject(c.dc, pen);
        // In device pixels the line goes from (10, 20) to (110, 20).
        MoveTo(c.dc, 5, 10);
        LineTo(c.dc, 55, 10);
        SelectObject(c.dc, old);
        DeleteObject(pen);
        int along = 0;
        // Counts inked columns among the 70 from 20 to 89, clear of both line ends. A column
        // counts once if any of three rows is black, so a line rounded one row off still passes.
        for (int x = 20; x < 90; ++x) along += c.at(x, 20) == kBlack || c.at(x, 21) == kBlack || c.at(x, 19) == kBlack;
        // For dashed pens column 60 has to fall on a dash, 50 pixels from the line's start. Moving
        // the start or changing the dash pattern can break this check without any change in
        // thickness.
        const int across = c.count([](int x, int, COLORREF p) { return x == 60 && p == kBlack; });
        EXPECT_EQ(across, k.thickness) << "style " << k.style << " width " << k.width;
        // The null pen inks nothing, so along would be 0 and look like gaps.
        if (k.thickness > 0) {
            EXPECT_EQ(along < 70, k.gaps) << "style " << k.style << " width " << k.width;
        }
    }
    // An inside-frame pen keeps within the shape's box.
    Canvas frame(60, 60);
    // A pen centred on the outline would reach 5 pixels outside the box on each side.
    const HPEN wide = CreatePen(PS_INSIDEFRAME, 10, kBlack);
    SelectObject(frame.dc, wide);
    Ellipse(frame.dc, 10, 10, 50, 50);
    SelectObject(frame.dc, HPEN(GetStockObject(BLACK_PEN)));
    DeleteObject(wide);
    EXPECT_EQ(
        frame.count([](int x, int y, COLORREF p) { return p != kWhite && (x < 10 || y < 10 || x >= 50 || y >= 50); }),
        0);
    // On the middle row the pen covers about x = 10 to 19, all of it inward from the box edge.
    EXPECT_EQ(frame.at(14, 30), kBlack) << "the pen's inner part";
}

TEST(Shapes, HatchGapsTakeTheBackgroundOnlyInOpaqueMode) {
    constexpr COLORREF kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
    // Indexed by hatch style. In an 8 by 8 tile a horizontal and a vertical line share one pixel,
    // giving 8 + 8 - 1 = 15; two diagonals of an even-sized tile share none, giving 16.
    const int linesPerTile[] = {8, 8, 8, 8, 15, 16};
    for (int style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
        for (const int mode : {OPAQUE, TRANSPARENT}) {
            Canvas c(16, 16);
            const HBRUSH green = CreateSolidBrush(kGreen);
            const RECT all{0, 0, 16, 16};
            // Green stands for what was there before, so a gap that was left alone differs from
            // one painted in the blue background colour.
            FillRect(c.dc, &all, green);
            DeleteObject(green);
            SetBkMode(c.dc, mode);
            SetBkColor(c.dc, kBlue);
            const HBRUSH hatch = CreateHatchBrush(style, kRed);
            FillRect(c.dc, &all, hatch);
            DeleteObject(hatch);
            const COLORREF gap = mode == OPAQUE ? kBlue : kGreen;
            const int lines = c.count([](int x, int y, COLORREF p) { return x < 8 && y < 8 && p == kRed; });
            const int gaps = c.count([&](int x, int y, COLORREF p) { return x < 8 && y < 8 && p == gap; });
            EXPECT_EQ(lines, linesPerTile[style]) << "hatch " << style;
            // Lines and gaps add up to all 64 pixels of the tile, so no third colour can appear.
            EXPECT_EQ(gaps, 64 - linesPerTile[style]) << "hatch " << style << " mode " << mode;
        }
    }
}

TEST(Shapes, FloodFillsStopAtTheirBorderOrAtAnotherColourAndAtTheClip) {
    Canvas c(60, 40);
    // The ellipse is left hollow, with a black outline from the default pen as the border for the
    // fill.
    SelectObject(c.dc, HBRUSH(GetStockObject(NULL_BRUSH)));
    Ellipse(c.dc, 5, 5, 35, 35);
    const HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    EXPECT_TRUE(FloodFill(c.dc, 20, 20, kBlack));
    EXPECT_EQ(c.at(20, 20), kRed);
    EXPECT_EQ(c.at(9, 20), kRed) << "up to the outline";
    EXPECT_EQ(c.at(5, 20), kBlack);
    EXPECT_EQ(c.at(2, 2), kWhite) << "outside the outline";
    // The white around it, as far as the clip lets it.
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc, blue);
    // The right edge is exclusive: column 49 can be filled, column 50 cannot.
    IntersectClipRect(c.dc, 0, 0, 50, 40);
    EXPECT_TRUE(ExtFloodFill(c.dc, 2, 2, kWhite, FLOODFILLSURFACE));
    // The clip goes before the reads, one of which is at x = 55.
    SelectClipRgn(c.dc, HRGN{});
    EXPECT_EQ(c.at(45, 30), RGB(0, 0, 255));
    EXPECT_EQ(c.at(55, 30), kWhite) << "beyond the clip";
    EXPECT_EQ(c.at(20, 20), kRed) << "inside the outline";
    // A surface fill spreads from a start pixel of the given colour. This one is white, not red,
    // so the call reports failure.
    EXPECT_FALSE(ExtFloodFill(c.dc, 55, 30, kRed, FLOODFILLSURFACE)) << "the start is not of the colour";
    SelectObject(c.dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(Shapes, AnInvertingOutlineDrawnTwiceRestoresEveryPixel) {
    Canvas c(40, 40);
    SelectObject(c.dc, HBRUSH(GetStockObject(GRAY_BRUSH)));
    Ellipse(c.dc, 2, 2, 30, 34);
    // Taken before the mode changes, so it holds the gray ellipse and white page that must come
    // back.
    const std::vector<COLORREF> before = c.pixels();
    SetROP2(c.dc, R2_NOT);
    const POINT outline[] = {{5, 5}, {35, 5}, {35, 30}, {5, 30}, {5, 5}};
    Polyline(c.dc, outline, 5);
    // Each segment leaves out its end point, so a corner shared by two segments is inverted once.
    // Inverted twice it would look untouched, which the restore check below could not tell, as any
    // even number of inversions cancels.
    for (const POINT p : outline) EXPECT_NE(c.at(p.x, p.y), before[p.y * 40 + p.x]) << "corner " << p.x << "," << p.y;
    Polyline(c.dc, outline, 5);
    EXPECT_EQ(c.pixels(), before);
    // Slanted lines and arcs too.
    const POINT slant[] = {{1, 1}, {38, 20}, {3, 37}, {1, 1}};
    SelectObject(c.dc, HBRUSH(GetStockObject(NULL_BRUSH)));
    // Two passes invert each touched pixel an even number of times, even where the lines and the
    // arc cross.
    for (int pass = 0; pass < 2; ++pass) {
        Polyline(c.dc, slant, 4);
        Arc(c.dc, 4, 4, 36, 36, 36, 20, 20, 4);
    }
    EXPECT_EQ(c.pixels(), before);
}

// The pixels a plain stepping of the whole line from a to b (b left out) gives, kept to the canvas.
std::vector<POINT> steppedLine(POINT a, POINT b, int width, int height) {
    std::vector<POINT> pixels;
    // The 0LL widens the subtraction to 64 bits before it can overflow. dy is kept negative, so
    // err holds the balance of both axes in one number.
    const long long dx = std::llabs(0LL + b.x - a.x), dy = -std::llabs(0LL + b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long long err = dx + dy;
    for (POINT p = a; p.x != b.x || p.y != b.y;) {
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height) pixels.push_back(p);
        // Both tests use the same e2, so one round can step both axes. From (0, 0) to (4, 2) this
        // gives (0, 0), (1, 1), (2, 1), (3, 2). It visits every pixel, on or off the canvas, so it
        // suits lines of thousands of pixels, not billions.
        const long long e2 = 2 * err;
        if (e2 >= dy) err += dy, p.x += sx;
        if (e2 <= dx) err += dx, p.y += sy;
    }
    return pixels;
}

TEST(Shapes, AnInvertingLineOrFillFarBeyondTheDeviceMixesOnlyWhatItCrosses) {
    Canvas c(40, 40);
    SetROP2(c.dc, R2_NOT);
    // Lines of every direction that enter and leave the canvas, mixing the pixels the whole line steps over.
    const std::pair<POINT, POINT> lines[] = {
        {{-5000, 3}, {5000, 30}},   {{5000, 30}, {-5000, 3}},  {{7, -6000}, {33, 6000}}, {{33, 6000}, {7, -6000}},
        {{-900, -900}, {900, 900}}, {{-3, 45}, {45, -4}},      {{20, -10}, {21, 4000}},  {{-4000, 17}, {39, 18}},
        {{0, 0}, {39, 39}},         {{-100, 200}, {-50, -300}}};
    for (const auto& [a, b] : lines) {
        // Inverting white gives black, so each line starts from a fresh white page.
        PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
        MoveTo(c.dc, a.x, a.y);
        LineTo(c.dc, b.x, b.y);
        std::vector<COLORREF> want(40 * 40, kWhite);
        for (const POINT p : steppedLine(a, b, 40, 40)) want[p.y * 40 + p.x] = kBlack;
        EXPECT_EQ(c.pixels(), want) << a.x << "," << a.y << " to " << b.x << "," << b.y;
    }
    // A line two billion pixels long mixes one pixel a column, on the line, and ends at once.
    PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
    // The x distance of 2,000,000,000 still fits in 32 bits, but twice that does not. At x = 0 the
    // line is halfway, at y = -500,000,000 + 500,000,015 = 15.
    MoveTo(c.dc, -1'000'000'000, -500'000'000);
    LineTo(c.dc, 1'000'000'000, 500'000'030);
    for (int x = 0; x < 40; ++x) {
        const int y = 15 + x / 2;  // the line through (0, 15) with a slope of a half, to within its rounding
        // x is the longer axis, so each column gets exactly one pixel.
        EXPECT_EQ(c.count([x](int px, int, COLORREF p) { return px == x && p == kBlack; }), 1) << "column " << x;
        EXPECT_TRUE(c.at(x, y) == kBlack || c.at(x, y - 1) == kBlack || c.at(x, y + 1) == kBlack) << "column " << x;
    }
    // A filled triangle whose corners lie a billion pixels out covers the canvas: every pixel is mixed once.
    PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
    SelectObject(c.dc, HBRUSH(GetStockObject(BLACK_BRUSH)));
    SelectObject(c.dc, HPEN(GetStockObject(NULL_PEN)));
    const POINT huge[] = {{-1'000'000'000, -1'000'000'000}, {1'000'000'000, -1'000'000'000}, {0, 1'000'000'000}};
    Polygon(c.dc, huge, 3);
    // A pixel mixed twice would be white again, so 1600 black ones mean each was mixed once. The
    // null pen keeps the edges out of it.
    EXPECT_EQ(c.count([](int, int, COLORREF p) { return p == kBlack; }), 40 * 40);
    SelectObject(c.dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SelectObject(c.dc, HPEN(GetStockObject(BLACK_PEN)));
}

}  // namespace
}  // namespace vistrel
