// Metafiles: what is recorded and played gives the pixels of drawing directly, at the player's mapping; damaged
// and hostile records end or are skipped, leaving the context and the object table as they were.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"

namespace vistrel {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HBITMAP old;
    int width, height;
    Canvas(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(HDC{});
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    std::vector<COLORREF> pixels() const {
        SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        SetViewportOrg(dc, 0, 0);
        SetWindowOrg(dc, 0, 0);
        SelectClipRgn(dc, HRGN{});
        std::vector<COLORREF> all;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) all.push_back(GetPixel(dc, x, y));
        RestoreDC(dc, -1);
        return all;
    }
    // Two device pixels to the logical unit, y up from the bottom.
    void scaleUp() const {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, 100, 100);
        SetViewportExt(dc, 200, -200);
        SetViewportOrg(dc, 0, height);
    }
};

// Everything the vector engine draws with, in one scene of logical units 0..100.
void drawScene(HDC dc) {
    BYTE block[sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY)];
    auto* lp = reinterpret_cast<LOGPALETTE*>(block);
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {200, 30, 30, 0};
    lp->palPalEntry[1] = {30, 200, 30, 0};
    lp->palPalEntry[2] = {30, 30, 200, PC_NOCOLLAPSE};
    const HPALETTE palette = CreatePalette(lp);
    const HPALETTE oldPalette = SelectPalette(dc, palette, false);
    RealizePalette(dc);

    const HPEN thick = CreatePen(PS_SOLID, 3, PALETTEINDEX(2));
    const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, PALETTEINDEX(0));
    const HPEN oldPen = SelectObject(dc, thick);
    const HBRUSH oldBrush = SelectObject(dc, hatch);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(250, 250, 200));
    Rectangle(dc, 5, 95, 45, 55);
    SelectObject(dc, HBRUSH(GetStockObject(GRAY_BRUSH)));
    Pie(dc, 50, 95, 95, 55, 95, 75, 72, 95);
    Chord(dc, 50, 50, 95, 10, 50, 30, 95, 30);
    const HPEN dashed = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
    SelectObject(dc, dashed);
    Arc(dc, 5, 50, 45, 10, 45, 30, 25, 50);
    RoundRect(dc, 10, 45, 40, 15, 10, 10);
    SelectObject(dc, HBRUSH(GetStockObject(BLACK_BRUSH)));
    SetPolyFillMode(dc, WINDING);
    const POINT rings[] = {{60, 45}, {90, 45}, {90, 15}, {60, 15}, {70, 35}, {80, 35}, {80, 25}, {70, 25}};
    const int counts[] = {4, 4};
    PolyPolygon(dc, rings, counts, 2);

    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 100, 50, 50);
    MoveTo(dc, 0, 52);
    LineTo(dc, 100, 98);
    RestoreDC(dc, saved);  // an absolute level, which the player's context does not share
    SetPixel(dc, 99, 1, PALETTEINDEX(1));

    const HFONT font = CreateFont(-12, 0, 450, 450, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const HFONT oldFont = SelectObject(dc, font);
    SetTextColor(dc, PALETTEINDEX(2));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 8, 8, "Tilt", 4);
    const int dx[] = {8, 8, 8};
    ExtTextOut(dc, 60, 8, 0, nullptr, "abc", 3, dx);
    const HRGN region = CreateRectRgn(48, 4, 52, 96);
    FillRgn(dc, region, HBRUSH(GetStockObject(DKGRAY_BRUSH)));

    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectPalette(dc, oldPalette, false);
    for (HGDIOBJ o :
         {HGDIOBJ(font), HGDIOBJ(dashed), HGDIOBJ(thick), HGDIOBJ(hatch), HGDIOBJ(palette), HGDIOBJ(region)})
        DeleteObject(o);
}

