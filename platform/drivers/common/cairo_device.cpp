// Drawing on Cairo surfaces. Shapes are drawn without anti-aliasing at pixel centres, so that rectangles and
// lines cover whole pixels; text is placed glyph by glyph at the offsets GDI gives and carries its characters,
// which keeps it searchable in a PDF.
#include "platform/drivers/common/cairo_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
}

void CairoDevice::replaceSurface(cairo_surface_t* surface, int width, int height) {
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

void CairoDevice::setClip(const Region& clip) {
    clip_ = clip;
    clip_.intersect(RECT{0, 0, info_.width, info_.height});
    cairo_reset_clip(cr_);
    for (const RECT& r : clip_.rects()) cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (clip_.empty()) cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
}

template <class Fn>
void CairoDevice::eachPixel(const RECT& r, Fn fn) {
    if (!isImage()) return;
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

void CairoDevice::setSource(const gdi::Brush& brush, POINT origin) {
    if (brush.style != gdi::Brush::Style::Pattern) {
        setColour(cr_, brush.colour);
        return;
    }
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
            const bool set = brush.pattern[y] & (0x80 >> x);
            row[x] = toPixel(set ? brush.background : brush.foreground);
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
    setSource(brush, brushOrigin);
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr_);
}

void CairoDevice::invert(const RECT& r) {
    eachPixel(r, [](int, int, uint32_t& p) { p ^= 0x00FFFFFF; });
}

void CairoDevice::xorPattern(const RECT& r, const gdi::Brush& brush, POINT origin) {
    eachPixel(r, [&](int x, int y, uint32_t& p) {
        gdi::Colour c = brush.colour;
        if (brush.style == gdi::Brush::Style::Pattern) {
            const int px = ((x - origin.x) % 8 + 8) % 8, py = ((y - origin.y) % 8 + 8) % 8;
            c = (brush.pattern[py] & (0x80 >> px)) ? brush.background : brush.foreground;
        }
        p ^= toPixel(c) & 0x00FFFFFF;
    });
}

namespace {

void strokeWith(cairo_t* cr, const gdi::Pen& pen) {
    setColour(cr, pen.colour);
    cairo_set_line_width(cr, std::max(1, pen.width));
    static const double dash[] = {6, 2};
    static const double dot[] = {1, 1};
    if (pen.style == gdi::Pen::Style::Dash) cairo_set_dash(cr, dash, 2, 0);
    if (pen.style == gdi::Pen::Style::Dot) cairo_set_dash(cr, dot, 2, 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void pathOf(cairo_t* cr, std::span<const POINT> points, bool close) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].x + 0.5, y = points[i].y + 0.5;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    if (close) cairo_close_path(cr);
}

}  // namespace

void CairoDevice::polyline(std::span<const POINT> points, const gdi::Pen& pen) {
    if (pen.style == gdi::Pen::Style::Null || points.size() < 2) return;
    pathOf(cr_, points, false);
    strokeWith(cr_, pen);
}

void CairoDevice::polygon(std::span<const POINT> points, const gdi::Pen& pen, const gdi::Brush& brush,
                          POINT brushOrigin) {
    if (points.size() < 2) return;
    if (brush.style != gdi::Brush::Style::Null) {
        pathOf(cr_, points, true);
        setSource(brush, brushOrigin);
        cairo_fill(cr_);
    }
    if (pen.style != gdi::Pen::Style::Null) {
        pathOf(cr_, points, true);
        strokeWith(cr_, pen);
    }
}

void CairoDevice::ellipse(const RECT& box, const gdi::Pen& pen, const gdi::Brush& brush, POINT brushOrigin) {
    const double w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return;
    auto path = [&] {
        cairo_save(cr_);
        cairo_translate(cr_, box.left + w / 2, box.top + h / 2);
        cairo_scale(cr_, w / 2, h / 2);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr_);
    };
    if (brush.style != gdi::Brush::Style::Null) {
        path();
        setSource(brush, brushOrigin);
        cairo_fill(cr_);
    }
    if (pen.style != gdi::Pen::Style::Null) {
        path();
        strokeWith(cr_, pen);
    }
}

