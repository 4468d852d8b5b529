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
    // Kept so that pixels() knows how far to read and scaleUp() where the bottom edge lies.
    int width, height;
    Canvas(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(HDC{});
        // The bitmap comes from a display context so that it holds colours. The fresh memory
        // context would pass on its monochrome format.
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Canvas() {
        // A selected bitmap cannot be deleted, so it is taken out of the context first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Returns the bitmap row by row, with (x, y) at y * width + x, whatever mapping and clip the
    // context has. Both are set aside for the reading and restored after it, so a test can still
    // check the context's own state afterwards.
    std::vector<COLORREF> pixels() const {
        SaveDC(dc);
        // GetPixel takes logical coordinates. With MM_TEXT and both origins at 0 these are the
        // device pixels.
        SetMapMode(dc, MM_TEXT);
        SetViewportOrg(dc, 0, 0);
        SetWindowOrg(dc, 0, 0);
        // A null region removes the clip, outside which GetPixel would give CLR_INVALID instead of
        // a colour.
        SelectClipRgn(dc, HRGN{});
        std::vector<COLORREF> all;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) all.push_back(GetPixel(dc, x, y));
        RestoreDC(dc, -1);
        return all;
    }
    // Two device pixels to the logical unit, y up from the bottom.
    void scaleUp() const {
        // The mode comes first, since the extents count only in a scaling mode. On a canvas 200
        // high the logical point (5, 95) then falls on x = 5 * 2 = 10 and y = 200 - 95 * 2 = 10.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, 100, 100);
        SetViewportExt(dc, 200, -200);
        SetViewportOrg(dc, 0, height);
    }
};