TEST(Metafiles, RecordedCallsPlayToThePixelsOfDrawingDirectly) {
    Canvas direct(200, 200), played(200, 200), enumerated(200, 200), fromBits(200, 200);
    const std::size_t objects = GdiObjectCount();
    direct.scaleUp();
    drawScene(direct.dc);

    const HDC recording = CreateMetaFile(nullptr);
    ASSERT_TRUE(recording);
    EXPECT_EQ(GetDeviceCaps(recording, TECHNOLOGY), DT_METAFILE);
    drawScene(recording);
    const HMETAFILE metafile = CloseMetaFile(recording);
    ASSERT_TRUE(metafile);

    played.scaleUp();
    SetTextColor(played.dc, RGB(1, 2, 3));
    EXPECT_TRUE(PlayMetaFile(played.dc, metafile));
    EXPECT_EQ(played.pixels(), direct.pixels());
    EXPECT_EQ(GetTextColor(played.dc), RGB(1, 2, 3)) << "the context is given back as it was";
    EXPECT_EQ(GetMapMode(played.dc), MM_ANISOTROPIC);

    // Played record by record through a callback, and from the bytes again.
    enumerated.scaleUp();
    int records = 0;
    struct Count {
        int* records;
    } count{&records};
    EXPECT_TRUE(EnumMetaFile(
        enumerated.dc, metafile,
        [](HDC dc, HANDLETABLE* table, METARECORD* record, int slots, LPARAM data) {
            ++*reinterpret_cast<Count*>(data)->records;
            return static_cast<int>(PlayMetaFileRecord(dc, table, record, slots));
        },
        reinterpret_cast<LPARAM>(&count)));
    EXPECT_GT(records, 30);
    EXPECT_EQ(enumerated.pixels(), direct.pixels());

    const HMETAFILE again = SetMetaFileBits(GetMetaFileBits(metafile));
    ASSERT_TRUE(again);
    fromBits.scaleUp();
    PlayMetaFile(fromBits.dc, again);
    EXPECT_EQ(fromBits.pixels(), direct.pixels());
    DeleteMetaFile(again);
    EXPECT_EQ(GdiObjectCount(), objects) << "nothing made by recording or playing stays";
}

TEST(Metafiles, AFileMetafileIsWrittenAndReadBackWithOrWithoutAPlaceableHead) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("vistrel_mf_" + std::to_string(::getpid()) + ".wmf");
    const HDC recording = CreateMetaFile(file.c_str());
    SelectObject(recording, HBRUSH(GetStockObject(BLACK_BRUSH)));
    Ellipse(recording, 2, 2, 18, 18);
    DeleteMetaFile(CloseMetaFile(recording));
    ASSERT_TRUE(fs::exists(file));

    // A placeable head in front: key, handle, box, inch, reserved, checksum.
    std::vector<BYTE> bytes(22, 0);
    const BYTE key[] = {0xD7, 0xCD, 0xC6, 0x9A};
    std::memcpy(bytes.data(), key, 4);
    {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        ASSERT_TRUE(in);
        int ch;
        while ((ch = std::fgetc(in)) != EOF) bytes.push_back(static_cast<BYTE>(ch));
        std::fclose(in);
    }
    for (const bool placeable : {false, true}) {
        HMETAFILE m;
        if (placeable) {
            const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            {
                GlobalLockGuard<BYTE> b(block);
                std::memcpy(b.get(), bytes.data(), bytes.size());
            }
            m = SetMetaFileBits(block);
        } else {
            m = GetMetaFile(file.c_str());
        }
        ASSERT_TRUE(m) << placeable;
        Canvas c(20, 20);
        PlayMetaFile(c.dc, m);
        EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(0, 0, 0)) << placeable;
        EXPECT_EQ(GetPixel(c.dc, 1, 1), kWhite) << placeable;
        DeleteMetaFile(m);
    }
    fs::remove(file);
}

// A metafile from a header and records given as words: size, function, parameters.
std::vector<BYTE> metafileOf(WORD slots, std::initializer_list<std::vector<WORD>> records, bool end = true) {
    std::vector<WORD> words{1, 9, 0x300, 0, 0, slots, 0, 0, 0};
    for (const auto& r : records) words.insert(words.end(), r.begin(), r.end());
    if (end) words.insert(words.end(), {3, 0, 0});
    std::vector<BYTE> out;
    for (WORD w : words) out.push_back(static_cast<BYTE>(w)), out.push_back(static_cast<BYTE>(w >> 8));
    return out;
}

