// Pens, brushes, fonts, bitmaps and regions in one table of 16-bit handles. The first handles are the brushes
// of the system colours (HBRUSH{COLOR_WINDOW + 1} works as a brush); the stock objects follow.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/gdi/gdi_device.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/handle_table.h"

namespace vistrel {
namespace gdi {

namespace {

// Creates, looks up, queries, combines and deletes the drawing objects behind the handles. A
// create call checks its arguments, fills an Object of one kind and passes its ownership to the
// table; later calls find it again by handle and kind, so a wrong handle ends in a null or error
// result. The table builds itself with its permanent objects on first use. A bitmap gets its
// device surface from bitmapSurface, and brushOf reads system colours at the time of use. An
// object must be out of every context before DeleteObject accepts it.
struct ObjectHandleKind;
using ObjectHandle = Handle<ObjectHandleKind>;

constexpr int kStockCount = 17;
// The 1 x 1 monochrome bitmap that a new memory context holds; after the public stock objects.
constexpr int kDefaultBitmap = kStockCount;

// Indexed by the COLOR_ numbers, so the order of the rows must not change. SetSysColour overwrites
// entries while the program runs.
std::array<COLORREF, kSysColourCount> sysColours = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // background
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

struct Table {
    HandleTable<ObjectHandle, Object> objects;
    // One slot more than the public indices, for the default bitmap. A slot that the constructor
    // does not fill stays 0, the null handle.
    std::array<WORD, kStockCount + 1> stock{};
    std::size_t stockMade = 0;

    Table() {
        // These brushes must be added before anything else, because their handles have to come out
        // as index + 1: COLOR_WINDOW is 5, so its brush must be handle 6. Only the index is stored
        // here, no colour.
        for (int i = 0; i < kSysColourCount; ++i) {
            auto brush = std::make_unique<Object>(Object{ObjectKind::Brush});
            brush->stock = true;
            brush->sysColour = true;
            brush->sysIndex = i;
            objects.add(std::move(brush));
        }
        addStockBrush(WHITE_BRUSH, RGB(255, 255, 255));
        addStockBrush(LTGRAY_BRUSH, RGB(192, 192, 192));
        addStockBrush(GRAY_BRUSH, RGB(128, 128, 128));
        addStockBrush(DKGRAY_BRUSH, RGB(64, 64, 64));
        addStockBrush(BLACK_BRUSH, RGB(0, 0, 0));
        // The brush starts like any other stock brush; only the style makes it paint nothing.
        auto hollow = stockObject(ObjectKind::Brush, NULL_BRUSH);
        hollow->brush.style = Brush::Style::Null;
        addStockPen(WHITE_PEN, Pen::Style::Solid, RGB(255, 255, 255));
        addStockPen(BLACK_PEN, Pen::Style::Solid, 0);
        addStockPen(NULL_PEN, Pen::Style::Null, 0);
        addStockFont(ANSI_FIXED_FONT, "Courier", FIXED_PITCH | FF_MODERN, 13, FW_NORMAL);
        addStockFont(ANSI_VAR_FONT, "Helv", VARIABLE_PITCH | FF_SWISS, 13, FW_NORMAL);
        addStockFont(SYSTEM_FONT, "System", VARIABLE_PITCH | FF_SWISS, 16, FW_BOLD);
        addStockFont(DEVICE_DEFAULT_FONT, "System", VARIABLE_PITCH | FF_SWISS, 16, FW_BOLD);
        addStockFont(SYSTEM_FIXED_FONT, "Courier", FIXED_PITCH | FF_MODERN, 16, FW_NORMAL);
        Object* palette = stockObject(ObjectKind::Palette, DEFAULT_PALETTE);
        const auto colours = DefaultPaletteEntries();
        palette->palette.assign(colours.begin(), colours.end());
        Object* bitmap = stockObject(ObjectKind::Bitmap, kDefaultBitmap);
        bitmap->width = bitmap->height = 1;
        bitmap->bitsPerPixel = 1;
    }

