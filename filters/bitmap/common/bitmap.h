// What the bitmap filters share: the section's declaration, colour tables, row sizes and the way a row ends.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "filters/frame/output.h"

namespace vistrel::bitmap {

struct Rgb {
    BYTE red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::vector<Rgb>;

// Flags of a section's header beyond those every section type shares: 24-bit rows already in blue, green, red
// order, stored as sent.
inline constexpr WORD kBitmapBgr = 0x20;

// A section holds rows of at most this many bytes once padded, and pictures of at most 65535 pixels a side.
inline constexpr std::size_t kMaxRowBytes = 65532;
inline constexpr std::size_t kMaxSide = 0xFFFF;

// Bytes of a row of `width` pixels at `bits` per pixel, as a filter sends it: rounded up to whole bytes.
constexpr std::size_t rowBytes(std::size_t width, unsigned bits) {
    return (width * bits + 7) / 8;
}

// Whether a section can hold a picture of this size and depth (1, 4, 8 or 24 bits).
bool fitsSection(std::size_t width, std::size_t height, unsigned bits);

// The header of a section of top-down rows, tile width the picture's width, 72 dots per inch unless given.
BitmapHeader makeHeader(WORD flags, std::size_t width, std::size_t height, WORD bits, WORD tileLength = 1,
                        WORD dotsPerInch = 0);

// Declares a bitmap section: its type, an optional name and its header.
void declareSection(const frame::Output& out, const BitmapHeader& header, const char* name = nullptr);
void putPalette(const frame::Output& out, std::span<const Rgb> colours);

// The colours of the PC's 16-colour text and graphics modes: black, the seven dark colours at 128, light grey,
// then the seven light colours at 255. `redBit` tells which bit of the index gives red (0 for PCX, 2 for the
// order of the Windows palette).
Palette sixteenColours(unsigned redBit, unsigned blueBit);
// `count` greys from black to white.
Palette greyRamp(std::size_t count);

// Ends row `row` (from 0) of a section of `height` rows: break 8, or at the last row break 3 when another
// picture follows and break 2 when none does.
frame::Flow endRow(const frame::Output& out, std::size_t row, std::size_t height, bool morePictures);

// Packs pixels of `bits` (1, 4 or 8) from one value a byte into a row, the first pixel in the high bits.
void packPixels(std::span<const BYTE> values, unsigned bits, std::span<BYTE> row);

}  // namespace vistrel::bitmap
