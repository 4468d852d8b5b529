// Drawing on Cairo surfaces. Shapes are drawn without anti-aliasing at pixel centres, so that rectangles and
// lines cover whole pixels; text is placed glyph by glyph at the offsets GDI gives and carries its characters,
// which keeps it searchable in a PDF.
#include "platform/drivers/common/cairo_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "include/vistrel/ansi.h"

namespace vistrel::drivers {

namespace {

void setColour(cairo_t* cr, gdi::Colour c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

uint32_t toPixel(gdi::Colour c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

gdi::Colour fromPixel(uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// A surface that Cairo could not make, or that a failed drawing left in error, is never a source: Cairo loses
// the pattern it makes for it and leaves the context it is set on in error, drawing nothing more.
bool usable(cairo_surface_t* surface) {
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

CairoDevice::CairoDevice(cairo_surface_t* surface, gdi::DeviceInfo info, double pixelScale)
    : surface_(cairo_surface_reference(surface)), info_(info), scale_(pixelScale), fonts_([&] {
          cairo_matrix_t m;
          cairo_matrix_init_scale(&m, pixelScale, pixelScale);
          return m;
      }()) {
    // The region is the one part that may run out of memory; the surface is let go if it does.
    try {
        clip_ = Region(RECT{0, 0, info_.width, info_.height});
    } catch (...) {
        cairo_surface_destroy(surface_);
        throw;
    }
    makeContext();
}

CairoDevice::~CairoDevice() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void CairoDevice::makeContext() {
    if (cr_) cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    cairo_translate(cr_, offsetX_, offsetY_);
    cairo_scale(cr_, scale_, scale_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    clipStale_ = true;
}

void CairoDevice::replaceSurface(cairo_surface_t* surface, int width, int height) {
    settle();
    cairo_surface_destroy(surface_);
    surface_ = cairo_surface_reference(surface);
    info_.width = width;
    info_.height = height;
    makeContext();
    clip_ = Region(RECT{0, 0, width, height});
}

void CairoDevice::setSurfaceOffset(double x, double y) {
    offsetX_ = x;
    offsetY_ = y;
    makeContext();
    setClip(clip_);
}

bool CairoDevice::isImage() const {
    return cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE;
}

// The clip reaches Cairo only when Cairo draws: the pixels that are set directly (solid fills and text on
// windows and bitmaps) are clipped here, and most of a window's drawing then never pays for Cairo's clip.
void CairoDevice::setClip(const Region& clip) {
    clip_ = clip;
    clip_.intersect(RECT{0, 0, info_.width, info_.height});
    clipStale_ = true;
}

void CairoDevice::settle() const {
    if (dirty_) cairo_surface_mark_dirty(surface_);
    dirty_ = direct_ = false;
}

// Once a drawing has failed (text that FreeType cannot draw, say), Cairo refuses every later drawing on the
// context, and on the surface too, and each time the source of the context is asked for hands out a new pattern
// that nothing frees. A failed context is replaced before the next drawing, and a failed picture moves to a new
// surface, so that a damaged request loses only itself.
void CairoDevice::replaceFailedContext() {
    if (isImage() && !usable(surface_)) {
        moveToNewSurface();
    } else if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        makeContext();
    }
}

// Cairo keeps the pixels of a surface in error: they are copied row by row to a new surface of its size and
// format, which the device draws on from then on.
void CairoDevice::moveToNewSurface() {
    const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
    cairo_surface_t* fresh = cairo_image_surface_create(cairo_image_surface_get_format(surface_), width, height);
    const unsigned char* from = cairo_image_surface_get_data(surface_);
    if (!usable(fresh) || !from) {
        cairo_surface_destroy(fresh);
        return;
    }
    cairo_surface_flush(fresh);
    unsigned char* to = cairo_image_surface_get_data(fresh);
    const int fromStride = cairo_image_surface_get_stride(surface_), toStride = cairo_image_surface_get_stride(fresh);
    for (int y = 0; y < height; ++y) {
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride, from + static_cast<std::ptrdiff_t>(y) * fromStride,
                    static_cast<std::size_t>(std::min(fromStride, toStride)));
    }
    cairo_surface_mark_dirty(fresh);
    cairo_surface_destroy(surface_);
    surface_ = fresh;
    makeContext();
}

void CairoDevice::applyClip() {
    settle();
    replaceFailedContext();
    if (!clipStale_) return;
    cairo_reset_clip(cr_);
    for (const RECT& r : clip_.rects()) cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (clip_.empty()) cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
    clipStale_ = false;
}

bool CairoDevice::drawsPixels() const {
    return isImage() && scale_ == 1 && offsetX_ == 0 && offsetY_ == 0 &&
           cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24;
}

// Pixels set directly are announced to Cairo once, before Cairo next draws or the surface is handed out, rather
// than after every fill and run of text.
CairoDevice::Pixels CairoDevice::pixels() {
    if (!direct_) {
        cairo_surface_flush(surface_);
        direct_ = true;
    }
    return Pixels{cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_),
                  RECT{0, 0, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)}};
}

// The parts of r that the clip and the surface leave, calling fn(piece) for each.
template <class Fn>
void CairoDevice::eachClipped(const Pixels& p, const RECT& r, Fn fn) {
    for (const RECT& c : clip_.rects()) {
        RECT piece;
        if (!IntersectRect(&piece, c, r) || !IntersectRect(&piece, piece, p.bounds)) continue;
        fn(piece);
    }
}

template <class Fn>
void CairoDevice::eachPixel(const RECT& r, Fn fn) {
    if (!isImage()) return;
    settle();
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    Region area = clip_;
    area.intersect(r);
    area.intersect(RECT{0, 0, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)});
    for (const RECT& piece : area.rects()) {
        for (int y = piece.top; y < piece.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = piece.left; x < piece.right; ++x) fn(x, y, row[x]);
        }
    }
    cairo_surface_mark_dirty(surface_);
}

namespace {

// The colour of tile pixel (x, y) of a brush, or none where a transparent hatch leaves a gap.
std::optional<gdi::Colour> brushPixel(const gdi::Brush& brush, int x, int y) {
    switch (brush.style) {
        case gdi::Brush::Style::Pattern:
            return (brush.pattern[y] & (0x80 >> x)) ? brush.background : brush.foreground;
        case gdi::Brush::Style::Hatch:
            if (brush.pattern[y] & (0x80 >> x)) return brush.colour;
            if (brush.transparentGaps) return std::nullopt;
            return brush.background;
        case gdi::Brush::Style::Tile:
            return brush.tile->pixels[static_cast<std::size_t>(y) * brush.tile->width + x];
        default:
            return brush.colour;
    }
}

bool isTiled(const gdi::Brush& brush) {
    return brush.style == gdi::Brush::Style::Pattern || brush.style == gdi::Brush::Style::Hatch ||
           (brush.style == gdi::Brush::Style::Tile && brush.tile && brush.tile->width > 0 && brush.tile->height > 0);
}

SIZE tileSize(const gdi::Brush& brush) {
    if (brush.style == gdi::Brush::Style::Tile) return {brush.tile->width, brush.tile->height};
    return {8, 8};
}

}  // namespace

void CairoDevice::setSource(const gdi::Brush& brush, POINT origin) {
    if (!isTiled(brush)) {
        setColour(cr_, brush.colour);
        return;
    }
    const SIZE size = tileSize(brush);
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < size.cy; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < size.cx; ++x) {
            const auto c = brushPixel(brush, x, y);
            row[x] = c ? toPixel(*c) : 0;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -origin.x, -origin.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

void CairoDevice::fill(const RECT& r, const gdi::Brush& brush, POINT brushOrigin) {
    if (brush.style == gdi::Brush::Style::Null || IsRectEmpty(r)) return;
    if (drawsPixels() && fillPixels(r, brush, brushOrigin)) return;
    applyClip();
    setSource(brush, brushOrigin);
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr_);
}

// What Cairo gives for a rectangle on whole pixels without anti-aliasing, set directly: a solid colour, or a
// brush's tile repeated from the brush origin, whose transparent gaps leave the pixels under them.
bool CairoDevice::fillPixels(const RECT& r, const gdi::Brush& brush, POINT origin) {
    const Pixels p = pixels();
    if (brush.style == gdi::Brush::Style::Solid) {
        const uint32_t colour = toPixel(brush.colour);
        eachClipped(p, r, [&](const RECT& piece) {
            for (int y = piece.top; y < piece.bottom; ++y)
                std::fill(p.row(y) + piece.left, p.row(y) + piece.right, colour);
        });
    } else if (isTiled(brush)) {
        const SIZE size = tileSize(brush);
        std::vector<uint32_t> tile(static_cast<std::size_t>(size.cx) * size.cy);
        std::vector<BYTE> gap(tile.size());
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                const auto c = brushPixel(brush, x, y);
                tile[static_cast<std::size_t>(y) * size.cx + x] = c ? toPixel(*c) : 0;
                gap[static_cast<std::size_t>(y) * size.cx + x] = !c;
            }
        }
        const auto wrap = [](long long v, int n) { return static_cast<int>(((v % n) + n) % n); };
        eachClipped(p, r, [&](const RECT& piece) {
            for (int y = piece.top; y < piece.bottom; ++y) {
                uint32_t* row = p.row(y);
                const std::size_t line = static_cast<std::size_t>(wrap(0LL + y - origin.y, size.cy)) * size.cx;
                int tx = wrap(0LL + piece.left - origin.x, size.cx);
                for (int x = piece.left; x < piece.right; ++x) {
                    if (!gap[line + tx]) row[x] = tile[line + tx];
                    if (++tx == size.cx) tx = 0;
                }
            }
        });
    } else {
        return false;
    }
    dirty_ = true;
    return true;
}

