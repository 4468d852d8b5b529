// A drawing device on a Cairo surface: the pixels of a window or bitmap (an image surface) or the pages of a
// printer. Pixel operations (inversion, XOR, the mixing raster operations) work on image surfaces only.
#pragma once

#include <cairo.h>

#include "platform/drivers/common/fonts.h"
#include "platform/gdi/driver.h"

namespace vistrel::drivers {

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
    void* raster() override { return isImage() ? surface_ : nullptr; }

    cairo_surface_t* surface() const { return surface_; }
    // Reports other measures (the screen, whose device keeps only one pixel).
    void setInfo(const gdi::DeviceInfo& info) { info_ = info; }
    // Replaces the surface (a window that was resized, a printer's next document), keeping the device.
    void replaceSurface(cairo_surface_t* surface, int width, int height);
    // Where device pixel (0, 0) lies on the surface, in surface units (a printer's unprintable margin).
    void setSurfaceOffset(double x, double y);

protected:
    cairo_t* context() const { return cr_; }
    bool isImage() const;
    // Calls fn(x, y, pixel&) for every pixel of r inside the clip, on image surfaces.
    template <class Fn>
    void eachPixel(const RECT& r, Fn fn);
    void setSource(const gdi::Brush& brush, POINT brushOrigin);

private:
    void makeContext();
    cairo_surface_t* surface_;
    cairo_t* cr_ = nullptr;
    gdi::DeviceInfo info_;
    double scale_;
    double offsetX_ = 0;
    double offsetY_ = 0;
    Region clip_;
    FontMaker fonts_;
};

}  // namespace vistrel::drivers