// Everything the vector engine draws with, in one scene of logical units 0..100.
void drawScene(HDC dc) {
    // LOGPALETTE ends in an array of one entry, so a palette of three needs a larger block behind
    // it.
    BYTE block[sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY)];
    auto* lp = reinterpret_cast<LOGPALETTE*>(block);
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {200, 30, 30, 0};
    lp->palPalEntry[1] = {30, 200, 30, 0};
    lp->palPalEntry[2] = {30, 30, 200, PC_NOCOLLAPSE};
    const HPALETTE palette = CreatePalette(lp);
    const HPALETTE oldPalette = SelectPalette(dc, palette, false);
    // Pens, brushes and text below name their colours by palette index. They come out right in
    // playback only if the palette's creation, selection and realizing are recorded too.
    RealizePalette(dc);

    const HPEN thick = CreatePen(PS_SOLID, 3, PALETTEINDEX(2));
    const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, PALETTEINDEX(0));
    const HPEN oldPen = SelectObject(dc, thick);
    const HBRUSH oldBrush = SelectObject(dc, hatch);
    // In opaque mode the gaps of the hatch are filled with the background colour, so both of these
    // settings show in the pixels.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(250, 250, 200));
    Rectangle(dc, 5, 95, 45, 55);
    SelectObject(dc, HBRUSH(GetStockObject(GRAY_BRUSH)));
    Pie(dc, 50, 95, 95, 55, 95, 75, 72, 95);
    Chord(dc, 50, 50, 95, 10, 50, 30, 95, 30);
    // Classic GDI draws dashes only for pens one unit wide, and so this pen has width 1.
    const HPEN dashed = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
    SelectObject(dc, dashed);
    Arc(dc, 5, 50, 45, 10, 45, 30, 25, 50);
    RoundRect(dc, 10, 45, 40, 15, 10, 10);
    SelectObject(dc, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // Both rings run the same way round, so winding fills the inner one as well. If this setting
    // were lost in the recording, the alternate rule would leave a hole there.
    SetPolyFillMode(dc, WINDING);
    const POINT rings[] = {{60, 45}, {90, 45}, {90, 15}, {60, 15}, {70, 35}, {80, 35}, {80, 25}, {70, 25}};
    const int counts[] = {4, 4};
    PolyPolygon(dc, rings, counts, 2);

    const int saved = SaveDC(dc);
    // The clip is x 0 to 50 and y 50 to 100, which cuts the line off halfway. Its limits are given
    // from the top down, as y grows upwards here.
    IntersectClipRect(dc, 0, 100, 50, 50);
    MoveTo(dc, 0, 52);
    LineTo(dc, 100, 98);
    RestoreDC(dc, saved);  // an absolute level, which the player's context does not share
    // This point lies outside the clip, so it appears only if the restore has worked.
    SetPixel(dc, 99, 1, PALETTEINDEX(1));

    // Escapement and orientation count tenths of a degree: 450 tilts the text by 45 degrees.
    const HFONT font = CreateFont(-12, 0, 450, 450, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const HFONT oldFont = SelectObject(dc, font);
    SetTextColor(dc, PALETTEINDEX(2));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 8, 8, "Tilt", 4);
    // One advance for each character, in logical units, so the spacing has to follow the player's
    // mapping.
    const int dx[] = {8, 8, 8};
    ExtTextOut(dc, 60, 8, 0, nullptr, "abc", 3, dx);
    // Ten extra units go to the single space of "a b". The setting goes back to zero afterwards so
    // that it touches no later text.
    SetTextJustification(dc, 10, 1);
    TextOut(dc, 8, 30, "a b", 3);
    SetTextJustification(dc, 0, 0);
    // The region is an object like the pens and brushes, so its shape has to be recorded for the
    // fill to work in playback.
    const HRGN region = CreateRectRgn(48, 4, 52, 96);
    FillRgn(dc, region, HBRUSH(GetStockObject(DKGRAY_BRUSH)));

    // The first font, pen, brush and palette go back before the deletions, because selected
    // objects cannot be deleted.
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
    // The count is taken after the four canvases are made. Their own objects are then in both
    // counts, and a difference can only come from the scene, the recording or the playing.
    const std::size_t objects = GdiObjectCount();
    direct.scaleUp();
    drawScene(direct.dc);

    const HDC recording = CreateMetaFile(nullptr);
    ASSERT_TRUE(recording);
    EXPECT_EQ(GetDeviceCaps(recording, TECHNOLOGY), DT_METAFILE);
    // No mapping is set on the recording context, so the metafile carries none. Each canvas calls
    // scaleUp() itself before playing, and the records follow that mapping.
    drawScene(recording);
    const HMETAFILE metafile = CloseMetaFile(recording);
    ASSERT_TRUE(metafile);

    played.scaleUp();
    // A colour that the scene never uses: if the playback did not restore the context, the scene's
    // own text colour would show up below.
    SetTextColor(played.dc, RGB(1, 2, 3));
    EXPECT_TRUE(PlayMetaFile(played.dc, metafile));
    EXPECT_EQ(played.pixels(), direct.pixels());
    EXPECT_EQ(GetTextColor(played.dc), RGB(1, 2, 3)) << "the context is given back as it was";
    // pixels() switches to MM_TEXT while it reads, so this also depends on its RestoreDC.
    EXPECT_EQ(GetMapMode(played.dc), MM_ANISOTROPIC);

    // Played record by record through a callback, and from the bytes again.
    enumerated.scaleUp();
    int records = 0;
    // The callback is a lambda without captures, as a plain function pointer requires. The counter
    // reaches it as an address in the LPARAM.
    struct Count {
        int* records;
    } count{&records};
    // The callback plays each record itself and returns the result, and a result of 0 would end
    // the enumeration.
    EXPECT_TRUE(EnumMetaFile(
        enumerated.dc, metafile,
        [](HDC dc, HANDLETABLE* table, METARECORD* record, int slots, LPARAM data) {
            ++*reinterpret_cast<Count*>(data)->records;
            return static_cast<int>(PlayMetaFileRecord(dc, table, record, slots));
        },
        reinterpret_cast<LPARAM>(&count)));
    // The scene makes well over thirty calls, so a smaller count would mean that the enumeration
    // ended early.
    EXPECT_GT(records, 30);
    EXPECT_EQ(enumerated.pixels(), direct.pixels());

    // The metafile is turned into its bytes and back into a metafile. From here on only the new
    // handle is played and deleted.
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
    // Closing ends the recording, and deleting the handle leaves the file on disk, which the rest
    // of the test reads.
    DeleteMetaFile(CloseMetaFile(recording));
    ASSERT_TRUE(fs::exists(file));

    // A placeable head in front: key, handle, box, inch, reserved, checksum.
    std::vector<BYTE> bytes(22, 0);
    const BYTE key[] = {0xD7, 0xCD, 0xC6, 0x9A};
    // Only the key is filled in. Box, inch and checksum stay zero, and the load has to succeed all
    // the same.
    std::memcpy(bytes.data(), key, 4);
    {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        ASSERT_TRUE(in);
        // An int, because a byte of 0xFF must be told apart from EOF.
        int ch;
        while ((ch = std::fgetc(in)) != EOF) bytes.push_back(static_cast<BYTE>(ch));
        std::fclose(in);
    }
    // The plain file is read from disk by name. The one with the placeable head exists only in
    // memory and goes through SetMetaFileBits.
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
        // The black ellipse fills the box from 2 to 18, so (10, 10) is its middle and (1, 1) lies
        // outside.
        EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(0, 0, 0)) << placeable;
        EXPECT_EQ(GetPixel(c.dc, 1, 1), kWhite) << placeable;
        DeleteMetaFile(m);
    }
    fs::remove(file);
}

