// A drawing device on a Cairo surface: the pixels of a window or bitmap (an image surface) or the pages of a
// printer. Pixel operations (inversion, XOR, the mixing raster operations) work on image surfaces only.
#pragma once

#include <cairo.h>

#include <array>
#include <vector>

#include "platform/drivers/common/fonts.h"
#include "platform/gdi/driver.h"

namespace vistrel::drivers {

// The tallest text (a cell, in pixels) drawn on pixels from images of its glyphs: from the font's masks, or by
// Cairo, which keeps an image of every glyph it draws. Taller text is filled from the glyphs' outlines.
inline constexpr int kLargestImagedText = 128;

class CairoDevice : public gdi::Device {
public:
    // Takes a reference to the surface. pixelScale is surface units per device pixel (1 for images).
    CairoDevice(cairo_surface_t* surface, gdi::DeviceInfo info, double pixelScale = 1.0);
    ~CairoDevice() override;
    CairoDevice(const CairoDevice&) = delete;
    CairoDevice& operator=(const CairoDevice&) = delete;

    gdi::DeviceInfo info() const override { return info_; }
    void setClip(const Region& clip) override;
    void fill(const RECT& r, const gdi::Brush& brush, POINT brushOrigin) override;
    void invert(const RECT& r) override;
    void xorPattern(const RECT& r, const gdi::Brush& brush, POINT brushOrigin) override;
    void polyline(std::span<const POINT> points, const gdi::Pen& pen) override;
    void polygon(std::span<const POINT> points, std::span<const int> counts, gdi::FillMode mode, const gdi::Pen& pen,
                 const gdi::Brush& brush, POINT brushOrigin) override;
    void ellipse(const RECT& box, const gdi::Pen& pen, const gdi::Brush& brush, POINT brushOrigin) override;
    void text(const gdi::TextRun& run, const gdi::DeviceFont& font) override;
    bool blit(const RECT& destination, Device* source, POINT sourceOrigin, SIZE sourceSize, DWORD rop,
              const gdi::Brush& brush, POINT brushOrigin, BlitOptions options) override;
    void scroll(const RECT& area, int dx, int dy) override;
    long pixel(POINT p) const override;
    void setPixel(POINT p, gdi::Colour c) override;
    bool readPixels(POINT at, int width, int height, std::span<gdi::Colour> out) const override;
    bool writePixels(POINT at, int width, int height, std::span<const gdi::Colour> pixels) override;
    std::shared_ptr<gdi::DeviceFont> makeFont(const gdi::FontRequest& request) override;
    std::vector<gdi::FaceInfo> faces() override;
    std::unique_ptr<Device> makeBitmap(int width, int height, int bitsPerPixel) override;
    void* raster() override {
        settle();
        return isImage() ? surface_ : nullptr;
    }

    cairo_surface_t* surface() const {
        settle();
        return surface_;
    }
    // Reports other measures (the screen, whose device keeps only one pixel).
    void setInfo(const gdi::DeviceInfo& info) { info_ = info; }
    // Replaces the surface (a window that was resized, a printer's next document), keeping the device.
    void replaceSurface(cairo_surface_t* surface, int width, int height);
    // Where device pixel (0, 0) lies on the surface, in surface units (a printer's unprintable margin).
    void setSurfaceOffset(double x, double y);

protected:
    cairo_t* context() {
        applyClip();
        return cr_;
    }
    bool isImage() const;
    // Calls fn(x, y, pixel&) for every pixel of r inside the clip, on image surfaces.
    template <class Fn>
    void eachPixel(const RECT& r, Fn fn);
    void setSource(const gdi::Brush& brush, POINT brushOrigin);

private:
    void makeContext();
    void replaceFailedContext();
    void moveToNewSurface();
    // Gives Cairo the clip before it draws, and tells it of the pixels set directly.
    void applyClip();
    // Tells Cairo of the pixels set directly, before it reads or draws on the surface.
    void settle() const;
    // Whether pixels may be set directly: an image of whole pixels, one surface unit each.
    bool drawsPixels() const;
    struct Pixels {
        unsigned char* data;
        int stride;
        RECT bounds;
        uint32_t* row(int y) const {
            return reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        }
    };
    Pixels pixels();
    template <class Fn>
    void eachClipped(const Pixels& p, const RECT& r, Fn fn);
    bool fillPixels(const RECT& r, const gdi::Brush& brush, POINT origin);
    bool textIntoPixels(const gdi::TextRun& run, const CairoFont& font, double end);
    cairo_surface_t* surface_;
    cairo_t* cr_ = nullptr;
    gdi::DeviceInfo info_;
    double scale_;
    double offsetX_ = 0;
    double offsetY_ = 0;
    Region clip_;
    bool clipStale_ = true;
    mutable bool direct_ = false;  // flushed for setting pixels, and not handed to Cairo since
    mutable bool dirty_ = false;   // pixels set directly that Cairo has not been told of
    struct PlacedGlyph {
        const CairoFont::GlyphMask* mask;
        int x, y;  // of the mask's first pixel
    };
    std::vector<PlacedGlyph> placed_;  // the glyphs of the run being drawn, kept for the next
    // Text is mostly drawn in one colour over a few backgrounds: the mixes of each pair are kept as they are made.
    class Blend {
    public:
        struct Mixes {
            uint32_t colour = 0, background = 0;
            std::array<uint32_t, 256> mixed{};  // 0 for a mix not yet made: a made one is opaque
            uint32_t at(BYTE coverage) {
                const uint32_t m = mixed[coverage];
                return m ? m : make(coverage);
            }
            uint32_t make(BYTE coverage);
        };
        // The mixes of an opaque colour over a background pixel (alpha ignored).
        Mixes& of(uint32_t colour, uint32_t background);

    private:
        std::array<Mixes, 4> pairs_{};
        std::size_t used_ = 0, next_ = 0;
    } blend_;
    FontMaker fonts_;
};

}  // namespace vistrel::drivers