    // Adds a permanent object and notes its handle under index. The raw pointer is taken before
    // the move, so the caller can fill in the details while the table already owns the object.
    Object* stockObject(ObjectKind kind, int index) {
        auto object = std::make_unique<Object>(Object{kind});
        object->stock = true;
        Object* raw = object.get();
        // Uses the member directly, not addObject: this runs inside the constructor of the static
        // in table(), and calling table() again from here would re-enter its unfinished
        // initialisation.
        stock[index] = objects.add(std::move(object)).value();
        ++stockMade;
        return raw;
    }
    void addStockBrush(int index, COLORREF c) { stockObject(ObjectKind::Brush, index)->brush.colour = c; }
    void addStockPen(int index, Pen::Style style, COLORREF c) {
        Object* pen = stockObject(ObjectKind::Pen, index);
        pen->pen.style = style;
        pen->pen.colour = c;
    }
    void addStockFont(int index, const char* face, BYTE pitchAndFamily, int height, int weight) {
        Object* font = stockObject(ObjectKind::Font, index);
        font->font.lfHeight = height;
        font->font.lfWeight = weight;
        font->font.lfPitchAndFamily = pitchAndFamily;
        std::strncpy(font->font.lfFaceName, face, LF_FACESIZE - 1);
    }
};

// The static is built at the first call, so other code may use handles without any setup call and
// without depending on the order in which globals are initialised.
Table& table() {
    static Table t;
    return t;
}

}  // namespace

std::span<const PALETTEENTRY> DefaultPaletteEntries() {
    static constexpr PALETTEENTRY kColours[] = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    // The array has static storage, so the span stays valid for the life of the program.
    return kColours;
}

Object* findAnyObject(WORD handle) {
    return table().objects.find(ObjectHandle{handle});
}

// Checks the kind as well as the handle, so a pen's handle passed where a brush is wanted gives
// null just as an unknown handle does.
Object* findObject(WORD handle, ObjectKind kind) {
    Object* o = findAnyObject(handle);
    return o && o->kind == kind ? o : nullptr;
}

WORD addObject(std::unique_ptr<Object> object) {
    return table().objects.add(std::move(object)).value();
}

WORD defaultBitmap() {
    return table().stock[kDefaultBitmap];
}

// Returns a copy with the current system colour filled in. Callers should use this instead of
// reading the brush field, because a system brush does not keep its colour there; that is how a
// SetSysColour change reaches brushes that already exist.
Brush brushOf(const Object& brush) {
    Brush b = brush.brush;
    if (brush.sysColour) b.colour = sysColours[brush.sysIndex];
    return b;
}

// Makes the surface once and returns the same one afterwards; the bitmap keeps ownership. With no
// surface yet and no maker, or when the maker fails, the answer is null and a later call can try
// again.
Device* bitmapSurface(Object& bitmap, Device* maker) {
    if (bitmap.surface || !maker) return bitmap.surface.get();
    bitmap.surface = maker->makeBitmap(bitmap.width, bitmap.height, bitmap.bitsPerPixel);
    if (!bitmap.surface) return nullptr;
    // Monochrome bits: rows padded to 16 bits, set bits white (as a monochrome bitmap shows them).
    const int rowBytes = (bitmap.width + 15) / 16 * 2;
    // A bitmap created without bits skips the loop and keeps whatever makeBitmap produced.
    for (int y = 0; y < bitmap.height && !bitmap.bits.empty(); ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // The leftmost pixel is the highest bit of its byte. With a width of 20, a row takes
            // (20 + 15) / 16 * 2 = 4 bytes, so pixel (10, 1) is in byte 4 + 1 = 5 under the mask
            // 0x80 >> 2 = 0x20.
            const std::size_t at = static_cast<std::size_t>(y) * rowBytes + x / 8;
            // Stops reading at the end of the data if it is shorter than the size calls for; the
            // pixels beyond it are left untouched.
            if (at >= bitmap.bits.size()) break;
            const bool set = bitmap.bits[at] & (0x80 >> (x % 8));
            bitmap.surface->setPixel({x, y}, set ? RGB(255, 255, 255) : 0);
        }
    }
    return bitmap.surface.get();
}

COLORREF SysColour(int index) {
    return index >= 0 && index < kSysColourCount ? sysColours[index] : 0;
}

// An index out of range is ignored. Nothing is redrawn here; the new colour shows the next time a
// system brush is resolved or SysColour is asked.
void SetSysColour(int index, COLORREF colour) {
    if (index >= 0 && index < kSysColourCount) sysColours[index] = colour;
}

}  // namespace gdi

using gdi::findObject;
using gdi::Object;
using gdi::ObjectKind;