HMETAFILE load(const std::vector<BYTE>& bytes) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    {
        GlobalLockGuard<BYTE> b(block);
        std::memcpy(b.get(), bytes.data(), bytes.size());
    }
    return SetMetaFileBits(block);
}

TEST(Metafiles, HostileRecordsEndOrAreSkippedAndLeaveNothingBehind) {
    // A red brush in slot 0 and a rectangle with it: what each damaged file must still be able to draw.
    const std::vector<WORD> redBrush{7, 0, 0x02FC, 0, 0x00FF, 0, 0};
    const std::vector<WORD> selectSlot0{4, 0, 0x012D, 0};
    const std::vector<WORD> rectangle{7, 0, 0x041B, 10, 10, 0, 0};
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool drawsRed;
    };
    std::vector<Case> cases = {
        {"whole", metafileOf(1, {redBrush, selectSlot0, rectangle}), true},
        {"no end record", metafileOf(1, {redBrush, selectSlot0, rectangle}, false), true},
        {"a record longer than the file",
         metafileOf(1, {redBrush, selectSlot0, rectangle, {0xFFFF, 0x7FFF, 0x041B, 1}}), true},
        {"a record of no size", metafileOf(1, {redBrush, {0, 0, 0x012D, 0}, selectSlot0, rectangle}), false},
        {"a slot past the table",
         metafileOf(1, {redBrush, {4, 0, 0x012D, 900}, {4, 0, 0x01F0, 900}, selectSlot0, rectangle}), true},
        {"more objects than slots", metafileOf(1, {redBrush, redBrush, redBrush, selectSlot0, rectangle}), true},
        {"a header claiming every slot", metafileOf(0xFFFF, {redBrush, selectSlot0, rectangle}), true},
        {"points past the record", metafileOf(1, {{5, 0, 0x0324, 30000, 1}, redBrush, selectSlot0, rectangle}), true},
        {"polygons past the record", metafileOf(1, {{6, 0, 0x0538, 2, 5000, 5000}, redBrush, selectSlot0, rectangle}),
         true},
        {"text past the record",
         metafileOf(
             1, {{6, 0, 0x0521, 900, 0x4141, 0}, {9, 0, 0x0A32, 0, 0, 999, 6, 0, 0}, redBrush, selectSlot0, rectangle}),
         true},
        {"a picture larger than its bytes",
         metafileOf(
             1, {{22, 0, 0x0F43, 0x0020, 0x00CC, 0, 100, 100, 0, 0, 10, 10, 0, 0, 40, 0, 0x7FFF, 0, 0x7FFF, 0, 1, 24},
                 redBrush,
                 selectSlot0,
                 rectangle}),
         true},
        {"restores past its own saves",
         metafileOf(1, {{4, 0, 0x0127, 0xFFF6}, {4, 0, 0x0127, 3}, redBrush, selectSlot0, rectangle}), true},
        {"an escape", metafileOf(1, {{6, 0, 0x0626, 15, 2, 0x4142}, redBrush, selectSlot0, rectangle}), true},
        // An empty region clips everything away.
        {"a region of bands past its bytes",
         metafileOf(1, {{13, 0, 0x06FF, 0, 6, 0, 0, 40, 9000, 3, 0, 0, 10},
                        {4, 0, 0x012C, 0},
                        {4, 0, 0x01F0, 0},
                        redBrush,
                        selectSlot0,
                        rectangle}),
         false},
        {"a truncated header", {1, 0, 9, 0, 0, 3}, false},
    };
    for (const Case& k : cases) {
        Canvas c(12, 12);
        const std::size_t objects = GdiObjectCount();
        const HMETAFILE m = load(k.bytes);
        SetTextColor(c.dc, RGB(7, 8, 9));
        if (m) {
            EXPECT_TRUE(PlayMetaFile(c.dc, m)) << k.what;
            DeleteMetaFile(m);
        }
        EXPECT_EQ(GetPixel(c.dc, 5, 5) == RGB(255, 0, 0), k.drawsRed) << k.what;
        EXPECT_EQ(GetTextColor(c.dc), RGB(7, 8, 9)) << k.what;
        EXPECT_EQ(GdiObjectCount(), objects) << k.what;
    }
}

}  // namespace
}  // namespace vistrel
