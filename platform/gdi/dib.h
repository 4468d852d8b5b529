// Device-independent bitmaps: reading their header, colour table and rows (uncompressed or run-length coded)
// into plain pixels, within the bytes given, and writing pixels back as rows.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/objects.h"

namespace vistrel::gdi {

inline constexpr int kMaxBitmapSide = 16384;

// What a DIB header says, checked: the sizes are within kMaxBitmapSide and the colour table within the header
// bytes given.
struct DibLayout {
    std::size_t headerSize = 0;  // 40 or 12
    int width = 0;
    int height = 0;  // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    DWORD compression = BI_RGB;
    std::size_t colours = 0;    // entries of the colour table
    std::size_t entrySize = 4;  // bytes of each entry: 4, 3 for a core header, 2 for palette indices
    std::size_t tableBytes() const { return colours * entrySize; }
    std::size_t rowBytes() const { return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4; }
    std::size_t imageBytes() const { return rowBytes() * height; }  // uncompressed
};

// The layout of the header at the start of bytes, which must hold its colour table too.
std::optional<DibLayout> ReadDibLayout(std::span<const BYTE> bytes, UINT usage);

// A bitmap's pixels, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<Colour> colours;
};

// The pixels of a DIB whose header and colour table start header and whose rows are bits. Palette indices
// (DIB_PAL_COLORS) are taken in c's selected palette, or the default one. Rows missing at the end of bits
// stay black; nothing is read outside the spans.
std::optional<Pixels> DecodeDib(std::span<const BYTE> header, std::span<const BYTE> bits, UINT usage, const Context* c);
// The pixels of a band of scans rows of a DIB (bits holds only those rows).
std::optional<Pixels> DecodeBand(std::span<const BYTE> header, std::span<const BYTE> bits, UINT usage, const Context* c,
                                 UINT scans);
// A packed DIB: header, colour table and rows in one block.
std::optional<Pixels> DecodePackedDib(std::span<const BYTE> packed, UINT usage, const Context* c);

// A brush of the DIB's pixels (all of them, as one tile).
HBRUSH MakeDibBrush(std::span<const BYTE> packed, UINT usage, const Context* c);
// A brush of the pixels, as one tile.
HBRUSH MakeTileBrush(Pixels pixels);

// Draws pixels stretched onto the context, as StretchBlt does from a bitmap: source is in the pixels' own
// rows from the top, the destination in logical units.
BOOL StretchPixels(Context& c, int x, int y, int width, int height, const Pixels& pixels, RECT source, DWORD rop);

// Copies a band of a DIB's rows (scans of them from startScan, counted from the bottom) one pixel to one
// device pixel: destination is in logical units and gives the size in device pixels; source is the picture's
// bottom-left-based corner.
BOOL SetBandToDevice(Context& c, RECT destination, POINT source, UINT startScan, UINT scans,
                     std::span<const BYTE> header, std::span<const BYTE> bits, UINT usage);

}  // namespace vistrel::gdi