// This conversion and the ones below check the kind in the table, so a generic handle of another
// kind becomes a null handle instead of a mistyped one. They let the result of GetStockObject be
// returned directly as a typed handle, as CreateBrushIndirect does.
HGDIOBJ::operator HPEN() const {
    return findObject(value_, ObjectKind::Pen) ? HPEN{value_} : HPEN{};
}
HGDIOBJ::operator HBRUSH() const {
    return findObject(value_, ObjectKind::Brush) ? HBRUSH{value_} : HBRUSH{};
}
HGDIOBJ::operator HFONT() const {
    return findObject(value_, ObjectKind::Font) ? HFONT{value_} : HFONT{};
}
HGDIOBJ::operator HBITMAP() const {
    return findObject(value_, ObjectKind::Bitmap) ? HBITMAP{value_} : HBITMAP{};
}
HGDIOBJ::operator HRGN() const {
    return findObject(value_, ObjectKind::Region) ? HRGN{value_} : HRGN{};
}
HGDIOBJ::operator HPALETTE() const {
    return findObject(value_, ObjectKind::Palette) ? HPALETTE{value_} : HPALETTE{};
}

HGDIOBJ GetStockObject(int index) {
    // The bound is kStockCount, not the size of the array, which keeps the default bitmap in the
    // last slot out of reach of callers.
    if (index < 0 || index >= gdi::kStockCount) return HGDIOBJ{};
    return HGDIOBJ{gdi::table().stock[index]};
}

namespace {

// The pen styles in the order of their codes; other codes draw solid.
gdi::Pen::Style penStyle(UINT style) {
    return style <= PS_INSIDEFRAME ? static_cast<gdi::Pen::Style>(style) : gdi::Pen::Style::Solid;
}

// The 8 x 8 hatches, top row first, set bits on the lines.
constexpr std::array<std::array<BYTE, 8>, 6> kHatches = {{
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal, down to the right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal, up to the right
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
}};

}  // namespace

HPEN CreatePen(UINT style, int width, COLORREF colour) {
    auto pen = std::make_unique<Object>(Object{ObjectKind::Pen});
    pen->pen.style = penStyle(style);
    // A negative width is stored as 0.
    pen->pen.width = std::max(width, 0);
    pen->pen.colour = colour;
    return HPEN{gdi::addObject(std::move(pen))};
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    return pen ? CreatePen(pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor) : HPEN{};
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto brush = std::make_unique<Object>(Object{ObjectKind::Brush});
    brush->brush.colour = colour;
    return HBRUSH{gdi::addObject(std::move(brush))};
}

// Copies pixels rather than keeping the handle, so the bitmap may be changed or deleted afterwards
// without affecting the brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Object* source = findObject(bitmap.value(), ObjectKind::Bitmap);
    if (!source) return HBRUSH{};
    auto brush = std::make_unique<Object>(Object{ObjectKind::Brush});
    brush->brush.style = gdi::Brush::Style::Pattern;
    // The brush keeps its own copy of the top-left 8 x 8 pixels: set bits are the light pixels.
    for (int y = 0; y < 8 && y < source->height; ++y) {
        BYTE row = 0;
        for (int x = 0; x < 8 && x < source->width; ++x) {
            bool set = false;
            // Once a surface exists it holds the current pixels, while the creation bits may be
            // out of date, so the surface is asked first.
            if (source->surface) {
                // On a monochrome surface this separates white, 0xFFFFFF, from black, 0.
                set = source->surface->pixel({x, y}) > 0x7F7F7F;
            } else {
                const std::size_t rowBytes = (source->width + 15) / 16 * 2;
                const std::size_t at = y * rowBytes + x / 8;
                // x stays below 8, so the shift needs no remainder here. A colour bitmap without a
                // surface has no stored bits; the size test then fails for each pixel and the
                // pattern comes out clear.
                set = at < source->bits.size() && (source->bits[at] & (0x80 >> x));
            }
            if (set) row |= static_cast<BYTE>(0x80 >> x);
        }
        brush->brush.pattern[y] = row;
    }
    return HBRUSH{gdi::addObject(std::move(brush))};
}

