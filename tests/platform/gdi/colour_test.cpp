// Colours and pictures on a 24-bit memory bitmap: palette colours in every role, device-independent bitmaps in
// and out, the ternary raster operations, and text turned by its escapement.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_device.h"
#include "platform/kernel/memory.h"

namespace vistrel {
namespace {

// The colour a fresh Canvas is filled with; the tests read it as "nothing was drawn here".
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory context with its own bitmap, kept selected so that drawing lands in it and GetPixel can
// read it back. A test that selects its own pen, brush or palette puts another back before
// deleting it, because a selected object must not be deleted.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HBITMAP old;
    int width, height;
    Canvas(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(HDC{});
        // The bitmap is made to match the display. A new memory context holds only a monochrome
        // bitmap, and one made to match that would have no colours.
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        // A new bitmap's contents are undefined, so it is whitened before use.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Canvas() {
        // The bitmap has to leave the context before it can be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Row by row from the top, so that two canvases of the same size can be compared as whole
    // vectors.
    std::vector<COLORREF> pixels() const {
        std::vector<COLORREF> all;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) all.push_back(GetPixel(dc, x, y));
        return all;
    }
    // Visits every pixel, adding 1 for each true answer. The rotated text test also uses it just
    // to walk over the picture, gathering the extent of the ink in its callback.
    int count(const std::function<bool(int, int, COLORREF)>& test) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += test(x, y, GetPixel(dc, x, y));
        return n;
    }
};

// A palette of the given colours.
HPALETTE makePalette(std::initializer_list<COLORREF> colours, BYTE flags = 0) {
    // The entries follow the header directly, so both are laid out in one run of bytes large
    // enough for all the colours.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(colours.size());
    int i = 0;
    // The same flags go to every entry; PC_RESERVED is what lets AnimatePalette change them later.
    for (COLORREF c : colours) lp->palPalEntry[i++] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), flags};
    return CreatePalette(lp);
}

// Entry 3 of the first test's palette. Its three components differ, so a mix-up of the channels
// would be noticed.
constexpr COLORREF kEntry = RGB(10, 120, 200);

// Draws with PALETTEINDEX(3) as the pen, the brush, the text and the opaque background; answers the pixels.
void paintWithIndex(HDC dc) {
    const HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(3));
    const HBRUSH brush = CreateSolidBrush(PALETTEINDEX(3));
    const HPEN oldPen = SelectObject(dc, pen);
    const HBRUSH oldBrush = SelectObject(dc, brush);
    MoveTo(dc, 0, 2);
    LineTo(dc, 40, 2);
    Rectangle(dc, 0, 10, 20, 20);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, PALETTEINDEX(3));
    SetTextColor(dc, PALETTEINDEX(1));
    // A space has no strokes, so this paints only the opaque background, which is colour 3. The
    // text colour is checked separately with a large letter.
    TextOut(dc, 0, 30, " ", 1);
    SetPixel(dc, 39, 39, PALETTEINDEX(3));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Palettes, IndexColoursPaintTheirEntryAsPenBrushTextAndBackground) {
    Canvas c(40, 60);
    // Index 0 is red, 1 green, 2 blue and 3 kEntry.
    const HPALETTE palette = makePalette({RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), kEntry});
    const HPALETTE old = SelectPalette(c.dc, palette, false);
    EXPECT_EQ(RealizePalette(c.dc), 0u) << "a 24-bit device changes nothing";
    paintWithIndex(c.dc);
    EXPECT_EQ(GetPixel(c.dc, 10, 2), kEntry) << "pen";
    // The point lies inside the rectangle from (0, 10) to (20, 20), away from its outline, so it
    // shows the brush and not the pen.
    EXPECT_EQ(GetPixel(c.dc, 10, 15), kEntry) << "brush";
    EXPECT_EQ(GetPixel(c.dc, 2, 35), kEntry) << "opaque text background";
    EXPECT_EQ(GetPixel(c.dc, 39, 39), kEntry) << "pixel";
    // The text itself: the inside of a large glyph is exactly the entry.
    const HFONT big = CreateFont(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const HFONT oldFont = SelectObject(c.dc, big);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, PALETTEINDEX(1));
    TextOut(c.dc, 0, 10, "I", 1);
    SelectObject(c.dc, oldFont);
    DeleteObject(big);
    // Pixels on a letter's edge may be blended with the ground, so only exact green counts, and
    // the bold 40-unit letter must have more than 20 such pixels.
    EXPECT_GT(c.count([](int, int, COLORREF p) { return p == RGB(0, 255, 0); }), 20) << "text";
    // A palette-relative colour is its RGB on a 24-bit device; an index past the end is entry 0.
    SetPixel(c.dc, 0, 50, PALETTERGB(1, 2, 3));
    SetPixel(c.dc, 1, 50, PALETTEINDEX(99));
    EXPECT_EQ(GetPixel(c.dc, 0, 50), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc, 1, 50), RGB(255, 0, 0));

    PALETTEENTRY back[4];
    // Four entries are asked for from index 2, but the palette ends at 3, so two are copied and
    // back[1] is entry 3, whose blue is 200.
    EXPECT_EQ(GetPaletteEntries(palette, 2, 4, back), 2u);
    EXPECT_EQ(back[1].peBlue, 200);
    WORD entries = 0;
    // For a palette GetObject gives only the number of entries, as a two-byte WORD.
    EXPECT_EQ(GetObject(palette, sizeof entries, &entries), 2);
    EXPECT_EQ(entries, 4);
    EXPECT_FALSE(DeleteObject(palette)) << "selected";
    SelectPalette(c.dc, old, false);
    EXPECT_TRUE(DeleteObject(palette));
    // The default palette holds the static colours.
    SetPixel(c.dc, 2, 50, PALETTEINDEX(13));
    EXPECT_EQ(GetPixel(c.dc, 2, 50), RGB(255, 0, 0));
}