void CairoDevice::invert(const RECT& r) {
    eachPixel(r, [](int, int, uint32_t& p) { p ^= 0x00FFFFFF; });
}

void CairoDevice::xorPattern(const RECT& r, const gdi::Brush& brush, POINT origin) {
    blit(r, nullptr, {}, {}, 0x005A0049, brush, origin, {});
}

namespace {

// Dash lengths of the styled one-pixel pens, in pixels on and off.
constexpr double kDash[] = {18, 6};
constexpr double kDot[] = {3, 3};
constexpr double kDashDot[] = {9, 6, 3, 6};
constexpr double kDashDotDot[] = {9, 3, 3, 3, 3, 3};

void setDashes(cairo_t* cr, const gdi::Pen& pen) {
    if (pen.width > 1) return;
    switch (pen.style) {
        case gdi::Pen::Style::Dash:
            cairo_set_dash(cr, kDash, 2, 0);
            break;
        case gdi::Pen::Style::Dot:
            cairo_set_dash(cr, kDot, 2, 0);
            break;
        case gdi::Pen::Style::DashDot:
            cairo_set_dash(cr, kDashDot, 4, 0);
            break;
        case gdi::Pen::Style::DashDotDot:
            cairo_set_dash(cr, kDashDotDot, 6, 0);
            break;
        default:
            break;
    }
}

void strokeWith(cairo_t* cr, const gdi::Pen& pen) {
    setColour(cr, pen.colour);
    cairo_set_line_width(cr, std::max(1, pen.width));
    // Wide pens have round ends and joins; a one-pixel line has none to speak of.
    const bool wide = pen.width > 1;
    cairo_set_line_cap(cr, wide ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, wide ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    setDashes(cr, pen);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Outlines are stroked through pixel centres; insides are filled at the pixel corners, so that a pixel is inside
// when its centre is, and a shape's right and bottom edges are left to the pen (as a region of the same outline
// would be).
void pathOf(cairo_t* cr, std::span<const POINT> points, bool close, double at) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].x + at, y = points[i].y + at;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    if (close) cairo_close_path(cr);
}

template <class Fn>
void eachOutline(std::span<const POINT> points, std::span<const int> counts, Fn fn) {
    if (counts.empty()) {
        fn(points);
        return;
    }
    std::size_t at = 0;
    for (int n : counts) {
        if (n <= 0 || static_cast<std::size_t>(n) > points.size() - at) break;
        fn(points.subspan(at, n));
        at += n;
    }
}

}  // namespace