HBRUSH CreateHatchBrush(int style, COLORREF colour) {
    // The style indexes kHatches, so it must be 0 to 5; anything else gives a null handle rather
    // than a solid brush.
    if (style < 0 || style >= static_cast<int>(kHatches.size())) return HBRUSH{};
    auto brush = std::make_unique<Object>(Object{ObjectKind::Brush});
    brush->brush.style = gdi::Brush::Style::Hatch;
    brush->brush.colour = colour;
    brush->brush.pattern = kHatches[style];
    // Kept beside the pattern so that GetObject can report the hatch number, which the pattern
    // bytes alone do not give.
    brush->hatch = style;
    return HBRUSH{gdi::addObject(std::move(brush))};
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return HBRUSH{};
    // The meaning of lbHatch depends on the style: a hatch number, a bitmap handle or a global
    // memory handle. Styles not listed become solid brushes.
    switch (brush->lbStyle) {
        case BS_NULL:
            // Hands out the shared stock brush and creates nothing. The caller may still pass it
            // to DeleteObject, which refuses stock objects.
            return GetStockObject(NULL_BRUSH);
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
        case BS_PATTERN:
            return CreatePatternBrush(HBITMAP{static_cast<WORD>(brush->lbHatch)});
        case BS_DIBPATTERN:
            return CreateDIBPatternBrush(HGLOBAL{static_cast<WORD>(brush->lbHatch)}, LOWORD(brush->lbColor));
        default:
            return CreateSolidBrush(brush->lbColor);
    }
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                 const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return HFONT{};
    auto object = std::make_unique<Object>(Object{ObjectKind::Font});
    object->font = *font;
    // The caller's name may fill the whole array without a terminator, so the last character is
    // forced to zero before anyone reads the name as a string.
    object->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return HFONT{gdi::addObject(std::move(object))};
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    constexpr int kMaxSide = 16384;
    // The limit keeps later size sums small: the largest monochrome bitmap needs 2048 bytes a row
    // times 16384 rows, which is 32 MB.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return HBITMAP{};
    auto bitmap = std::make_unique<Object>(Object{ObjectKind::Bitmap});
    bitmap->width = width;
    bitmap->height = height;
    // Only two depths are kept: one plane of one bit stays monochrome, and each other combination
    // is stored as 24 bits.
    bitmap->bitsPerPixel = planes * bitsPerPixel == 1 ? 1 : 24;
    if (bits && bitmap->bitsPerPixel == 1) {
        // The caller's buffer must hold this many bytes, as its length cannot be checked: a 20 x 3
        // bitmap reads 4 * 3 = 12. Bits given for a colour bitmap are not read.
        const std::size_t bytes = static_cast<std::size_t>((width + 15) / 16 * 2) * height;
        const auto* from = static_cast<const BYTE*>(bits);
        bitmap->bits.assign(from, from + bytes);
    }
    return HBITMAP{gdi::addObject(std::move(bitmap))};
}

// Unlike CreateBitmap, this makes the surface at once, so a lack of memory shows up here and not
// at the first drawing call.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    gdi::Context* c = gdi::findContext(dc);
    if (!c) return HBITMAP{};
    const HBITMAP made = CreateBitmap(width, height, 1, 24, nullptr);
    Object* bitmap = findObject(made.value(), ObjectKind::Bitmap);
    if (!bitmap) return HBITMAP{};
    // A memory context with a monochrome bitmap makes monochrome bitmaps, as its device is.
    if (c->memory && c->state.bitmap) {
        if (Object* current = findObject(c->state.bitmap, ObjectKind::Bitmap)) {
            // Has to happen before bitmapSurface, which passes this depth to the maker. A new
            // memory context holds the 1 x 1 monochrome bitmap, so its compatible bitmaps are
            // monochrome until a colour bitmap is selected.
            bitmap->bitsPerPixel = current->bitsPerPixel;
        }
    }
    // A memory context can be without a device of its own, so its maker is used instead.
    gdi::Device* maker = c->memory ? c->maker : c->device;
    bool surface = false;
    try {
        surface = gdi::bitmapSurface(*bitmap, maker) != nullptr;
    } catch (...) {
        DeleteObject(made);  // a surface that memory could not hold leaves no bitmap behind
        throw;
    }
    if (!surface) {
        DeleteObject(made);
        return HBITMAP{};
    }
    return made;
}