// A metafile from a header and records given as words: size, function, parameters.
std::vector<BYTE> metafileOf(WORD slots, std::initializer_list<std::vector<WORD>> records, bool end = true) {
    // The header is nine words: type 1, its own length 9, version 0x300, the file size in two
    // words, the number of object slots, the largest record in two words and a last zero. File
    // size and largest record stay 0, so a player has to go by the records themselves.
    std::vector<WORD> words{1, 9, 0x300, 0, 0, slots, 0, 0, 0};
    for (const auto& r : records) words.insert(words.end(), r.begin(), r.end());
    // The closing record is three words long with function 0. Leaving it out lets a test end the
    // file abruptly.
    if (end) words.insert(words.end(), {3, 0, 0});
    std::vector<BYTE> out;
    // Words are written low byte first: 0x02FC becomes FC 02.
    for (WORD w : words) out.push_back(static_cast<BYTE>(w)), out.push_back(static_cast<BYTE>(w >> 8));
    return out;
}

// Gives a null handle where SetMetaFileBits refuses the bytes, which callers have to check.
HMETAFILE load(const std::vector<BYTE>& bytes) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    {
        // The lock ends with this block, before the handle is handed over.
        GlobalLockGuard<BYTE> b(block);
        std::memcpy(b.get(), bytes.data(), bytes.size());
    }
    return SetMetaFileBits(block);
}

TEST(Metafiles, HostileRecordsEndOrAreSkippedAndLeaveNothingBehind) {
    // A red brush in slot 0 and a rectangle with it: what each damaged file must still be able to draw.
    const std::vector<WORD> redBrush{7, 0, 0x02FC, 0, 0x00FF, 0, 0};
    // Function 0x012D selects the object in the slot that its one parameter names. The brush is
    // the first object made, so it sits in slot 0.
    const std::vector<WORD> selectSlot0{4, 0, 0x012D, 0};
    // A rectangle stores bottom, right, top and left in that order: 10, 10, 0, 0 covers the corner
    // that holds pixel (5, 5).
    const std::vector<WORD> rectangle{7, 0, 0x041B, 10, 10, 0, 0};
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        // Whether pixel (5, 5) must end up red, that is, whether the player should get past the
        // damage to the good records.
        bool drawsRed;
    };
    // The damage mostly comes before the good selection and rectangle, so a red pixel shows that
    // the bad record was stepped over. A record of size 0 gives no way to the next one, and
    // playing ends there. In the region case the selected region stays as the clip, so the
    // rectangle is played but not seen. The restores ask for level -10 (0xFFF6) and level 3,
    // though the file itself has saved nothing.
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
        // Counted with the canvas in place and before the load, so whatever loading and playing
        // leave behind shows up.
        const std::size_t objects = GdiObjectCount();
        const HMETAFILE m = load(k.bytes);
        // No record sets this colour. It must survive even where a file ends early or asks for
        // restores it has no right to.
        SetTextColor(c.dc, RGB(7, 8, 9));
        // A file may be refused at loading, as with the truncated header. The checks below still
        // hold then: nothing red, and nothing changed.
        if (m) {
            EXPECT_TRUE(PlayMetaFile(c.dc, m)) << k.what;
            DeleteMetaFile(m);
        }
        // Two truth values are compared, so a case that must not draw red fails if it does.
        EXPECT_EQ(GetPixel(c.dc, 5, 5) == RGB(255, 0, 0), k.drawsRed) << k.what;
        EXPECT_EQ(GetTextColor(c.dc), RGB(7, 8, 9)) << k.what;
        EXPECT_EQ(GdiObjectCount(), objects) << k.what;
    }
}