void CairoDevice::polyline(std::span<const POINT> points, const gdi::Pen& pen) {
    if (pen.style == gdi::Pen::Style::Null || points.size() < 2) return;
    applyClip();
    pathOf(cr_, points, false, 0.5);
    strokeWith(cr_, pen);
}

void CairoDevice::polygon(std::span<const POINT> points, std::span<const int> counts, gdi::FillMode mode,
                          const gdi::Pen& pen, const gdi::Brush& brush, POINT brushOrigin) {
    if (points.size() < 2) return;
    applyClip();
    if (brush.style != gdi::Brush::Style::Null) {
        eachOutline(points, counts, [&](std::span<const POINT> outline) { pathOf(cr_, outline, true, 0); });
        cairo_set_fill_rule(cr_, mode == gdi::FillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        setSource(brush, brushOrigin);
        cairo_fill(cr_);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    }
    if (pen.style != gdi::Pen::Style::Null) {
        eachOutline(points, counts, [&](std::span<const POINT> outline) { pathOf(cr_, outline, true, 0.5); });
        strokeWith(cr_, pen);
    }
}

void CairoDevice::ellipse(const RECT& box, const gdi::Pen& pen, const gdi::Brush& brush, POINT brushOrigin) {
    const double w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return;
    applyClip();
    // The outline runs through the centres of the box's edge pixels; the inside is what it encloses.
    auto path = [&](double rx, double ry) {
        cairo_save(cr_);
        cairo_translate(cr_, box.left + w / 2, box.top + h / 2);
        cairo_scale(cr_, std::max(rx, 0.25), std::max(ry, 0.25));
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr_);
    };
    if (brush.style != gdi::Brush::Style::Null) {
        path((w - 1) / 2, (h - 1) / 2);
        setSource(brush, brushOrigin);
        cairo_fill(cr_);
    }
    if (pen.style != gdi::Pen::Style::Null) {
        path((w - 1) / 2, (h - 1) / 2);
        strokeWith(cr_, pen);
    }
}

