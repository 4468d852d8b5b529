// Drawing and text: each call maps its logical coordinates to the device, sets the clip and hands the device
// the shapes in pixels. One-pixel lines along an axis become filled rectangles, so that they land on exactly
// the pixels they name and an inverting pen restores what it crosses when drawn again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_device.h"
#include "platform/gdi/objects.h"

namespace vistrel {

using gdi::Context;
using gdi::findContext;
using gdi::findObject;
using gdi::Object;
using gdi::ObjectKind;

namespace {

gdi::Pen currentPen(const Context& c) {
    Object* pen = findObject(c.state.pen, ObjectKind::Pen);
    gdi::Pen p = pen ? pen->pen : gdi::Pen{};
    if (p.width > 1)
        p.width = std::max(1, static_cast<int>(std::lround(p.width * std::fabs(gdi::scaleX(c.state.map)))));
    if (p.width == 0) p.width = 1;
    return p;
}

// A pattern brush's set bits are its light pixels: they take the background colour and the clear bits the
// text colour, as a monochrome bitmap does in a colour context.
gdi::Brush withColours(gdi::Brush b, const Context& c) {
    b.foreground = c.state.text;
    b.background = c.state.background;
    return b;
}

gdi::Brush brushOf(const Context& c, WORD handle) {
    Object* brush = findObject(handle, ObjectKind::Brush);
    gdi::Brush b = brush ? gdi::brushOf(*brush) : gdi::Brush{gdi::Brush::Style::Null};
    return withColours(b, c);
}

gdi::Brush solid(gdi::Colour colour) {
    return gdi::Brush{gdi::Brush::Style::Solid, colour};
}

POINT brushOrigin(const Context& c) {
    return POINT{c.state.brushOrg.x + c.origin.x, c.state.brushOrg.y + c.origin.y};
}

bool inverting(const Context& c) {
    return c.state.rop2 == R2_NOT || c.state.rop2 == R2_XORPEN;
}

void paintRect(Context& c, const RECT& r, const gdi::Pen& pen) {
    if (inverting(c)) {
        c.device->invert(r);
    } else {
        c.device->fill(r, solid(pen.colour), brushOrigin(c));
    }
}

// A line in device pixels from a to b, b not drawn.
void deviceLine(Context& c, POINT a, POINT b, const gdi::Pen& pen) {
    if (pen.style == gdi::Pen::Style::Null) return;
    if (pen.width <= 1 && pen.style == gdi::Pen::Style::Solid && (a.y == b.y || a.x == b.x)) {
        if (a.y == b.y && a.x != b.x) {
            paintRect(c, a.x < b.x ? RECT{a.x, a.y, b.x, a.y + 1} : RECT{b.x + 1, a.y, a.x + 1, a.y + 1}, pen);
        } else if (a.x == b.x && a.y != b.y) {
            paintRect(c, a.y < b.y ? RECT{a.x, a.y, a.x + 1, b.y} : RECT{a.x, b.y + 1, a.x + 1, a.y + 1}, pen);
        }
        return;
    }
    if (inverting(c)) {
        // Step along the line and invert each pixel once.
        const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
        const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        int err = dx + dy;
        POINT p = a;
        while (p != b) {
            c.device->invert(RECT{p.x, p.y, p.x + 1, p.y + 1});
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, p.x += sx;
            if (e2 <= dx) err += dx, p.y += sy;
        }
        return;
    }
    const POINT points[] = {a, b};
    c.device->polyline(points, pen);
}

Context* drawable(HDC dc) {
    Context* c = findContext(dc);
    return c && gdi::prepare(*c) ? c : nullptr;
}

}  // namespace

DWORD MoveTo(HDC dc, int x, int y) {
    Context* c = findContext(dc);
    if (!c) return 0;
    const POINT old = c->state.position;
    c->state.position = {x, y};
    return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}

BOOL LineTo(HDC dc, int x, int y) {
    Context* c = findContext(dc);
    if (!c) return false;
    const POINT from = c->state.position;
    c->state.position = {x, y};
    if (!gdi::prepare(*c)) return true;
    deviceLine(*c, gdi::toDevice(*c, from), gdi::toDevice(*c, {x, y}), currentPen(*c));
    return true;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    Context* c = drawable(dc);
    if (!c || !points || count < 2) return c != nullptr;
    const gdi::Pen pen = currentPen(*c);
    for (int i = 1; i < count; ++i) {
        deviceLine(*c, gdi::toDevice(*c, points[i - 1]), gdi::toDevice(*c, points[i]), pen);
    }
    return true;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    Context* c = drawable(dc);
    if (!c || !points || count < 2) return c != nullptr;
    std::vector<POINT> device;
    for (int i = 0; i < count; ++i) device.push_back(gdi::toDevice(*c, points[i]));
    c->device->polygon(device, currentPen(*c), brushOf(*c, c->state.brush), brushOrigin(*c));
    return true;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Context* c = drawable(dc);
    if (!c) return false;
    const RECT r = gdi::toDeviceRect(*c, RECT{left, top, right, bottom});
    if (IsRectEmpty(r)) return true;
    const gdi::Pen pen = currentPen(*c);
    const int w = pen.style == gdi::Pen::Style::Null
                      ? 0
                      : std::min({pen.width, (r.right - r.left + 1) / 2, (r.bottom - r.top + 1) / 2});
    const gdi::Brush brush = brushOf(*c, c->state.brush);
    const RECT inside{r.left + w, r.top + w, r.right - w, r.bottom - w};
    if (brush.style != gdi::Brush::Style::Null && !IsRectEmpty(inside)) c->device->fill(inside, brush, brushOrigin(*c));
    if (w > 0) {
        paintRect(*c, RECT{r.left, r.top, r.right, r.top + w}, pen);
        paintRect(*c, RECT{r.left, r.bottom - w, r.right, r.bottom}, pen);
        paintRect(*c, RECT{r.left, r.top + w, r.left + w, r.bottom - w}, pen);
        paintRect(*c, RECT{r.right - w, r.top + w, r.right, r.bottom - w}, pen);
    }
    return true;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    Context* c = drawable(dc);
    if (!c) return false;
    c->device->ellipse(gdi::toDeviceRect(*c, RECT{left, top, right, bottom}), currentPen(*c),
                       brushOf(*c, c->state.brush), brushOrigin(*c));
    return true;
}

namespace {

bool patternOperation(Context& c, const RECT& r, DWORD rop) {
    switch (rop) {
        case PATCOPY:
            c.device->fill(r, brushOf(c, c.state.brush), brushOrigin(c));
            return true;
        case PATINVERT:
            c.device->xorPattern(r, brushOf(c, c.state.brush), brushOrigin(c));
            return true;
        case DSTINVERT:
            c.device->invert(r);
            return true;
        case BLACKNESS:
            c.device->fill(r, solid(0), {});
            return true;
        case WHITENESS:
            c.device->fill(r, solid(0x00FFFFFF), {});
            return true;
        default:
            return false;
    }
}

gdi::Raster sourceOperation(DWORD rop, bool* known) {
    *known = true;
    switch (rop) {
        case SRCCOPY:
            return gdi::Raster::Copy;
        case SRCAND:
            return gdi::Raster::SourceAnd;
        case SRCPAINT:
            return gdi::Raster::SourcePaint;
        case SRCINVERT:
            return gdi::Raster::SourceInvert;
        case NOTSRCCOPY:
            return gdi::Raster::NotSource;
        default:
            *known = false;
            return gdi::Raster::Copy;
    }
}

}  // namespace

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    Context* c = drawable(dc);
    if (!c) return false;
    return patternOperation(*c, gdi::toDeviceRect(*c, RECT{x, y, x + width, y + height}), rop);
}

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
    Context* c = drawable(dc);
    if (!c) return false;
    const RECT destination = gdi::toDeviceRect(*c, RECT{x, y, x + width, y + height});
    if (patternOperation(*c, destination, rop)) return true;
    bool known = false;
    const gdi::Raster op = sourceOperation(rop, &known);
    Context* from = findContext(source);
    if (!known || !from || !from->device) return false;
    const RECT sourceRect = gdi::toDeviceRect(*from, RECT{sx, sy, sx + sw, sy + sh});
    gdi::Device::MonoColours colours;
    colours.map = from->device->info().bitsPerPixel == 1 && c->device->info().bitsPerPixel != 1;
    colours.black = c->state.text;
    colours.white = c->state.background;
    return c->device->blit(destination, *from->device, {sourceRect.left, sourceRect.top},
                           {sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top}, op, colours);
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    Context* from = findContext(source);
    if (!from) {
        Context* c = drawable(dc);
        return c && patternOperation(*c, gdi::toDeviceRect(*c, RECT{x, y, x + width, y + height}), rop);
    }
    // The source extent is the destination's in device units, measured back in the source's own units.
    Context* c = findContext(dc);
    if (!c) return false;
    const RECT d = gdi::toDeviceRect(*c, RECT{x, y, x + width, y + height});
    const POINT s0 = gdi::toDevice(*from, {sx, sy});
    const POINT s1 = gdi::toLogical(*from, {s0.x + d.right - d.left, s0.y + d.bottom - d.top});
    return StretchBlt(dc, x, y, width, height, source, sx, sy, s1.x - sx, s1.y - sy, rop);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    Context* c = drawable(dc);
    if (!c) return static_cast<COLORREF>(-1);
    c->device->setPixel(gdi::toDevice(*c, {x, y}), colour);
    return colour;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Context* c = findContext(dc);
    if (!c || !c->device) return static_cast<COLORREF>(-1);
    const POINT p = gdi::toDevice(*c, {x, y});
    if (!gdi::drawableRegion(*c).contains(p)) return static_cast<COLORREF>(-1);
    return static_cast<COLORREF>(c->device->pixel(p));
}

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    Context* c = drawable(dc);
    if (!c || !r || !findObject(brush.value(), ObjectKind::Brush)) return 0;
    c->device->fill(gdi::toDeviceRect(*c, *r), brushOf(*c, brush.value()), brushOrigin(*c));
    return 1;
}