// One record: its size in words, its function and its parameter words.
std::vector<WORD> rec(WORD function, std::vector<WORD> params) {
    // The size counts the three words of the head as well: selecting slot 0 has one parameter and
    // gives 4, 0, 0x012D, 0.
    const auto words = static_cast<DWORD>(params.size() + 3);
    std::vector<WORD> r{LOWORD(words), HIWORD(words), function};
    r.insert(r.end(), params.begin(), params.end());
    return r;
}

// Bytes as parameter words, the last one padded.
std::vector<WORD> packed(std::initializer_list<BYTE> bytes) {
    std::vector<WORD> words;
    const std::vector<BYTE> b(bytes);
    // The first byte of a pair is the low one, and an odd last byte gets a zero as its partner: 9C
    // 00 FF becomes 0x009C, 0x00FF.
    for (std::size_t i = 0; i < b.size(); i += 2) words.push_back(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0));
    return words;
}

// Joins two runs of words, so that a record can be written as fixed parameters followed by packed
// bytes. The left side is taken by value and extended, which leaves the caller's vector unchanged.
std::vector<WORD> operator+(std::vector<WORD> a, const std::vector<WORD>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Loads, plays and deletes in one step. The ASSERT_TRUE leaves only this helper, so the calling
// test goes on to its own checks after a failed load.
void play(const Canvas& c, const std::vector<BYTE>& bytes) {
    const HMETAFILE m = load(bytes);
    ASSERT_TRUE(m);
    EXPECT_TRUE(PlayMetaFile(c.dc, m));
    DeleteMetaFile(m);
}

// The two halves of SRCCOPY, 0x00CC0020, as a record stores them, low word first.
constexpr WORD kSrcCopyLow = 0x0020, kSrcCopyHigh = 0x00CC;

TEST(MetafilePlayer, StretchModesCombineThePixelsThatShrinkingLoses) {
    // A 2 x 2 picture, black at the top left and white elsewhere, shrunk onto one pixel: by a record of the
    // metafile, and by StretchBlt from a bitmap.
    const std::vector<WORD> dib = packed({40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          // the bottom row, then the top row, each padded to 8 bytes
                                          255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0});
    struct Case {
        int mode;
        COLORREF shrunk;
    };
    // Black-on-white combines the four pixels with AND, so the one black pixel wins.
    // White-on-black uses OR, so white wins. Halftone averages them: 3 * 255 / 4 = 191.25, which
    // gives 191.
    const Case cases[] = {{BLACKONWHITE, RGB(0, 0, 0)}, {WHITEONBLACK, kWhite}, {HALFTONE, RGB(191, 191, 191)}};
    for (const Case& k : cases) {
        Canvas c(12, 12);
        // The target starts in a colour that none of the modes can produce, so a picture that was
        // not drawn cannot pass.
        SetPixel(c.dc, 5, 5, RGB(9, 9, 9));
        // The first record sets the stretch mode. The second lists its arguments from last to
        // first: raster operation, colour use, source height, width, y and x, then target height,
        // width, y and x, and the picture behind them. Here 2 x 2 pixels go onto 1 x 1 at (5, 5).
        play(c,
             metafileOf(
                 0, {rec(0x0107, {static_cast<WORD>(k.mode)}),
                     rec(0x0F43,
                         std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, DIB_RGB_COLORS, 2, 2, 0, 0, 1, 1, 5, 5} + dib)}));
        EXPECT_EQ(GetPixel(c.dc, 5, 5), k.shrunk) << "record, mode " << k.mode;
        EXPECT_EQ(GetPixel(c.dc, 6, 5), kWhite) << "only the one pixel, mode " << k.mode;

        Canvas source(2, 2);
        // The source canvas is white already, so one black pixel at the top left makes it the same
        // picture as the record's.
        SetPixel(source.dc, 0, 0, RGB(0, 0, 0));
        Canvas drawn(12, 12);
        // The call returns the mode it replaces, so this also checks that a new context starts
        // with BLACKONWHITE.
        EXPECT_EQ(SetStretchBltMode(drawn.dc, k.mode), BLACKONWHITE);
        StretchBlt(drawn.dc, 5, 5, 1, 1, source.dc, 0, 0, 2, 2, SRCCOPY);
        EXPECT_EQ(GetPixel(drawn.dc, 5, 5), k.shrunk) << "StretchBlt, mode " << k.mode;
    }
    // Dropping keeps one of the pixels as it is; growing is never combined.
    Canvas c(12, 12);
    // The first picture shrinks onto (5, 5) with pixels dropped. The second grows to 4 x 4 at the
    // origin under BLACKONWHITE, covers x and y from 0 to 3 and leaves (5, 5) alone.
    play(
        c,
        metafileOf(
            0,
            {rec(0x0107, {COLORONCOLOR}),
             rec(0x0F43, std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, DIB_RGB_COLORS, 2, 2, 0, 0, 1, 1, 5, 5} + dib),
             rec(0x0107, {BLACKONWHITE}),
             rec(0x0F43, std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, DIB_RGB_COLORS, 2, 2, 0, 0, 4, 4, 0, 0} + dib)}));
    // Which of the four pixels is kept is left open, but a blend of them would fail.
    EXPECT_TRUE(GetPixel(c.dc, 5, 5) == kWhite || GetPixel(c.dc, 5, 5) == RGB(0, 0, 0));
    // Each source pixel becomes a 2 x 2 block, so (0, 0) is in the black one and (3, 3) in the
    // white one opposite.
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 3, 3), kWhite);
    EXPECT_EQ(SetStretchBltMode(c.dc, 9), 0) << "an unknown mode is refused";
}