void CairoDevice::text(const gdi::TextRun& run, const gdi::DeviceFont& font) {
    const auto& cairoFont = static_cast<const CairoFont&>(font);
    const gdi::FontMetricsInfo& m = font.metrics();
    if (run.opaque && !IsRectEmpty(run.opaqueBox))
        fill(run.opaqueBox, gdi::Brush{gdi::Brush::Style::Solid, run.background}, {});
    if (run.text.empty()) return;
    // One glyph per character and one cluster per glyph, so that a PDF reader finds the text.
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    for (std::size_t i = 0; i < run.text.size(); ++i) {
        const BYTE ch = run.text[i];
        const std::size_t before = utf8.size();
        AppendUtf8(utf8, ch < 0x20 ? U' ' : AnsiToUnicode(ch));
        glyphs.push_back({cairoFont.glyph(ch), run.x + (i < run.offsets.size() ? run.offsets[i] : 0), run.baseline});
        clusters.push_back({static_cast<int>(utf8.size() - before), 1});
    }
    cairo_set_scaled_font(cr_, cairoFont.scaled());
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
    setColour(cr_, run.colour);
    cairo_show_text_glyphs(cr_, utf8.c_str(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t{});
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    const double end = run.x + (run.offsets.empty() ? 0 : run.offsets.back()) + m.advances[run.text.back()];
    const int thickness = std::max(1, m.height / 16);
    auto rule = [&](double y) {
        setColour(cr_, run.colour);
        cairo_rectangle(cr_, run.x, std::round(y), end - run.x, thickness);
        cairo_fill(cr_);
    };
    if (m.underline) rule(run.baseline + std::max(1, m.descent / 2));
    if (m.strikeOut) rule(run.baseline - m.ascent / 3.0);
}

bool CairoDevice::blit(const RECT& d, Device& source, POINT from, SIZE size, gdi::Raster op, MonoColours colours) {
    auto* src = static_cast<cairo_surface_t*>(source.raster());
    if (!src || IsRectEmpty(d) || size.cx <= 0 || size.cy <= 0) return false;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const bool sameSize = dw == size.cx && dh == size.cy;
    if (op == gdi::Raster::Copy && !colours.map) {
        cairo_save(cr_);
        cairo_translate(cr_, d.left, d.top);
        cairo_scale(cr_, static_cast<double>(dw) / size.cx, static_cast<double>(dh) / size.cy);
        cairo_set_source_surface(cr_, src, -from.x, -from.y);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr_, 0, 0, size.cx, size.cy);
        cairo_fill(cr_);
        cairo_restore(cr_);
        return true;
    }
    // Pixel by pixel: the mixing operations and monochrome colouring.
    cairo_surface_flush(src);
    const unsigned char* data = cairo_image_surface_get_data(src);
    const int stride = cairo_image_surface_get_stride(src);
    const int sw = cairo_image_surface_get_width(src), sh = cairo_image_surface_get_height(src);
    if (!isImage()) {
        // A printer takes a copy of the source made with the operation applied against white.
        cairo_surface_t* mixed = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.cx, size.cy);
        CairoDevice temp(mixed, gdi::DeviceInfo{gdi::Technology::RasterDisplay, size.cx, size.cy});
        temp.fill(RECT{0, 0, size.cx, size.cy}, gdi::Brush{gdi::Brush::Style::Solid, 0x00FFFFFF}, {});
        temp.blit(RECT{0, 0, size.cx, size.cy}, source, from, size, op, colours);
        cairo_surface_destroy(mixed);
        return blit(d, temp, {0, 0}, size, gdi::Raster::Copy, {});
    }
    eachPixel(d, [&](int x, int y, uint32_t& p) {
        const int sx = from.x + (sameSize ? x - d.left : (x - d.left) * size.cx / dw);
        const int sy = from.y + (sameSize ? y - d.top : (y - d.top) * size.cy / dh);
        if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) return;
        uint32_t s = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(sy) * stride)[sx];
        if (colours.map) s = toPixel((s & 0x00FFFFFF) ? colours.white : colours.black);
        switch (op) {
            case gdi::Raster::Copy:
                p = s | 0xFF000000u;
                break;
            case gdi::Raster::SourceAnd:
                p &= s | 0xFF000000u;
                break;
            case gdi::Raster::SourcePaint:
                p |= s;
                break;
            case gdi::Raster::SourceInvert:
                p ^= s & 0x00FFFFFF;
                break;
            case gdi::Raster::NotSource:
                p = (~s & 0x00FFFFFF) | 0xFF000000u;
                break;
            case gdi::Raster::Invert:
                p ^= 0x00FFFFFF;
                break;
            case gdi::Raster::PatternXor:
                break;
        }
    });
    return true;
}

void CairoDevice::scroll(const RECT& area, int dx, int dy) {
    if (!isImage() || IsRectEmpty(area)) return;
    const int w = area.right - area.left, h = area.bottom - area.top;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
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