BOOL DeleteObject(HGDIOBJ handle) {
    Object* object = gdi::findAnyObject(handle.value());
    // selectedIn counts the contexts that hold the object; while it is above zero they still refer
    // to the handle, so the deletion is refused.
    if (!object || object->stock || object->selectedIn > 0) return false;
    // The recorders are told while the handle still names the object, so that they can free its
    // metafile slot before the table drops it.
    gdi::ForgetInRecorders(handle.value());
    gdi::table().objects.remove(gdi::ObjectHandle{handle.value()});
    return true;
}

int GetObject(HGDIOBJ handle, int bytes, void* out) {
    Object* object = gdi::findAnyObject(handle.value());
    if (!object || !out) return 0;
    // Copies the whole structure or nothing: a buffer that is too small gets 0 and is left
    // unwritten. Otherwise the result is the number of bytes copied.
    auto copy = [&](const auto& value) {
        if (bytes < static_cast<int>(sizeof value)) return 0;
        std::memcpy(out, &value, sizeof value);
        return static_cast<int>(sizeof value);
    };
    switch (object->kind) {
        case ObjectKind::Font:
            return copy(object->font);
        case ObjectKind::Pen: {
            // Reverses the cast in penStyle, so a pen created with an unknown style code reads
            // back as solid. The second part of the width is reported as 0.
            LOGPEN pen{static_cast<UINT>(object->pen.style), {object->pen.width, 0}, object->pen.colour};
            return copy(pen);
        }
        case ObjectKind::Palette: {
            // For a palette only the number of entries is returned, as one WORD, not the entries
            // themselves.
            const WORD count = static_cast<WORD>(object->palette.size());
            return copy(count);
        }
        case ObjectKind::Brush: {
            // Goes through brushOf so that a system brush reports its present colour.
            const gdi::Brush b = gdi::brushOf(*object);
            LOGBRUSH brush{b.style == gdi::Brush::Style::Null      ? BS_NULL
                           : b.style == gdi::Brush::Style::Pattern ? BS_PATTERN
                           : b.style == gdi::Brush::Style::Hatch   ? BS_HATCHED
                           : b.style == gdi::Brush::Style::Tile    ? BS_DIBPATTERN
                                                                   : BS_SOLID,
                           b.colour, object->hatch};
            return copy(brush);
        }
        case ObjectKind::Bitmap: {
            // The fourth value is the bytes in a row, rounded up to 16 bits: 3 pixels of 24 bits
            // are 72 bits, and (72 + 15) / 16 * 2 = 10 bytes.
            BITMAP bm{0,
                      object->width,
                      object->height,
                      (object->width * object->bitsPerPixel + 15) / 16 * 2,
                      1,
                      static_cast<BYTE>(object->bitsPerPixel)};
            return copy(bm);
        }
        default:
            return 0;
    }
}

BOOL UnrealizeObject(HGDIOBJ handle) {
    return gdi::findAnyObject(handle.value()) != nullptr;
}

std::size_t GdiObjectCount() {
    // Takes away the permanent objects, the default bitmap among them since stockMade counts it
    // too. A program that has deleted all it created gets 0, which makes the figure useful for
    // finding leaks.
    return gdi::table().objects.live() - gdi::kSysColourCount - gdi::table().stockMade;
}

// Regions.

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto region = std::make_unique<Object>(Object{ObjectKind::Region});
    region->region.unite(RECT{left, top, right, bottom});
    return HRGN{gdi::addObject(std::move(region))};
}

HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : HRGN{};
}