// The rightmost inked column of the canvas, or -1.
int rightmostInk(const Canvas& c) {
    // The reading goes through pixels(), so mapping and clip make no difference.
    const std::vector<COLORREF> all = c.pixels();
    int right = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (all[static_cast<std::size_t>(y) * c.width + x] != kWhite) right = std::max(right, x);
    return right;
}

TEST(MetafilePlayer, JustificationSpreadsTheExtraOverTheBreakCharacters) {
    struct Case {
        const char* text;
        // The shift is how far the right edge of the last letter moves, in pixels, once the extra
        // is spread.
        int extra, breaks, shift;
    };
    // The first breaks take what does not divide evenly; text without a break is not moved.
    const Case cases[] = {{"I I", 30, 1, 30}, {"I I I", 7, 2, 7}, {"II", 30, 1, 0}, {"I  I", -4, 2, -4}};
    // With 7 over two breaks the shares are uneven, but the last letter stands behind both and
    // moves by the full 7. A negative extra pulls the text together, here by 2 at each of the two
    // spaces.
    for (const Case& k : cases) {
        const auto length = static_cast<WORD>(std::strlen(k.text));
        // A text record holds the length, the characters in pairs and then y and x. "I I" gives 3,
        // 0x2049, 0x0049, where the last high byte is only padding that the length leaves out.
        std::vector<WORD> params{length};
        for (std::size_t i = 0; i < length; i += 2)
            params.push_back(static_cast<BYTE>(k.text[i]) |
                             (i + 1 < length ? static_cast<BYTE>(k.text[i + 1]) << 8 : 0));
        params.push_back(4), params.push_back(4);  // y, x
        Canvas plain(120, 30), justified(120, 30);
        play(plain, metafileOf(0, {rec(0x0521, params)}));
        // The justification record has the number of breaks before the extra, the reverse of the
        // order in the call.
        play(justified, metafileOf(0, {rec(0x020A, {static_cast<WORD>(k.breaks), static_cast<WORD>(k.extra)}),
                                       rec(0x0521, params)}));
        // Both canvases show the same glyphs, so the difference of the right edges is the shift
        // alone, whatever face is used.
        EXPECT_EQ(rightmostInk(justified) - rightmostInk(plain), k.shift) << k.text;

        // Measuring counts the extra as drawing does, and a count of 0 ends it.
        const int width = LOWORD(GetTextExtent(plain.dc, k.text, length));
        SetTextJustification(plain.dc, k.extra, k.breaks);
        // The extent comes packed in 16-bit halves, and the low one is the width. It must change
        // by the same amount as the drawn text, also where the extra is negative.
        EXPECT_EQ(static_cast<SHORT>(LOWORD(GetTextExtent(plain.dc, k.text, length))), width + k.shift) << k.text;
        // The extra is passed again on purpose: with no breaks it must be ignored, and the width
        // goes back to the plain one.
        SetTextJustification(plain.dc, k.extra, 0);
        EXPECT_EQ(LOWORD(GetTextExtent(plain.dc, k.text, length)), width) << k.text;
    }
}