void CairoDevice::text(const gdi::TextRun& run, const gdi::DeviceFont& font) {
    const auto& cairoFont = static_cast<const CairoFont&>(font);
    const gdi::FontMetricsInfo& m = font.metrics();
    const bool turned = run.angle != 0;
    if (run.opaque && !turned && !IsRectEmpty(run.opaqueBox))
        fill(run.opaqueBox, gdi::Brush{gdi::Brush::Style::Solid, run.background}, {});
    if (run.text.empty()) return;
    const double end = (run.offsets.empty() ? 0 : run.offsets.back()) + m.advances[run.text.back()];
    if (!turned && textIntoPixels(run, cairoFont, end)) return;
    applyClip();
    // Everything below is laid out along the baseline, from the run's origin.
    cairo_save(cr_);
    cairo_translate(cr_, run.x, run.baseline);
    cairo_rotate(cr_, -run.angle);
    // Characters of any script end where the last one's own advance takes them.
    const bool wide = !run.characters.empty();
    const double last =
        wide ? (run.offsets.empty() ? 0 : run.offsets.back()) + cairoFont.advance(run.characters.back()) : end;
    if (run.opaque && turned) {
        setColour(cr_, run.background);
        cairo_rectangle(cr_, 0, -m.ascent, last, m.height);
        cairo_fill(cr_);
    }
    // One glyph per character and one cluster per glyph, so that a PDF reader finds the text.
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    for (std::size_t i = 0; i < (wide ? run.characters.size() : run.text.size()); ++i) {
        const char32_t ch = wide ? run.characters[i] : cairoFont.character(run.text[i]);
        const std::size_t before = utf8.size();
        AppendUtf8(utf8, ch < 0x20 ? U' ' : ch);
        const unsigned long glyph = wide ? cairoFont.glyphOf(ch) : cairoFont.glyph(run.text[i]);
        glyphs.push_back({glyph, i < run.offsets.size() ? run.offsets[i] : 0, 0});
        clusters.push_back({static_cast<int>(utf8.size() - before), 1});
    }
    cairo_set_scaled_font(cr_, cairoFont.scaled());
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
    setColour(cr_, run.colour);
    if (isImage() && m.height > kLargestImagedText) {
        // Cairo keeps an image of every glyph it draws for as long as the font lasts, and hundreds of fonts
        // last: large text on pixels is filled from the glyphs' outlines, of which it keeps only the outlines.
        cairo_glyph_path(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_fill(cr_);
    } else {
        cairo_show_text_glyphs(cr_, utf8.c_str(), static_cast<int>(utf8.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               cairo_text_cluster_flags_t{});
    }
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    const int thickness = std::max(1, m.height / 16);
    auto rule = [&](double y) {
        setColour(cr_, run.colour);
        cairo_rectangle(cr_, 0, std::round(y), last, thickness);
        cairo_fill(cr_);
    };
    if (m.underline) rule(std::max(1, m.descent / 2));
    if (m.strikeOut) rule(-m.ascent / 3.0);
    cairo_restore(cr_);
    replaceFailedContext();  // at once, so that the picture is shown and copied whole in the meantime
}

namespace {

bool whole(double v) {
    return v == std::floor(v) && std::fabs(v) < 1e9;
}

// a x b / 255, rounded as the compositor rounds it.
uint32_t times(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
}

// The colour drawn over a pixel through a coverage: what Cairo's OVER gives for an opaque colour and a mask.
uint32_t over(uint32_t colour, uint32_t pixel, uint32_t coverage) {
    const uint32_t rest = 255 - coverage;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = times((colour >> shift) & 0xFF, coverage) + times((pixel >> shift) & 0xFF, rest);
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    return out;
}

}  // namespace

uint32_t CairoDevice::Blend::Mixes::make(BYTE coverage) {
    mixed[coverage] = vistrel::drivers::over(colour, background, coverage);
    return mixed[coverage];
}

CairoDevice::Blend::Mixes& CairoDevice::Blend::of(uint32_t colour, uint32_t background) {
    background |= 0xFF000000u;
    for (std::size_t k = 0; k < used_; ++k) {
        if (pairs_[k].colour == colour && pairs_[k].background == background) return pairs_[k];
    }
    Mixes& m = pairs_[used_ < pairs_.size() ? used_++ : next_++ % pairs_.size()];
    m.colour = colour;
    m.background = background;
    m.mixed.fill(0);
    return m;
}

// Text along the x axis at whole pixels on a window or bitmap, from the font's glyph masks: the pixels Cairo
// would give, without its cost for every run. False: Cairo draws it. Runs of decoded characters (double-byte
// text) are left to Cairo, since the masks are made for single bytes.
bool CairoDevice::textIntoPixels(const gdi::TextRun& run, const CairoFont& font, double end) {
    // Larger text is left to Cairo, which draws only the glyphs that reach the device.
    const gdi::FontMetricsInfo& m = font.metrics();
    if (!run.characters.empty() || !drawsPixels() || m.height > kLargestImagedText || !whole(run.x) ||
        !whole(run.baseline) || !whole(end))
        return false;
    for (std::size_t i = 0; i < run.text.size(); ++i) {
        if ((i < run.offsets.size() && !whole(run.offsets[i])) || font.mask(run.text[i]).failed) return false;
    }
    const int x0 = static_cast<int>(run.x), base = static_cast<int>(run.baseline);
    using Placed = PlacedGlyph;
    std::vector<Placed>& placed = placed_;
    placed.clear();
    // Glyphs whose ink boxes overlap are added into one coverage first, as Cairo does; others go one by one.
    bool overlap = false;
    long long boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    RECT extent{0, 0, 0, 0};
    for (std::size_t i = 0; i < run.text.size(); ++i) {
        const CairoFont::GlyphMask& g = font.mask(run.text[i]);
        const int gx = x0 + (i < run.offsets.size() ? static_cast<int>(run.offsets[i]) : 0);
        const long long fx = 256LL * gx, fy = 256LL * base;
        const long long l = fx + g.inkLeft, t = fy + g.inkTop, r = fx + g.inkRight, b = fy + g.inkBottom;
        if (i == 0) {
            boxLeft = l, boxTop = t, boxRight = r, boxBottom = b;
        } else {
            overlap = overlap || (l != r && t != b && r > boxLeft && l < boxRight && b > boxTop && t < boxBottom);
            boxLeft = std::min(boxLeft, l), boxTop = std::min(boxTop, t);
            boxRight = std::max(boxRight, r), boxBottom = std::max(boxBottom, b);
        }
        if (g.coverage.empty()) continue;
        const Placed p{&g, gx + g.left, base + g.top};
        const RECT at{p.x, p.y, p.x + g.width, p.y + g.height};
        if (placed.empty()) {
            extent = at;
        } else {
            UnionRect(&extent, extent, at);
        }
        placed.push_back(p);
    }
    const uint32_t colour = toPixel(run.colour);
    const Pixels pixels = this->pixels();
    Blend::Mixes* mixes = &blend_.of(colour, 0x00FFFFFF);
    // Draws a coverage of the given width whose first pixel lies at (left, top); inked, when given, bounds the
    // columns of each row that have any.
    const auto paint = [&](const BYTE* coverage, int left, int top, int width, int height,
                           const std::vector<std::pair<WORD, WORD>>* inked) {
        eachClipped(pixels, RECT{left, top, left + width, top + height}, [&](const RECT& piece) {
            for (int y = piece.top; y < piece.bottom; ++y) {
                uint32_t* row = pixels.row(y);
                const BYTE* cover = coverage + static_cast<std::ptrdiff_t>(y - top) * width - left;
                int from = piece.left, to = piece.right;
                if (inked) {
                    const auto [first, past] = (*inked)[static_cast<std::size_t>(y - top)];
                    from = std::max(from, left + first);
                    to = std::min(to, left + past);
                }
                for (int x = from; x < to; ++x) {
                    const BYTE a = cover[x];
                    if (a == 0) continue;
                    if (a == 0xFF) {
                        row[x] = colour;
                        continue;
                    }
                    const uint32_t under = row[x] | 0xFF000000u;
                    if (under != mixes->background) mixes = &blend_.of(colour, under);
                    row[x] = mixes->at(a);
                }
            }
        });
    };
    // A glyph over the background it was last tinted for takes its tinted pixels as they are.
    const auto tintedGlyph = [&](const Placed& p) {
        const CairoFont::GlyphMask& g = *p.mask;
        const RECT box{p.x, p.y, p.x + g.width, p.y + g.height};
        const auto holds = [&](const RECT& r) {
            return r.left <= box.left && r.top <= box.top && r.right >= box.right && r.bottom >= box.bottom;
        };
        if (!holds(pixels.bounds) || std::none_of(clip_.rects().begin(), clip_.rects().end(), holds)) return false;
        const std::size_t first = static_cast<std::size_t>(
            std::find_if(g.coverage.begin(), g.coverage.end(), [](BYTE a) { return a != 0; }) - g.coverage.begin());
        if (first == g.coverage.size()) return false;
        const int fx = p.x + static_cast<int>(first % g.width), fy = p.y + static_cast<int>(first / g.width);
        const uint32_t background = pixels.row(fy)[fx] | 0xFF000000u;
        if (g.tinted.empty() || g.tintColour != colour || g.tintBackground != background) {
            Blend::Mixes& over = blend_.of(colour, background);
            g.tinted.resize(g.coverage.size());
            for (std::size_t i = 0; i < g.coverage.size(); ++i) {
                const BYTE a = g.coverage[i];
                g.tinted[i] = a == 0 ? 0 : a == 0xFF ? colour : over.at(a);
            }
            g.tintColour = colour;
            g.tintBackground = background;
        }
        for (int y = 0; y < g.height; ++y) {
            uint32_t* row = pixels.row(p.y + y) + p.x;
            const BYTE* cover = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
            const uint32_t* tint = g.tinted.data() + static_cast<std::size_t>(y) * g.width;
            const auto [from, past] = g.inked[static_cast<std::size_t>(y)];
            for (int x = from; x < past; ++x) {
                const BYTE a = cover[x];
                if (a == 0) continue;
                const uint32_t under = row[x] | 0xFF000000u;
                if (under == background) {
                    row[x] = tint[x];
                    continue;
                }
                if (a == 0xFF) {
                    row[x] = colour;
                    continue;
                }
                if (under != mixes->background) mixes = &blend_.of(colour, under);
                row[x] = mixes->at(a);
            }
        }
        return true;
    };
    if (!overlap) {
        for (const Placed& p : placed) {
            if (!tintedGlyph(p))
                paint(p.mask->coverage.data(), p.x, p.y, p.mask->width, p.mask->height, &p.mask->inked);
        }
    } else if (!placed.empty()) {
        const int w = extent.right - extent.left, h = extent.bottom - extent.top;
        std::vector<BYTE> sum(static_cast<std::size_t>(w) * h);
        for (const Placed& p : placed) {
            const CairoFont::GlyphMask& g = *p.mask;
            for (int y = 0; y < g.height; ++y) {
                BYTE* to = sum.data() + static_cast<std::size_t>(p.y - extent.top + y) * w + (p.x - extent.left);
                const BYTE* from = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
                for (int x = 0; x < g.width; ++x) to[x] = static_cast<BYTE>(std::min(255, to[x] + from[x]));
            }
        }
        paint(sum.data(), extent.left, extent.top, w, h, nullptr);
    }
    dirty_ = true;
    const int thickness = std::max(1, m.height / 16);
    const int right = x0 + static_cast<int>(end);
    const gdi::Brush ink{gdi::Brush::Style::Solid, run.colour};
    auto rule = [&](int y) { fill(RECT{x0, base + y, right, base + y + thickness}, ink, {}); };
    if (m.underline) rule(std::max(1, m.descent / 2));
    if (m.strikeOut) rule(static_cast<int>(std::round(-m.ascent / 3.0)));
    return true;
}

namespace {

gdi::Brush solidBrush(gdi::Colour c) {
    return gdi::Brush{gdi::Brush::Style::Solid, c};
}

}  // namespace

bool CairoDevice::blit(const RECT& d, Device* source, POINT from, SIZE size, DWORD rop, const gdi::Brush& brush,
                       POINT brushOrigin, BlitOptions options) {
    const BYTE op = gdi::RopIndex(rop);
    const bool usesSource = gdi::RopUsesSource(op);
    auto* src = usesSource && source ? static_cast<cairo_surface_t*>(source->raster()) : nullptr;
    if (usesSource && (!src || !usable(src) || size.cx <= 0 || size.cy <= 0)) return false;
    if (IsRectEmpty(d)) return true;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    // What Cairo draws itself, on every surface: the operations that ignore the destination.
    if (!gdi::RopUsesDestination(op)) {
        if (!usesSource && !gdi::RopUsesPattern(op)) {
            fill(d, solidBrush((op & 1) ? 0x00FFFFFF : 0), {});
            return true;
        }
        if (op == 0xF0) {
            fill(d, brush, brushOrigin);
            return true;
        }
        if (op == 0xCC && !options.map) {
            applyClip();
            cairo_save(cr_);
            cairo_translate(cr_, options.mirrorX ? d.right : d.left, options.mirrorY ? d.bottom : d.top);
            cairo_scale(cr_, (options.mirrorX ? -1.0 : 1.0) * dw / size.cx,
                        (options.mirrorY ? -1.0 : 1.0) * dh / size.cy);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
            cairo_matrix_t at;
            cairo_matrix_init_translate(&at, from.x, from.y);
            cairo_pattern_set_matrix(pattern, &at);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_set_source(cr_, pattern);
            cairo_pattern_destroy(pattern);
            cairo_rectangle(cr_, 0, 0, size.cx, size.cy);
            cairo_fill(cr_);
            cairo_restore(cr_);
            return true;
        }
    }
    if (!isImage()) {
        // A printer takes a copy made with the operation applied against white.
        cairo_surface_t* mixed = cairo_image_surface_create(CAIRO_FORMAT_RGB24, dw, dh);
        CairoDevice temp(mixed, gdi::DeviceInfo{gdi::Technology::RasterDisplay, dw, dh});
        cairo_surface_destroy(mixed);
        temp.fill(RECT{0, 0, dw, dh}, solidBrush(0x00FFFFFF), {});
        temp.blit(RECT{0, 0, dw, dh}, source, from, size, rop, brush,
                  POINT{brushOrigin.x - d.left, brushOrigin.y - d.top}, options);
        return blit(d, &temp, {0, 0}, {dw, dh}, 0x00CC0020, brush, brushOrigin, {});
    }
    // Pixel by pixel, through the operation's table.
    const unsigned char* data = nullptr;
    int stride = 0, sw = 0, sh = 0;
    if (src) {
        cairo_surface_flush(src);
        data = cairo_image_surface_get_data(src);
        stride = cairo_image_surface_get_stride(src);
        sw = cairo_image_surface_get_width(src);
        sh = cairo_image_surface_get_height(src);
    }
    const bool tiled = isTiled(brush);
    const SIZE tile = tiled ? tileSize(brush) : SIZE{1, 1};
    const uint32_t flat = toPixel(brush.colour);
    eachPixel(d, [&](int x, int y, uint32_t& p) {
        uint32_t s = 0;
        if (src) {
            const int cx = options.mirrorX ? d.right - 1 - x : x - d.left;
            const int cy = options.mirrorY ? d.bottom - 1 - y : y - d.top;
            const int sx = from.x + static_cast<int>(static_cast<long long>(cx) * size.cx / dw);
            const int sy = from.y + static_cast<int>(static_cast<long long>(cy) * size.cy / dh);
            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) return;
            s = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(sy) * stride)[sx];
            if (options.map) s = toPixel((s & 0x00FFFFFF) ? options.white : options.black);
        }
        uint32_t pattern = flat;
        if (tiled) {
            const int px = ((x - brushOrigin.x) % tile.cx + tile.cx) % tile.cx;
            const int py = ((y - brushOrigin.y) % tile.cy + tile.cy) % tile.cy;
            pattern = toPixel(brushPixel(brush, px, py).value_or(brush.background));
        }
        p = gdi::ApplyRop(op, pattern, s, p) | 0xFF000000u;
    });
    return true;
}

