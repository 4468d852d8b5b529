// The display driver module: the screen as a drawing device (for information contexts and bitmaps), and the
// window system in either of its two ends.
#include "platform/drivers/display/display_driver.h"

#include <cstring>

namespace vistrel::drivers {

std::unique_ptr<CairoDevice> MakeImageDevice(int width, int height) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    gdi::DeviceInfo info;
    info.width = width;
    info.height = height;
    auto device = std::make_unique<CairoDevice>(image, info);
    cairo_surface_destroy(image);
    device->fill(RECT{0, 0, width, height}, gdi::Brush{gdi::Brush::Style::Solid, 0x00FFFFFF}, {});
    return device;
}

void ResizeImageDevice(CairoDevice& device, int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, device.surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    device.replaceSurface(image, width, height);
    cairo_surface_destroy(image);
}

}  // namespace vistrel::drivers

using namespace vistrel;

extern "C" VISTREL_EXPORT gdi::Device* vistrel_open_device(const char*, const char*) {
    // The screen: a device that measures like the display and keeps one pixel.
    static std::unique_ptr<drivers::CairoDevice> screen = [] {
        auto device = drivers::MakeImageDevice(1, 1);
        gdi::DeviceInfo info = device->info();
        info.width = drivers::kScreenWidth;
        info.height = drivers::kScreenHeight;
        device->setInfo(info);
        return device;
    }();
    return screen.get();
}

extern "C" VISTREL_EXPORT user::Display* vistrel_open_display(bool x11) {
    return x11 ? drivers::OpenX11Display() : drivers::OpenOffscreenDisplay();
}

extern "C" VISTREL_EXPORT bool vistrel_save_png(gdi::Device* device, const char* path) {
    auto* surface = static_cast<cairo_surface_t*>(device ? device->raster() : nullptr);
    return surface && path && cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}