// A device-dependent bitmap as the old records carry it: the head, gap words (a pointer, reserved) and rows.
std::vector<WORD> oldBitmap(int width, int height, int rowBytes, int bits, std::initializer_list<BYTE> rows,
                            int gapWords = 0, int planes = 1) {
    // The head is five words: type, width, height, bytes in a row, and a last word with the planes
    // in its low byte and the bits for each pixel in its high one. One plane of 4 bits gives
    // 0x0401.
    std::vector<WORD> w{0, static_cast<WORD>(width), static_cast<WORD>(height), static_cast<WORD>(rowBytes),
                        static_cast<WORD>(planes | bits << 8)};
    // The blits below put the rows directly behind the head, while the pattern brush has two gap
    // words between them.
    w.insert(w.end(), gapWords, 0);
    return w + packed(rows);
}

TEST(MetafilePlayer, OldBitmapSourcesAndColourPatternsShowTheirOwnColours) {
    constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        // Points are device pixels, since the canvas keeps its default mapping. Besides the
        // picture itself, some of them lie just outside it, to catch a blit that is too wide.
        std::vector<std::pair<POINT, COLORREF>> expected;
    };
    // The byte 0x9C holds the colours 9 and 12, red and blue in the standard sixteen. The
    // stretched blit takes row 1 of its source, which is green only if rows count from the top. In
    // the monochrome case 0x0F has four 0 bits, drawn in the text colour red, and then four 1 bits
    // in the background colour blue. The pattern is painted by a pattern copy over 8 x 8 pixels. A
    // height of 900 with bytes for one row must draw nothing at all, not even that row.
    const std::vector<Case> cases = {
        {"a blit of sixteen colours, the standard ones",
         metafileOf(0, {rec(0x0922, std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, 0, 0, 1, 2, 5, 2} +
                                        oldBitmap(2, 1, 2, 4, {0x9C, 0}))}),
         {{{2, 5}, kRed}, {{3, 5}, kBlue}, {{4, 5}, kWhite}}},
        {"a stretched true-colour blit, rows from the top",
         metafileOf(0, {rec(0x0B23, std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, 1, 1, 1, 0, 4, 4, 6, 6} +
                                        oldBitmap(1, 2, 4, 24, {0, 0, 255, 0, 0, 255, 0, 0}))}),
         {{{6, 6}, kGreen}, {{9, 9}, kGreen}, {{10, 10}, kWhite}}},
        {"a monochrome blit in the text and background colours",
         metafileOf(0, {rec(0x0209, {0x00FF, 0}), rec(0x0201, {0, 0x00FF}),
                        rec(0x0922, std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, 0, 0, 1, 8, 2, 2} +
                                        oldBitmap(8, 1, 2, 1, {0x0F, 0}))}),
         {{{2, 2}, kRed}, {{5, 2}, kRed}, {{6, 2}, kBlue}, {{9, 2}, kBlue}}},
        {"a colour pattern brush",
         metafileOf(
             1, {rec(0x01F9, oldBitmap(8, 8, 4, 4, {0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C,
                                                    0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C,
                                                    0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C},
                                       2)),
                 rec(0x012D, {0}), rec(0x061D, {0x0021, 0x00F0, 8, 8, 0, 0})}),
         {{{0, 0}, kRed}, {{1, 0}, kBlue}, {{6, 7}, kRed}, {{7, 7}, kBlue}, {{8, 8}, kWhite}}},
        {"planes the player does not read draw nothing",
         metafileOf(0, {rec(0x0922, std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, 0, 0, 1, 2, 5, 2} +
                                        oldBitmap(2, 1, 2, 1, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, 0, 4))}),
         {{{2, 5}, kWhite}}},
        {"rows the record does not hold draw nothing",
         metafileOf(0, {rec(0x0922, std::vector<WORD>{kSrcCopyLow, kSrcCopyHigh, 0, 0, 1, 2, 5, 2} +
                                        oldBitmap(2, 900, 2, 4, {0x9C, 0}))}),
         {{{2, 5}, kWhite}}},
    };
    for (const Case& k : cases) {
        Canvas c(12, 12);
        // Taken after the canvas is made, so the count afterwards shows whether the player kept a
        // bitmap or brush made from the record.
        const std::size_t objects = GdiObjectCount();
        play(c, k.bytes);
        for (const auto& [at, colour] : k.expected) EXPECT_EQ(GetPixel(c.dc, at.x, at.y), colour) << k.what;
        EXPECT_EQ(GdiObjectCount(), objects) << k.what;
    }
}