void CairoDevice::scroll(const RECT& area, int dx, int dy) {
    if (!isImage() || IsRectEmpty(area)) return;
    settle();
    replaceFailedContext();
    const int w = area.right - area.left, h = area.bottom - area.top;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (!usable(copy)) {
        cairo_surface_destroy(copy);
        return;
    }
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, surface_, -area.left, -area.top);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_save(cr_);
    Region target = clip_;
    RECT moved = area;
    OffsetRect(&moved, dx, dy);
    target.intersect(moved);
    target.intersect(area);
    cairo_reset_clip(cr_);
    for (const RECT& r : target.rects()) cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (target.empty()) cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, copy, area.left + dx, area.top + dy);
    cairo_paint(cr_);
    cairo_restore(cr_);
    setClip(clip_);
    cairo_surface_destroy(copy);
}

long CairoDevice::pixel(POINT p) const {
    if (!isImage() || p.x < 0 || p.y < 0 || p.x >= cairo_image_surface_get_width(surface_) ||
        p.y >= cairo_image_surface_get_height(surface_)) {
        return -1;
    }
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return static_cast<long>(
        fromPixel(reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(p.y) * stride)[p.x]));
}

void CairoDevice::setPixel(POINT p, gdi::Colour c) {
    eachPixel(RECT{p.x, p.y, p.x + 1, p.y + 1}, [&](int, int, uint32_t& px) { px = toPixel(c); });
}

