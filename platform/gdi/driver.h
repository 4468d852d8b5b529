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
    // The character set asked for: a font of a double-byte set must hold that script's characters.
    BYTE charSet = 0;
    // Widths stretched by this much when no width is asked for (a font made for non-square pixels).
    double aspect = 1.0;
};

class DeviceFont {
public:
    virtual ~DeviceFont() = default;
    virtual const FontMetricsInfo& metrics() const = 0;
    // The advance of any character, in device pixels (the ANSI ones are in the metrics' table).
    virtual int advance(char32_t ch) const { return ch < 0x80 ? metrics().advances[ch] : 2 * metrics().averageWidth; }
};

struct FaceInfo {
    std::string face;
    BYTE pitchAndFamily = 0;
    bool scalable = true;
};

// Styles 1 to 4 are dashed only when the pen is one pixel wide; a wider one draws solid. An inside-frame pen
// is solid, and GDI keeps it inside the shape's box before the device sees it.
struct Pen {
    enum class Style { Solid, Dash, Dot, DashDot, DashDotDot, Null, InsideFrame };
    Style style = Style::Solid;
    int width = 1;
    Colour colour = 0;
};

// Pixels of a colour tile, row by row from the top (a brush made from a device-independent bitmap).
struct Tile {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
};

// A solid colour, nothing, an 8 x 8 pattern whose set bits take the background colour and clear bits the
// foreground (a monochrome bitmap in a colour context), a hatch whose set bits are lines of the brush colour
// over gaps of the background colour (or over what is there, when transparent), or a colour tile.
struct Brush {
    enum class Style { Solid, Null, Pattern, Hatch, Tile };
    Style style = Style::Solid;
    Colour colour = 0;
    std::array<BYTE, 8> pattern{};
    Colour foreground = 0;
    Colour background = 0x00FFFFFF;
    bool transparentGaps = false;
    std::shared_ptr<const Tile> tile;
};

// How a polygon's inside is found: alternate (odd crossings) or winding (nonzero).
enum class FillMode { Alternate, Winding };

// A ternary raster operation: bits 16 to 23 of the code are the result for each mix of pattern, source and
// destination bit, indexed by pattern x 4 + source x 2 + destination.
constexpr BYTE RopIndex(DWORD rop) {
    return static_cast<BYTE>(rop >> 16);
}
constexpr DWORD ApplyRop(BYTE index, DWORD pattern, DWORD source, DWORD destination) {
    DWORD out = 0;
    for (int k = 0; k < 8; ++k) {
        if (!(index & (1 << k))) continue;
        out |= ((k & 4) ? pattern : ~pattern) & ((k & 2) ? source : ~source) & ((k & 1) ? destination : ~destination);
    }
    return out;
}
// Whether the operation reads the source, the pattern or the destination at all.
constexpr bool RopUsesSource(BYTE index) {
    return ((index >> 2) & 0x33) != (index & 0x33);
}
constexpr bool RopUsesPattern(BYTE index) {
    return ((index >> 4) & 0x0F) != (index & 0x0F);
}
constexpr bool RopUsesDestination(BYTE index) {
    return ((index >> 1) & 0x55) != (index & 0x55);
}

// A line of text. With an angle the baseline runs from (x, baseline) at that angle, counter-clockwise as seen,
// the offsets are measured along it, and the glyphs turn with it (never mirrored).
struct TextRun {
    double x = 0;  // origin of the first character's cell, device pixels
    double baseline = 0;
    std::span<const BYTE> text;       // ANSI
    std::span<const double> offsets;  // x of each character's origin relative to x
    // Characters of any script, drawn in place of text when there are any; offsets are then theirs.
    std::span<const char32_t> characters;
    Colour colour = 0;
    bool opaque = false;
    Colour background = 0x00FFFFFF;
    RECT opaqueBox{};  // filled first when opaque, for a run without an angle
    double angle = 0;  // radians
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
    // One or more closed outlines: counts gives the points of each (empty: all points are one outline). The
    // inside is filled by the fill mode; the pen strokes each outline along its points.
    virtual void polygon(std::span<const POINT> points, std::span<const int> counts, FillMode mode, const Pen& pen,
                         const Brush& brush, POINT brushOrigin) = 0;
    virtual void ellipse(const RECT& box, const Pen& pen, const Brush& brush, POINT brushOrigin) = 0;
    virtual void text(const TextRun& run, const DeviceFont& font) = 0;
    // Combines the source (another raster device, stretched from sourceOrigin and sourceSize onto destination;
    // none for operations without a source), the brush and the pixels there by a ternary raster operation; false
    // when the device cannot read the source.
    struct BlitOptions {
        // A monochrome source shows its black pixels in black and its white pixels in white when map is set
        // (as a monochrome bitmap takes the text and background colours).
        bool map = false;
        Colour black = 0;
        Colour white = 0x00FFFFFF;
        // The source is turned over left to right or top to bottom on the way.
        bool mirrorX = false;
        bool mirrorY = false;
    };
    virtual bool blit(const RECT& destination, Device* source, POINT sourceOrigin, SIZE sourceSize, DWORD rop,
                      const Brush& brush, POINT brushOrigin, BlitOptions options) = 0;
    // Moves the pixels of area by (dx, dy) within this device, clipped.
    virtual void scroll(const RECT& area, int dx, int dy) = 0;
    // Colour of a pixel, for raster devices; -1 outside or on devices without pixels.
    virtual long pixel(POINT p) const = 0;
    virtual void setPixel(POINT p, Colour c) = 0;
    // Whole blocks of pixels, rows from the top, width x height of them at at; raster devices only (false
    // elsewhere). Writing ignores the clip.
    virtual bool readPixels(POINT at, int width, int height, std::span<Colour> out) const = 0;
    virtual bool writePixels(POINT at, int width, int height, std::span<const Colour> pixels) = 0;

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