TEST(MetafilePlayer, DoubleByteTextIsDrawnAsTheCharactersOfItsCharacterSet) {
    // Two black squares (one character of two bytes each in these sets) placed by the record's widths: each
    // inks most of its cell, whatever face draws it. Taken byte by byte the same bytes ink little.
    struct Case {
        BYTE charSet;
        BYTE lead, trail;
        // Whether both cells must come out as filled squares. The last case has the bytes of the
        // first under ANSI_CHARSET, which shows that the character set makes the difference.
        bool squares;
    };
    const Case cases[] = {{SHIFTJIS_CHARSET, 0x81, 0xA1, true},
                          {GB2312_CHARSET, 0xA1, 0xF6, true},
                          {CHINESEBIG5_CHARSET, 0xA1, 0xBD, true},
                          {HANGEUL_CHARSET, 0xA1, 0xE1, true},
                          {ANSI_CHARSET, 0x81, 0xA1, false}};
    for (const Case& k : cases) {
        // A 40-pixel font of the set, selected, and the text with a width for each byte.
        const std::vector<WORD> font = rec(0x02FB, std::vector<WORD>{static_cast<WORD>(-40), 0, 0, 0, 400} +
                                                       packed({0, 0, 0, k.charSet, 0, 0, 0, 0, 'X', 0}));
        // The record holds y, x, the number of bytes and the options, then the text and one width
        // for each byte. The lead byte carries the whole advance of 50 and the trail byte 0, so
        // the cells begin at x = 4 and x = 54.
        const std::vector<WORD> text =
            rec(0x0A32, std::vector<WORD>{4, 4, 4, 0} + packed({k.lead, k.trail, k.lead, k.trail}) +
                            std::vector<WORD>{50, 0, 50, 0});
        // Wide enough for both cells, which end at x = 103, and high enough for a 40-pixel font
        // that starts at y = 4.
        Canvas c(110, 56);
        play(c, metafileOf(1, {font, rec(0x012D, {0}), text}));
        const std::vector<COLORREF> all = c.pixels();
        for (int cell = 0; cell < 2; ++cell) {
            // Counts each pixel that is not white over the full height of one cell.
            int ink = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 4 + 50 * cell; x < 54 + 50 * cell; ++x) ink += all[y * c.width + x] != kWhite;
            // A solid square of 40 x 40 would be 1600 pixels. The limit of 300 is under a fifth of
            // that, which leaves room for faces whose square is smaller.
            EXPECT_EQ(ink > 300, k.squares) << int(k.charSet) << " cell " << cell << ": " << ink;
        }
    }
}