bool CairoDevice::readPixels(POINT at, int width, int height, std::span<gdi::Colour> out) const {
    if (!isImage() || width < 0 || height < 0 || at.x < 0 || at.y < 0 ||
        at.x + width > cairo_image_surface_get_width(surface_) ||
        at.y + height > cairo_image_surface_get_height(surface_) ||
        out.size() < static_cast<std::size_t>(width) * height) {
        return false;
    }
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(at.y + y) * stride);
        for (int x = 0; x < width; ++x) out[static_cast<std::size_t>(y) * width + x] = fromPixel(row[at.x + x]);
    }
    return true;
}

bool CairoDevice::writePixels(POINT at, int width, int height, std::span<const gdi::Colour> pixels) {
    if (!isImage() || width < 0 || height < 0 || at.x < 0 || at.y < 0 ||
        at.x + width > cairo_image_surface_get_width(surface_) ||
        at.y + height > cairo_image_surface_get_height(surface_) ||
        pixels.size() < static_cast<std::size_t>(width) * height) {
        return false;
    }
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(at.y + y) * stride);
        for (int x = 0; x < width; ++x) row[at.x + x] = toPixel(pixels[static_cast<std::size_t>(y) * width + x]);
    }
    cairo_surface_mark_dirty(surface_);
    return true;
}

std::shared_ptr<gdi::DeviceFont> CairoDevice::makeFont(const gdi::FontRequest& request) {
    return fonts_.make(request);
}

std::vector<gdi::FaceInfo> CairoDevice::faces() {
    return InstalledFaces();
}

std::unique_ptr<gdi::Device> CairoDevice::makeBitmap(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    gdi::DeviceInfo bitmapInfo;
    bitmapInfo.technology = gdi::Technology::RasterDisplay;
    bitmapInfo.width = width;
    bitmapInfo.height = height;
    bitmapInfo.pixelsPerInchX = info_.pixelsPerInchX;
    bitmapInfo.pixelsPerInchY = info_.pixelsPerInchY;
    bitmapInfo.bitsPerPixel = bitsPerPixel == 1 ? 1 : 24;
    auto device = std::make_unique<CairoDevice>(image, bitmapInfo);
    cairo_surface_destroy(image);
    // A new bitmap is black.
    device->fill(RECT{0, 0, width, height}, gdi::Brush{gdi::Brush::Style::Solid, 0}, {});
    return device;
}

}  // namespace vistrel::drivers