TEST(Palettes, APaletteDisplayMatchesPaletteColoursAndAnimatesReservedEntries) {
    // This setting reaches beyond the test, so it is made before any context is created and put
    // back to 0 at the end. The inner block makes sure that the canvas is gone by then.
    gdi::SetDisplayPaletteSize(256);
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    DeleteDC(screen);
    {
        Canvas c(4, 4);
        const HPALETTE palette = makePalette({RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255)}, PC_RESERVED);
        SelectPalette(c.dc, palette, true);
        EXPECT_EQ(RealizePalette(c.dc), 3u);
        // The colour asked for differs from red by 15, 20 and 10, but from black and blue by 240
        // in the red channel alone, so entry 1 is chosen.
        SetPixel(c.dc, 0, 0, PALETTERGB(240, 20, 10));
        EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 0, 0)) << "the nearest entry";
        const PALETTEENTRY animated{9, 9, 9, 0};
        // Changes one entry, starting at index 2, so the blue there becomes (9, 9, 9). The pixel
        // drawn next through index 2 must take the new colour.
        AnimatePalette(palette, 2, 1, &animated);
        SetPixel(c.dc, 1, 0, PALETTEINDEX(2));
        EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(9, 9, 9));
        EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(200, 10, 10)), 1u);
        // The context falls back to the stock palette so that the test's own can be deleted.
        SelectPalette(c.dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), true);
        DeleteObject(palette);
    }
    gdi::SetDisplayPaletteSize(0);
}

// A packed DIB: header, colour table and rows, built from readable parts.
std::vector<BYTE> packedDib(int width, int height, int bits, std::vector<RGBQUAD> table, std::vector<BYTE> rows,
                            DWORD compression = BI_RGB) {
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = compression;
    // stretchPacked works out from this count where the rows start, so it must match the table
    // written below.
    h.biClrUsed = static_cast<DWORD>(table.size());
    // The length of uncompressed rows follows from the width, height and depth. That of run-length
    // coded rows does not, so it has to be stated.
    if (compression != BI_RGB) h.biSizeImage = static_cast<DWORD>(rows.size());
    // The layout is the 40-byte header, four bytes for each colour, then the rows: with four
    // colours the rows start at 40 + 16 = 56.
    std::vector<BYTE> out(sizeof h + table.size() * 4);
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + sizeof h, table.data(), table.size() * 4);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