// Text in the Symbol face, as a chart writes "2\xB480": its bytes stand for the face's signs (0xB4 the times sign,
// 0xB1 plus-minus, 'a' alpha), drawn from the face that has them. The signs that ANSI also has draw exactly as
// their ANSI bytes do in that face; alpha draws as no Latin 'a' does.
TEST(MetafilePlayer, SymbolTextDrawsTheSignsOfItsFace) {
    // Plays a text in a 40-pixel font of the named face on a fresh canvas and returns the pixels,
    // so two faces or texts can be compared as whole pictures.
    const auto drawn = [](const char* face, std::initializer_list<BYTE> bytes) {
        // The name keeps its closing zero, and a second one is added where the length is odd:
        // "Symbol" takes 7 bytes and is stored in 8.
        std::vector<BYTE> name(face, face + std::strlen(face) + 1);
        if (name.size() % 2) name.push_back(0);
        std::vector<WORD> faceWords;
        for (std::size_t i = 0; i < name.size(); i += 2) faceWords.push_back(name[i] | name[i + 1] << 8);
        // The record starts with the height of -40, width, escapement, orientation and the weight
        // 400. The eight bytes after them, the character set among them, are all zero, so only the
        // name can tell that Symbol is meant.
        const std::vector<WORD> font = rec(0x02FB, std::vector<WORD>{static_cast<WORD>(-40), 0, 0, 0, 400} +
                                                       packed({0, 0, 0, 0, 0, 0, 0, 0}) + faceWords);
        const auto count = static_cast<WORD>(bytes.size());
        // With no bytes the count is 0 and the canvas stays blank, which the last check of this
        // test uses.
        const std::vector<WORD> text = rec(0x0521, std::vector<WORD>{count} + packed(bytes) + std::vector<WORD>{4, 4});
        Canvas c(120, 56);
        play(c, metafileOf(1, {font, rec(0x012D, {0}), text}));
        return c.pixels();
    };
    // The sign for times is 0xB4 in Symbol and 0xD7 in ANSI, while plus-minus is 0xB1 in both. The
    // digit in front shows that plain characters keep their place and width as well.
    EXPECT_EQ(drawn("Symbol", {'2', 0xB4, 0xB1}), drawn("DejaVu Sans", {'2', 0xD7, 0xB1}));
    // Arial draws other signs for the same bytes, so equal pictures would mean that the Symbol
    // name had been ignored.
    EXPECT_NE(drawn("Symbol", {0xB4, 0xB1}), drawn("Arial", {0xB4, 0xB1})) << "drawn in a Latin face";
    const std::vector<COLORREF> alpha = drawn("Symbol", {'a'});
    // What alpha looks like is not pinned down. It only has to differ from the Latin letter in
    // both faces and from an empty canvas.
    EXPECT_NE(alpha, drawn("DejaVu Sans", {'a'}));
    EXPECT_NE(alpha, drawn("Arial", {'a'}));
    EXPECT_NE(alpha, drawn("Arial", {})) << "nothing drawn";
}

}  // namespace
}  // namespace vistrel
