// The drawing-driver interface: what GDI asks of a device, in device pixels. A driver module (the display, a
// printer, later a metafile recorder) offers one entry, vistrel_open_device, that makes a device for a device
// name and port. Everything is in device coordinates, and every drawing call is clipped to the clip last set.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/region.h"

namespace vistrel::gdi {

using Colour = DWORD;  // 0x00BBGGRR

enum class Technology { RasterDisplay, RasterPrinter, Metafile };

struct DeviceInfo {
    Technology technology = Technology::RasterDisplay;
    int width = 0;  // pixels
    int height = 0;
    int pixelsPerInchX = 96;
    int pixelsPerInchY = 96;
    int bitsPerPixel = 24;
    // Printers: the whole sheet and where the printable area starts on it, in pixels.
    int sheetWidth = 0;
    int sheetHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
};

// A font as the device makes it, with its metrics in device pixels. advances[c] is the advance of ANSI
// character c; text is always placed by these advances, without kerning.
struct FontMetricsInfo {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    int overhang = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    BYTE pitchAndFamily = 0;
    std::string face;  // the face asked for
    std::array<int, 256> advances{};
};

struct FontRequest {
    int height = 0;  // pixels: above 0 the cell height, below 0 the character height, 0 a default
    int width = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    BYTE pitchAndFamily = 0;
    std::string face;
};

class DeviceFont {
public:
    virtual ~DeviceFont() = default;
    virtual const FontMetricsInfo& metrics() const = 0;
};

struct FaceInfo {
    std::string face;
    BYTE pitchAndFamily = 0;
    bool scalable = true;
};

struct Pen {
    enum class Style { Solid, Dash, Dot, Null };
    Style style = Style::Solid;
    int width = 1;
    Colour colour = 0;
};

// A solid colour, nothing, or an 8 x 8 pattern whose set bits take the foreground (the text colour) and clear
// bits the background colour.
struct Brush {
    enum class Style { Solid, Null, Pattern };
    Style style = Style::Solid;
    Colour colour = 0;
    std::array<BYTE, 8> pattern{};
    Colour foreground = 0;
    Colour background = 0x00FFFFFF;
};

// Raster operations that the devices carry out themselves.
enum class Raster { Copy, Invert, PatternXor, SourceAnd, SourcePaint, SourceInvert, NotSource };

struct TextRun {
    double x = 0;  // origin of the first character's cell, device pixels
    double baseline = 0;
    std::span<const BYTE> text;       // ANSI
    std::span<const double> offsets;  // x of each character's origin relative to x
    Colour colour = 0;
    bool opaque = false;
    Colour background = 0x00FFFFFF;
    RECT opaqueBox{};  // filled first when opaque
};

class Device {
public:
    virtual ~Device() = default;
    virtual DeviceInfo info() const = 0;

    // An empty region clips everything; every call clips to the region last given.
    virtual void setClip(const Region& clip) = 0;
    virtual void fill(const RECT& r, const Brush& brush, POINT brushOrigin) = 0;
    virtual void invert(const RECT& r) = 0;
    virtual void xorPattern(const RECT& r, const Brush& brush, POINT brushOrigin) = 0;
    virtual void polyline(std::span<const POINT> points, const Pen& pen) = 0;
    virtual void polygon(std::span<const POINT> points, const Pen& pen, const Brush& brush, POINT brushOrigin) = 0;
    virtual void ellipse(const RECT& box, const Pen& pen, const Brush& brush, POINT brushOrigin) = 0;
    virtual void text(const TextRun& run, const DeviceFont& font) = 0;
    // Copies from another raster device (a bitmap) with the given raster operation; false when the device
    // cannot read the source.
    // A monochrome source shows its black pixels in colours.black and its white pixels in colours.white when
    // colours.map is set (as a monochrome bitmap takes the text and background colours).
    struct MonoColours {
        bool map = false;
        Colour black = 0;
        Colour white = 0x00FFFFFF;
    };
    virtual bool blit(const RECT& destination, Device& source, POINT sourceOrigin, SIZE sourceSize, Raster op,
                      MonoColours colours) = 0;
    // Moves the pixels of area by (dx, dy) within this device, clipped.
    virtual void scroll(const RECT& area, int dx, int dy) = 0;
    // Colour of a pixel, for raster devices; -1 outside or on devices without pixels.
    virtual long pixel(POINT p) const = 0;
    virtual void setPixel(POINT p, Colour c) = 0;

    virtual std::shared_ptr<DeviceFont> makeFont(const FontRequest& request) = 0;
    virtual std::vector<FaceInfo> faces() = 0;
    // A bitmap that can be blitted to this device; monochrome when bitsPerPixel is 1.
    virtual std::unique_ptr<Device> makeBitmap(int width, int height, int bitsPerPixel) = 0;
    // The native raster surface, for drivers that share one drawing library; null when there is none.
    virtual void* raster() { return nullptr; }

    // Printing. A display refuses these.
    virtual bool startDocument(const std::string& /*jobName*/) { return false; }
    virtual bool endPage() { return false; }
    virtual bool endDocument() { return false; }
    virtual void abortDocument() {}
};

// A driver module exports this under the name "vistrel_open_device"; null when the device cannot be made.
using OpenDeviceFn = Device* (*)(const char* device, const char* port);
inline constexpr char kOpenDeviceExport[] = "vistrel_open_device";

}  // namespace vistrel::gdi