int stretchPacked(HDC dc, const std::vector<BYTE>& dib, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // Only for pictures made by packedDib, which always fills in biClrUsed. In other pictures a 0
    // there can mean a full table.
    const std::size_t tableBytes = info->bmiHeader.biClrUsed * 4;
    return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, dib.data() + 40 + tableBytes, info, DIB_RGB_COLORS, SRCCOPY);
}

TEST(Dibs, RowsBottomUpWithTheirColourTableStretchOntoTheContext) {
    // RGBQUAD stores blue first, then green, then red, so {0, 0, 255, 0} is red. The rows below
    // are padded to a multiple of four bytes, hence the two zeros after each pair of pixels.
    const RGBQUAD red{0, 0, 255, 0}, blue{255, 0, 0, 0}, green{0, 255, 0, 0}, black{0, 0, 0, 0};
    // 2 x 2 at 8 bits: the bottom row (first in the file) red, blue; the top row green, black.
    const auto dib = packedDib(2, 2, 8, {red, blue, green, black}, {0, 1, 0, 0, 2, 3, 0, 0});
    Canvas c(20, 20);
    // Each source pixel becomes a 10 x 10 square, and the four points read below lie one in each.
    // The result is the number of source rows, 2.
    EXPECT_EQ(stretchPacked(c.dc, dib, 0, 0, 20, 20, 0, 0, 2, 2), 2);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(c.dc, 17, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 2, 17), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 17, 17), RGB(0, 0, 255));
    // The source's y counts from the bottom: (0, 1) is the top row. A negative width turns the picture over.
    Canvas part(4, 2);
    stretchPacked(part.dc, dib, 0, 0, 4, 2, 0, 1, 2, 1);
    EXPECT_EQ(GetPixel(part.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(part.dc, 3, 1), RGB(0, 0, 0));
    // Starting at x = 4 and going 4 to the left covers the same columns in reverse order, so the
    // black pixel from the right now lies at x = 0.
    stretchPacked(part.dc, dib, 4, 0, -4, 2, 0, 1, 2, 1);
    EXPECT_EQ(GetPixel(part.dc, 0, 0), RGB(0, 0, 0));

    // A band of the rows: only the second from the bottom is given, and only its place is painted.
    Canvas band(2, 2);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const BYTE topRow[] = {2, 3, 0, 0};
    // The header still describes two rows, but the bits hold only one, placed by start row 1.
    // Counted from the bottom that is the top row, and one row is reported as set.
    EXPECT_EQ(SetDIBitsToDevice(band.dc, 0, 0, 2, 2, 0, 0, 1, 1, topRow, info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(GetPixel(band.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(band.dc, 1, 1), kWhite) << "the row not given";
    // SetDIBits must not be given a bitmap that is selected in a context, so it is taken out first
    // and put back for reading.
    SelectObject(band.dc, band.old);
    EXPECT_EQ(SetDIBits(band.dc, band.bitmap, 1, 1, topRow, info, DIB_RGB_COLORS), 1);
    SelectObject(band.dc, band.bitmap);
    EXPECT_EQ(GetPixel(band.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(band.dc, 0, 1), kWhite);

    // Run-length coded: a run of three 1s and a literal 2, 0, 0 (the last two beyond the row); then the row
    // above, and the end.
    const std::vector<BYTE> rle{3, 1, 0, 3, 2, 0, 0, 0, 0, 0, 4, 3, 0, 1};
    // The bytes decode as follows: 3, 1 is three blue pixels; 0, 3 announces three literal ones,
    // 2, 0, 0, followed by a padding byte; 0, 0 ends the row; 4, 3 is four black pixels; 0, 1 ends
    // the picture. The bottom row has only one place left for the literals, so just the green one
    // fits.
    const auto coded = packedDib(4, 2, 8, {red, blue, green, black}, rle, BI_RLE8);
    Canvas r(4, 2);
    EXPECT_EQ(stretchPacked(r.dc, coded, 0, 0, 4, 2, 0, 0, 4, 2), 2);
    EXPECT_EQ(GetPixel(r.dc, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(r.dc, 3, 1), RGB(0, 255, 0)) << "the literal's first pixel";
    EXPECT_EQ(GetPixel(r.dc, 2, 0), RGB(0, 0, 0));
}

TEST(Dibs, GetDibitsAndBackPreservesABitmapAndTilesMakeBrushes) {
    Canvas c(13, 9);
    const HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    SelectObject(c.dc, brush);
    Ellipse(c.dc, 1, 1, 12, 8);
    // A marked pixel in the bottom left corner, which comes first in the rows read back below.
    SetPixel(c.dc, 0, 8, RGB(200, 100, 0));
    SelectObject(c.dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    DeleteObject(brush);
    const std::vector<COLORREF> before = c.pixels();
    // GetDIBits needs the bitmap out of any context. The pixels to compare with were read above,
    // while it was still selected.
    SelectObject(c.dc, c.old);

    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 13 * 4 * 9 + 64);
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader = BITMAPINFOHEADER{};
    info->bmiHeader.biBitCount = 24;
    // With no buffer, only the header is filled in from the bitmap. The next call and the drawing
    // below then use this completed header.
    EXPECT_EQ(GetDIBits(c.dc, c.bitmap, 0, 9, nullptr, info, DIB_RGB_COLORS), 9) << "the header alone";
    // A row of 13 pixels takes 13 * 3 = 39 bytes and is padded to 40.
    EXPECT_EQ(info->bmiHeader.biSizeImage, 40u * 9);
    EXPECT_EQ(GetDIBits(c.dc, c.bitmap, 0, 9, block.data() + 40, info, DIB_RGB_COLORS), 9);
    // At 24 bits no colour table comes between, so the rows start right after the 40-byte header.
    // The first pixel's bytes are blue, green and red, which puts red at offset 2.
    EXPECT_EQ(block[40 + 2], 200) << "the bottom row comes first, blue green red";

    Canvas copy(13, 9);
    StretchDIBits(copy.dc, 0, 0, 13, 9, 0, 0, 13, 9, block.data() + 40, info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(copy.pixels(), before);
    const HBITMAP made = CreateDIBitmap(copy.dc, &info->bmiHeader, CBM_INIT, block.data() + 40, info, DIB_RGB_COLORS);
    // copy.pixels() reads whatever the context holds, so selecting the new bitmap makes it the one
    // compared. The canvas's own bitmap goes back afterwards, so that this one can be deleted.
    SelectObject(copy.dc, made);
    EXPECT_EQ(copy.pixels(), before);
    SelectObject(copy.dc, copy.bitmap);
    DeleteObject(made);

    // A 2 x 2 picture as a brush repeats from the brush origin.
    const RGBQUAD red{0, 0, 255, 0}, blue{255, 0, 0, 0};
    const auto tile = packedDib(2, 2, 8, {red, blue}, {0, 1, 0, 0, 1, 0, 0, 0});
    const HGLOBAL held = GlobalAlloc(GMEM_MOVEABLE, tile.size());
    {
        GlobalLockGuard<BYTE> bytes(held);
        std::memcpy(bytes.get(), tile.data(), tile.size());
    }
    const HBRUSH pattern = CreateDIBPatternBrush(held, DIB_RGB_COLORS);
    // The block is freed before the brush is used, so the brush has to keep its own copy of the
    // picture.
    GlobalFree(held);
    Canvas t(4, 4);
    const RECT all{0, 0, 4, 4};
    FillRect(t.dc, &all, pattern);
    DeleteObject(pattern);
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(0, 0, 255)) << "the top row is the second in the file";
    EXPECT_EQ(GetPixel(t.dc, 1, 0), RGB(255, 0, 0));
    // The tile repeats every two pixels, so (2, 1) shows its pixel (0, 1), red from the bottom
    // row, and (3, 3) shows (1, 1), blue.
    EXPECT_EQ(GetPixel(t.dc, 2, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 3, 3), RGB(0, 0, 255));
}

TEST(RasterOperations, EveryCodeMixesPatternSourceAndDestinationByItsTable) {
    // The red bytes F0, CC and 99 put all eight combinations of source, destination and pattern
    // bits side by side, and so do the green bytes 0F, 33 and 66. One pixel thus checks a code's
    // whole truth table.
    constexpr COLORREF kSource = RGB(0xF0, 0x0F, 0x55), kDest = RGB(0xCC, 0x33, 0xAA), kPattern = RGB(0x99, 0x66, 0x0F);
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    // The complement also sets the unused top byte, which a colour read back has at zero, so the
    // expected values are cut to 24 bits.
    const auto mix = [](DWORD v) { return static_cast<COLORREF>(v & 0x00FFFFFF); };
    // For the last code the red byte comes to (CC & F0) | (99 & 0F) = C0 | 09 = C9.
    const Case cases[] = {
        {SRCCOPY, kSource},
        {SRCPAINT, mix(kSource | kDest)},
        {SRCAND, mix(kSource & kDest)},
        {SRCINVERT, mix(kSource ^ kDest)},
        {SRCERASE, mix(kSource & ~kDest)},
        {NOTSRCCOPY, mix(~kSource)},
        {NOTSRCERASE, mix(~(kSource | kDest))},
        {MERGECOPY, mix(kSource & kPattern)},
        {MERGEPAINT, mix(~kSource | kDest)},
        {PATCOPY, kPattern},
        {PATPAINT, mix(kPattern | ~kSource | kDest)},
        {PATINVERT, mix(kPattern ^ kDest)},
        {DSTINVERT, mix(~kDest)},
        {BLACKNESS, 0},
        {WHITENESS, kWhite},
        {0x00B8074A, mix((kDest & kSource) | (kPattern & ~kSource))},  // the pattern where the source is clear
    };
    Canvas source(1, 1);
    SetPixel(source.dc, 0, 0, kSource);
    for (const Case& k : cases) {
        // A fresh canvas for each code, since the operation overwrites the destination that it
        // mixes with.
        Canvas c(1, 1);
        SetPixel(c.dc, 0, 0, kDest);
        const HBRUSH brush = CreateSolidBrush(kPattern);
        SelectObject(c.dc, brush);
        EXPECT_TRUE(BitBlt(c.dc, 0, 0, 1, 1, source.dc, 0, 0, k.rop)) << std::hex << k.rop;
        EXPECT_EQ(GetPixel(c.dc, 0, 0), k.expected) << std::hex << k.rop;
        SelectObject(c.dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
        DeleteObject(brush);
    }
}

TEST(RasterOperations, BinaryCodesMixPensAndBrushesWithWhatIsThere) {
    // The red bytes F0 and CC contain all four pairs of pen and destination bits, so one pixel
    // covers each code's table; for R2_XORPEN it gives 3C.
    constexpr COLORREF kPen = RGB(0xF0, 0x0F, 0x55), kDest = RGB(0xCC, 0x33, 0xAA);
    const auto mix = [](DWORD v) { return static_cast<COLORREF>(v & 0x00FFFFFF); };
    struct Case {
        int rop2;
        COLORREF expected;
    };
    const Case cases[] = {
        {R2_BLACK, 0},
        {R2_NOTMERGEPEN, mix(~(kPen | kDest))},
        {R2_MASKPEN, mix(kPen & kDest)},
        {R2_XORPEN, mix(kPen ^ kDest)},
        {R2_NOP, kDest},
        {R2_MERGEPEN, mix(kPen | kDest)},
        {R2_NOTCOPYPEN, mix(~kPen)},
        {R2_NOT, mix(~kDest)},
        {R2_WHITE, kWhite},
    };
    for (const Case& k : cases) {
        Canvas c(20, 20);
        const HBRUSH ground = CreateSolidBrush(kDest);
        const RECT all{0, 0, 20, 20};
        // The ground is laid before SetROP2, so that the mode applies only to the line and the
        // triangle.
        FillRect(c.dc, &all, ground);
        DeleteObject(ground);
        // Pen and brush share one colour, so a single expected value serves for both the line and
        // the inside.
        const HPEN pen = CreatePen(PS_SOLID, 1, kPen);
        const HBRUSH brush = CreateSolidBrush(kPen);
        SelectObject(c.dc, pen);
        SelectObject(c.dc, brush);
        SetROP2(c.dc, k.rop2);
        MoveTo(c.dc, 0, 2);
        LineTo(c.dc, 20, 12);
        const POINT triangle[] = {{2, 19}, {10, 8}, {18, 19}};
        Polygon(c.dc, triangle, 3);
        // The points read are ones that a single drawing step touches: (0, 2) only the line, (10,
        // 16) only the triangle's fill. Where two steps overlap, a mode such as R2_XORPEN would be
        // applied twice and undo itself.
        EXPECT_EQ(GetPixel(c.dc, 0, 2), k.expected) << "line, code " << k.rop2;
        EXPECT_EQ(GetPixel(c.dc, 10, 16), k.expected) << "inside, code " << k.rop2;
        EXPECT_EQ(GetPixel(c.dc, 19, 0), kDest) << "untouched, code " << k.rop2;
        SelectObject(c.dc, HPEN(GetStockObject(BLACK_PEN)));
        SelectObject(c.dc, HBRUSH(GetStockObject(WHITE_BRUSH)));
        DeleteObject(pen);
        DeleteObject(brush);
    }
}

TEST(RotatedText, EscapementTurnsTheLineCounterClockwiseAsSeenUnderEitherMapping) {
    // "HHHH" turned by 90 degrees, its top at the reference point: it runs upwards from there, its glyphs to
    // the right of it, and a y-up mapping gives the same pixels (the glyphs are never mirrored).
    std::vector<COLORREF> seen[2];
    // With y up, the device row is 160 minus the logical y, so the logical 160 - 150 = 10 used for
    // the text lands on row 150, the same start as in the other mapping.
    for (const bool yUp : {false, true}) {
        Canvas c(120, 160);
        SetMapMode(c.dc, MM_ANISOTROPIC);
        SetWindowExt(c.dc, 1, 1);
        SetViewportExt(c.dc, 1, yUp ? -1 : 1);
        SetViewportOrg(c.dc, 0, yUp ? 160 : 0);
        // Angles are in tenths of a degree, so 900 is a quarter turn, given both for the line and
        // for the letters on it.
        const HFONT font = CreateFont(-40, 0, 900, 900, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        const HFONT old = SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        TextOut(c.dc, 40, yUp ? 160 - 150 : 150, "HHHH", 4);
        SelectObject(c.dc, old);
        DeleteObject(font);
        // GetPixel takes logical coordinates, so the plain mapping has to be back before the
        // pixels are read by row and column.
        SetMapMode(c.dc, MM_TEXT);
        SetViewportOrg(c.dc, 0, 0);
        // The limits start turned inside out, so the first inked pixel sets them. If nothing was
        // drawn, top stays at 160 and the check against 70 fails.
        int top = 160, bottom = 0, left = 120, right = 0;
        c.count([&](int x, int y, COLORREF p) {
            if (p == kWhite) return false;
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
            return true;
        });
        EXPECT_LE(bottom, 151) << "y up " << yUp;
        EXPECT_LT(top, 150 - 80) << "four letters upwards, y up " << yUp;
        EXPECT_GE(left, 39) << "y up " << yUp;
        EXPECT_LE(right, 40 + 45) << "y up " << yUp;
        seen[yUp] = c.pixels();
    }
    EXPECT_EQ(seen[0], seen[1]);

    // A font 2000 units high at one unit to the pixel: the glyph's height lies to the left of a line turned
    // upwards, and nothing below its baseline's start.
    Canvas big(300, 300);
    const HFONT huge = CreateFont(-2000, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const HFONT old = SelectObject(big.dc, huge);
    // Puts the point (290, 290) on the baseline instead of the top of the text, so the turned
    // letter rises to the left from there.
    SetTextAlign(big.dc, TA_BASELINE);
    TextOut(big.dc, 290, 290, "l", 1);
    SelectObject(big.dc, old);
    DeleteObject(huge);
    EXPECT_GT(big.count([](int x, int, COLORREF p) { return p != kWhite && x < 290; }), 1000);
    // One column of slack is left to the right of the baseline, but no ink may lie below the
    // starting point.
    EXPECT_EQ(big.count([](int x, int y, COLORREF p) { return p != kWhite && (x > 291 || y > 290); }), 0);
}

}  // namespace
}  // namespace vistrel