namespace {

// Gives the region calls their result code from the number of rectangles: none, one, or more.
int regionKind(const Region& r) {
    if (r.empty()) return NULLREGION;
    return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

void SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
    // The shape is replaced inside the existing object, so the handle stays the same. A bad handle
    // is passed over silently, as there is no result to report it.
    if (Object* region = findObject(handle.value(), ObjectKind::Region)) {
        region->region = Region(RECT{left, top, right, bottom});
    }
}

int CombineRgn(HRGN out, HRGN a, HRGN b, int mode) {
    Object* target = findObject(out.value(), ObjectKind::Region);
    Object* first = findObject(a.value(), ObjectKind::Region);
    Object* second = findObject(b.value(), ObjectKind::Region);
    // RGN_COPY does not use the second region, so its handle may be null in that mode only.
    if (!target || !first || (mode != RGN_COPY && !second)) return ERROR;
    // The work is done on a copy and stored at the end, so out may be the same region as a or b,
    // and an unknown mode leaves the target unchanged.
    Region result = first->region;
    switch (mode) {
        case RGN_AND:
            result.intersect(second->region);
            break;
        case RGN_OR:
            result.unite(second->region);
            break;
        case RGN_DIFF:
            result.subtract(second->region);
            break;
        case RGN_XOR: {
            // Joins what only b has with what only a has. If a spans x 0 to 10 and b spans 5 to 15
            // on the same rows, other becomes 10 to 15, result becomes 5 fewer columns, 0 to 5,
            // and their union is a complex region of two rectangles.
            Region other = second->region;
            other.subtract(first->region);
            result.subtract(second->region);
            result.unite(other);
            break;
        }
        case RGN_COPY:
            break;
        default:
            return ERROR;
    }
    target->region = std::move(result);
    return regionKind(target->region);
}

int OffsetRgn(HRGN handle, int dx, int dy) {
    Object* region = findObject(handle.value(), ObjectKind::Region);
    if (!region) return ERROR;
    region->region.offset(dx, dy);
    return regionKind(region->region);
}

int GetRgnBox(HRGN handle, RECT* box) {
    Object* region = findObject(handle.value(), ObjectKind::Region);
    if (!region || !box) return ERROR;
    *box = region->region.bounds();
    return regionKind(region->region);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
    Object* region = findObject(handle.value(), ObjectKind::Region);
    return region && region->region.contains({x, y});
}

namespace {

HRGN regionOf(Region shape) {
    auto region = std::make_unique<Object>(Object{ObjectKind::Region});
    region->region = std::move(shape);
    return HRGN{gdi::addObject(std::move(region))};
}

}  // namespace

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 2) return HRGN{};
    // The empty list of counts stands for a single outline made of all the points. Any fill mode
    // but WINDING is treated as alternate.
    return regionOf(Region::fromOutlines(std::span<const POINT>(points, count), {}, fillMode == WINDING));
}

HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons <= 0) return HRGN{};
    std::size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
        // Checked before the addition, so a negative count cannot turn into a huge unsigned total.
        // The outlines follow one another in points: counts of 3 and 4 mean that 7 points are
        // read.
        if (counts[i] < 2) return HRGN{};
        total += counts[i];
    }
    return regionOf(Region::fromOutlines(std::span<const POINT>(points, total), std::span<const int>(counts, polygons),
                                         fillMode == WINDING));
}

// The ellipse's outline through the centres of the box's edge pixels, and everything it encloses.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    // The corners may come in either order; they are sorted first.
    const RECT box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    // An empty box still yields a valid handle, to an empty region. Leaving here also keeps the
    // division by ry below from dividing by zero.
    if (IsRectEmpty(box)) return regionOf(Region());
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    std::vector<RECT> rows;
    for (int y = box.top; y < box.bottom; ++y) {
        // Each row is measured at its centre line, y + 0.5, as a fraction of the vertical radius.
        const double dy = (y + 0.5 - cy) / ry;
        if (dy * dy >= 1) continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        // Takes the pixels whose centres lie within the row's span, with to exclusive. In a 4 x 4
        // box at the origin, row 0 has dy = -0.75 and half about 1.32, so from = ceil(0.18) = 1
        // and to = ceil(2.82) = 3: pixels 1 and 2.
        const int from = static_cast<int>(std::ceil(cx - half - 0.5)),
                  to = static_cast<int>(std::ceil(cx + half - 0.5));
        rows.push_back(RECT{from, y, to, y + 1});
    }
    // Each rectangle is one pixel high on its own row, so they cannot overlap, as fromDisjoint
    // requires.
    return regionOf(Region::fromDisjoint(std::move(rows)));
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Object* first = findObject(a.value(), ObjectKind::Region);
    Object* second = findObject(b.value(), ObjectKind::Region);
    // An invalid handle equals nothing, not even itself.
    return first && second && first->region == second->region;
}

bool gdi::SetRegionShape(HRGN handle, const Region& shape) {
    Object* region = findObject(handle.value(), ObjectKind::Region);
    if (!region) return false;
    region->region = shape;
    return true;
}

const Region* RegionOf(HRGN handle) {
    Object* region = findObject(handle.value(), ObjectKind::Region);
    // Points into the object held by the table, so it must not be kept after the region is
    // deleted, and it shows later changes made through the handle.
    return region ? &region->region : nullptr;
}

}  // namespace vistrel
