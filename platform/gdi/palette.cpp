// Palettes as colour tables. The drivers draw 24-bit colour, so a palette only decides what an index colour
// (high byte 1) stands for and, on a display that reports a hardware palette, which entry a palette-relative
// colour (high byte 2) takes. Pens, brushes and text keep the colours they were given and are resolved against
// the palette selected at the moment they draw.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_device.h"
#include "platform/gdi/objects.h"

namespace vistrel {
namespace gdi {

namespace {

// Turns the colour values callers pass into plain RGB and manages the palette objects behind them.
// resolveColour is the meeting point: it picks a case from the high byte and reads the entries of
// the palette selected in the context, or a default table. The functions outside the gdi namespace
// find palettes by handle to create, select, read or change them. The reported display size is one
// value shared by every context, and while it is 0 palette-relative colours keep their RGB and
// RealizePalette returns 0.
int reportedPaletteSize = 0;

Colour entryColour(const PALETTEENTRY& e) {
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// Returns a reference into the palette object itself, so don't keep it across a call that may
// resize or delete that palette. A missing or empty palette gives the default entries, copied once
// on first use.
const std::vector<PALETTEENTRY>& selectedEntries(const Context& c) {
    if (const Object* palette = findObject(c.state.palette, ObjectKind::Palette); palette && !palette->palette.empty())
        return palette->palette;
    static const std::vector<PALETTEENTRY> fallback(DefaultPaletteEntries().begin(), DefaultPaletteEntries().end());
    return fallback;
}

bool onPaletteDevice(const Context& c) {
    return reportedPaletteSize > 0 && c.device && c.device->info().technology == Technology::RasterDisplay;
}

// Compares squared RGB distances; -1 means no candidate yet. Against black, grey 128 and white,
// the colour (200, 200, 200) scores 120000, 15552 and 9075, so index 2 wins. The strict comparison
// gives ties to the lowest index, and an empty list gives 0.
UINT nearestIndex(const std::vector<PALETTEENTRY>& entries, Colour colour) {
    UINT best = 0;
    long bestDistance = -1;
    for (UINT i = 0; i < entries.size(); ++i) {
        const long dr = long{entries[i].peRed} - GetRValue(colour);
        const long dg = long{entries[i].peGreen} - GetGValue(colour);
        const long db = long{entries[i].peBlue} - GetBValue(colour);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
}

}  // namespace

void SetDisplayPaletteSize(int entries) {
    reportedPaletteSize = std::clamp(entries, 0, 256);
}

int DisplayPaletteSize() {
    return reportedPaletteSize;
}

Colour resolveColour(const Context& c, COLORREF colour) {
    const Colour rgb = colour & 0x00FFFFFF;
    switch (colour >> 24) {
        case 1: {
            const auto& entries = selectedEntries(c);
            const WORD index = LOWORD(colour);
            // An index past the end takes entry 0: 0x01000005 reads entry 5, but entry 0 in a
            // palette of four.
            return entryColour(entries[index < entries.size() ? index : 0]);
        }
        case 2:
            if (!onPaletteDevice(c)) return rgb;
            return entryColour(selectedEntries(c)[nearestIndex(selectedEntries(c), rgb)]);
        default:
            return rgb;
    }
}

}  // namespace gdi

using gdi::findContext;
using gdi::findObject;
using gdi::Object;
using gdi::ObjectKind;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0) return HPALETTE{};
    auto object = std::make_unique<Object>(Object{ObjectKind::Palette});
    // The entries are copied, so the caller may free its LOGPALETTE afterwards; palNumEntries must
    // match the entries that really follow it.
    object->palette.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return HPALETTE{gdi::addObject(std::move(object))};
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*background*/) {
    gdi::Context* c = findContext(dc);
    Object* object = findObject(palette.value(), ObjectKind::Palette);
    // Both handles are checked before anything changes, so a failed call leaves the selection and
    // the counts alone.
    if (!c || !object) return HPALETTE{};
    if (gdi::Recorder* r = gdi::recorderOf(*c)) r->select(palette.value());
    const WORD old = c->state.palette;
    // selectedIn counts the contexts holding an object. Selecting the same palette again goes down
    // and up by one, for example 1, 0, 1, and so leaves the count as it was.
    if (Object* previous = gdi::findAnyObject(old)) --previous->selectedIn;
    ++object->selectedIn;
    c->state.palette = palette.value();
    return HPALETTE{old};
}

UINT RealizePalette(HDC dc) {
    gdi::Context* c = findContext(dc);
    if (!c || gdi::Recorded(dc, gdi::MetaFunction::RealizePalette, {})) return 0;
    const Object* palette = findObject(c->state.palette, ObjectKind::Palette);
    if (!gdi::onPaletteDevice(*c) || !palette || palette->stock) return 0;
    // Nothing is loaded into a device; the result is only the number of entries that would fit,
    // such as 256 for a palette of 300 on a display of 256.
    return static_cast<UINT>(std::min<std::size_t>(palette->palette.size(), gdi::reportedPaletteSize));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    const Object* object = findObject(palette.value(), ObjectKind::Palette);
    if (!object || !entries || start >= object->palette.size()) return 0;
    // The check that start lies below the size keeps this unsigned subtraction from wrapping. With
    // 16 entries, start 10 and count 20 give 6.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(object->palette.size()) - start);
    std::copy_n(object->palette.begin() + start, n, entries);
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Object* object = findObject(palette.value(), ObjectKind::Palette);
    if (!object || object->stock || !entries || start >= object->palette.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(object->palette.size()) - start);
    std::copy_n(entries, n, object->palette.begin() + start);
    return n;
}

// Only entries marked for animation change, as on a palette display.
void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Object* object = findObject(palette.value(), ObjectKind::Palette);
    if (!object || object->stock || !entries || start >= object->palette.size()) return;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(object->palette.size()) - start);
    for (UINT i = 0; i < n; ++i) {
        PALETTEENTRY& e = object->palette[start + i];
        // The whole entry is replaced, flags included, so a new entry without PC_RESERVED takes no
        // part in later animations.
        if (e.peFlags & PC_RESERVED) e = entries[i];
    }
}

BOOL ResizePalette(HPALETTE palette, UINT entries) {
    Object* object = findObject(palette.value(), ObjectKind::Palette);
    if (!object || object->stock || entries == 0 || entries > 0xFFFF) return false;
    // Entries added by growing are zeroed, which makes them black and not marked for animation.
    object->palette.resize(entries);
    return true;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
    const Object* object = findObject(palette.value(), ObjectKind::Palette);
    // The empty case must be caught here, since nearestIndex would answer 0 as if an entry
    // existed.
    if (!object || object->palette.empty()) return static_cast<UINT>(-1);
    return gdi::nearestIndex(object->palette, colour & 0x00FFFFFF);
}

COLORREF GetNearestColor(HDC dc, COLORREF colour) {
    gdi::Context* c = findContext(dc);
    return c ? gdi::resolveColour(*c, colour) : static_cast<COLORREF>(-1);
}

// Only tells whether the context exists; no pixels are redrawn.
int UpdateColors(HDC dc) {
    return findContext(dc) ? 1 : 0;
}

}  // namespace vistrel