int FrameRect(HDC dc, const RECT* r, HBRUSH brush) {
    Context* c = drawable(dc);
    if (!c || !r || !findObject(brush.value(), ObjectKind::Brush)) return 0;
    const RECT d = gdi::toDeviceRect(*c, *r);
    if (IsRectEmpty(d)) return 1;
    const gdi::Brush b = brushOf(*c, brush.value());
    for (const RECT& edge :
         {RECT{d.left, d.top, d.right, d.top + 1}, RECT{d.left, d.bottom - 1, d.right, d.bottom},
          RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}}) {
        if (!IsRectEmpty(edge)) c->device->fill(edge, b, brushOrigin(*c));
    }
    return 1;
}

void InvertRect(HDC dc, const RECT* r) {
    Context* c = drawable(dc);
    if (c && r) c->device->invert(gdi::toDeviceRect(*c, *r));
}

void DrawFocusRect(HDC dc, const RECT* r) {
    Context* c = drawable(dc);
    if (!c || !r) return;
    const RECT d = gdi::toDeviceRect(*c, *r);
    const int w = d.right - d.left, h = d.bottom - d.top;
    if (w <= 0 || h <= 0) return;
    // Every other pixel of one walk round the edge, so that no pixel is inverted twice.
    const int perimeter = w == 1 || h == 1 ? w * h : 2 * (w + h) - 4;
    for (int k = 0; k < perimeter; k += 2) {
        POINT p;
        if (k < w) {
            p = {d.left + k, d.top};
        } else if (k < w + h - 1) {
            p = {d.right - 1, d.top + (k - w + 1)};
        } else if (k < 2 * w + h - 2) {
            p = {d.right - 1 - (k - (w + h - 2)), d.bottom - 1};
        } else {
            p = {d.left, d.bottom - 1 - (k - (2 * w + h - 3))};
        }
        c->device->invert(RECT{p.x, p.y, p.x + 1, p.y + 1});
    }
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    Context* c = drawable(dc);
    const Region* shape = RegionOf(region);
    if (!c || !shape || !findObject(brush.value(), ObjectKind::Brush)) return false;
    for (RECT r : shape->rects()) {
        OffsetRect(&r, c->origin.x, c->origin.y);
        c->device->fill(r, brushOf(*c, brush.value()), brushOrigin(*c));
    }
    return true;
}

BOOL InvertRgn(HDC dc, HRGN region) {
    Context* c = drawable(dc);
    const Region* shape = RegionOf(region);
    if (!c || !shape) return false;
    for (RECT r : shape->rects()) {
        OffsetRect(&r, c->origin.x, c->origin.y);
        c->device->invert(r);
    }
    return true;
}

// Text.

namespace {

// Advance of each character in logical units: the device font's width table measured back through the mapping.
int logicalAdvance(const Context& c, const gdi::FontMetricsInfo& m, BYTE ch) {
    return static_cast<int>(std::lround(m.advances[ch] / std::fabs(gdi::scaleX(c.state.map))));
}

int logicalHeight(const Context& c, int pixels) {
    return static_cast<int>(std::lround(pixels / std::fabs(gdi::scaleY(c.state.map))));
}

int logicalWidth(const Context& c, int pixels) {
    return static_cast<int>(std::lround(pixels / std::fabs(gdi::scaleX(c.state.map))));
}

BOOL drawText(HDC dc, int x, int y, UINT options, const RECT* box, const char* text, UINT count, const int* dx) {
    Context* c = findContext(dc);
    if (!c) return false;
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    const gdi::FontMetricsInfo& m = font->metrics();
    const auto* bytes = reinterpret_cast<const BYTE*>(text ? text : "");
    // Logical x of every character and of the end.
    std::vector<int> at(count + 1);
    for (UINT i = 0; i < count; ++i) {
        at[i + 1] = at[i] + (dx ? dx[i] : logicalAdvance(*c, m, bytes[i]) + c->state.charExtra);
    }
    const UINT align = c->state.align;
    if (align & TA_UPDATECP) x = c->state.position.x, y = c->state.position.y;
    int start = x;
    if ((align & TA_CENTER) == TA_CENTER) {
        start = x - at[count] / 2;
    } else if (align & TA_RIGHT) {
        start = x - at[count];
    }
    if (align & TA_UPDATECP) c->state.position.x = (align & TA_RIGHT) ? start : start + at[count];
    if (!gdi::prepare(*c)) return true;

    const POINT origin = gdi::toDevice(*c, {start, y});
    double baseline = origin.y;
    if ((align & TA_BASELINE) == TA_BASELINE) {
        baseline = origin.y;
    } else if (align & TA_BOTTOM) {
        baseline = origin.y - m.descent;
    } else {
        baseline = origin.y + m.ascent;
    }
    std::vector<double> offsets(count);
    for (UINT i = 0; i < count; ++i) offsets[i] = gdi::toDevice(*c, {start + at[i], y}).x - origin.x;
    const int end = gdi::toDevice(*c, {start + at[count], y}).x;

    if (box && (options & ETO_CLIPPED)) {
        Region clip = gdi::drawableRegion(*c);
        clip.intersect(gdi::toDeviceRect(*c, *box));
        c->device->setClip(clip);
    }
    if (box && (options & ETO_OPAQUE)) c->device->fill(gdi::toDeviceRect(*c, *box), solid(c->state.background), {});
    gdi::TextRun run;
    run.x = origin.x;
    run.baseline = baseline;
    run.text = std::span<const BYTE>(bytes, count);
    run.offsets = offsets;
    run.colour = c->state.text;
    run.opaque = c->state.backgroundMode == OPAQUE && !(box && (options & ETO_OPAQUE));
    run.background = c->state.background;
    const int top = static_cast<int>(std::lround(baseline)) - m.ascent;
    run.opaqueBox = RECT{std::min(origin.x, end), top, std::max(origin.x, end), top + m.height};
    c->device->text(run, *font);
    return true;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
    return count >= 0 && drawText(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, const char* text, UINT count, const int* dx) {
    return drawText(dc, x, y, options, r, text, count, dx);
}

BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size) {
    Context* c = findContext(dc);
    if (!c || !size || count < 0 || (count > 0 && !text)) return false;
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    const gdi::FontMetricsInfo& m = font->metrics();
    int width = 0;
    for (int i = 0; i < count; ++i) {
        width += logicalAdvance(*c, m, static_cast<BYTE>(text[i])) + c->state.charExtra;
    }
    *size = SIZE{width, logicalHeight(*c, m.height)};
    return true;
}

DWORD GetTextExtent(HDC dc, const char* text, int count) {
    SIZE s;
    if (!GetTextExtentPoint(dc, text, count, &s)) return 0;
    return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

namespace {

TEXTMETRIC textMetrics(const Context& c, const gdi::FontMetricsInfo& m) {
    TEXTMETRIC tm;
    tm.tmHeight = logicalHeight(c, m.height);
    tm.tmAscent = logicalHeight(c, m.ascent);
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = logicalHeight(c, m.internalLeading);
    tm.tmExternalLeading = logicalHeight(c, m.externalLeading);
    tm.tmAveCharWidth = logicalWidth(c, m.averageWidth);
    tm.tmMaxCharWidth = logicalWidth(c, m.maxWidth);
    tm.tmWeight = m.weight;
    tm.tmItalic = m.italic;
    tm.tmUnderlined = m.underline;
    tm.tmStruckOut = m.strikeOut;
    tm.tmPitchAndFamily = m.pitchAndFamily;
    tm.tmOverhang = logicalWidth(c, m.overhang);
    tm.tmCharSet = ANSI_CHARSET;
    return tm;
}

}  // namespace

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    Context* c = findContext(dc);
    if (!c || !metrics) return false;
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    *metrics = textMetrics(*c, font->metrics());
    return true;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths) {
    Context* c = findContext(dc);
    if (!c || !widths || first > last || last > 255) return false;
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    for (UINT ch = first; ch <= last; ++ch)
        widths[ch - first] = logicalAdvance(*c, font->metrics(), static_cast<BYTE>(ch));
    return true;
}

int GetTextFace(HDC dc, int count, char* face) {
    Context* c = findContext(dc);
    Object* font = c ? findObject(c->state.font, ObjectKind::Font) : nullptr;
    if (!font || !face || count <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(std::strlen(font->font.lfFaceName), count - 1);
    std::memcpy(face, font->font.lfFaceName, n);
    face[n] = 0;
    return static_cast<int>(n);
}

int EnumFonts(HDC dc, const char* face, FONTENUMPROC proc, LPARAM data) {
    Context* c = findContext(dc);
    gdi::Device* device = c ? (c->device ? c->device : c->maker) : nullptr;
    if (!device || !proc) return 0;
    int result = 1;
    for (const gdi::FaceInfo& info : device->faces()) {
        if (face && *face && strcasecmp(face, info.face.c_str()) != 0) continue;
        LOGFONT lf;
        lf.lfHeight = logicalHeight(*c, 16);
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = info.pitchAndFamily;
        lf.lfCharSet = ANSI_CHARSET;
        std::strncpy(lf.lfFaceName, info.face.c_str(), LF_FACESIZE - 1);
        gdi::FontRequest request;
        request.height = 16;
        request.face = info.face;
        request.pitchAndFamily = info.pitchAndFamily;
        const auto made = device->makeFont(request);
        TEXTMETRIC tm;
        if (made) tm = textMetrics(*c, made->metrics());
        result = proc(&lf, &tm, info.scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, data);
        if (!result) break;
    }
    return result;
}

}  // namespace vistrel
