// The section declarations and colour tables that the bitmap filters share.
#include "filters/bitmap/common/bitmap.h"

#include <algorithm>

namespace vistrel::bitmap {

bool fitsSection(std::size_t width, std::size_t height, unsigned bits) {
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    return rowBytes(width, bits) <= kMaxRowBytes;
}

BitmapHeader makeHeader(WORD flags, std::size_t width, std::size_t height, WORD bits, WORD tileLength,
                        WORD dotsPerInch) {
    BitmapHeader h{};
    h.size = sizeof h;
    h.flags = flags;
    h.width = static_cast<WORD>(width);
    h.height = static_cast<WORD>(height);
    h.tileWidth = h.width;
    h.tileLength = tileLength;
    h.bitsPerPixel = bits;
    h.planes = 1;
    h.xResolution = dotsPerInch;
    h.yResolution = dotsPerInch;
    return h;
}

void declareSection(const frame::Output& out, const BitmapHeader& header, const char* name) {
    out.putSectionType(SectionType::Bitmap);
    if (name) out.putSectionName(name);
    out.putBitmapHeader(header);
}

void putPalette(const frame::Output& out, std::span<const Rgb> colours) {
    out.startPalette();
    for (const Rgb& c : colours) out.putPaletteEntry(c.red, c.green, c.blue);
    out.endPalette();
}

Palette sixteenColours(unsigned redBit, unsigned blueBit) {
    Palette p(16);
    const unsigned greenBit = 1;
    for (unsigned i = 1; i < 16; ++i) {
        const BYTE level = i < 8 ? 128 : 255;
        p[i] = {static_cast<BYTE>(i >> redBit & 1 ? level : 0), static_cast<BYTE>(i >> greenBit & 1 ? level : 0),
                static_cast<BYTE>(i >> blueBit & 1 ? level : 0)};
    }
    p[8] = {192, 192, 192};
    return p;
}

Palette greyRamp(std::size_t count) {
    Palette p(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<BYTE>(count > 1 ? i * 255 / (count - 1) : 0);
        p[i] = {v, v, v};
    }
    return p;
}

frame::Flow endRow(const frame::Output& out, std::size_t row, std::size_t height, bool morePictures) {
    if (row + 1 < height) return out.putBreak(BreakType::ScanLine);
    out.putBreak(morePictures ? BreakType::EndOfSection : BreakType::EndOfFile);
    return frame::Flow::Stop;
}

void packPixels(std::span<const BYTE> values, unsigned bits, std::span<BYTE> row) {
    std::fill(row.begin(), row.end(), BYTE{0});
    if (bits == 8) {
        std::copy_n(values.begin(), std::min(values.size(), row.size()), row.begin());
        return;
    }
    const unsigned perByte = 8 / bits;
    const BYTE mask = static_cast<BYTE>((1u << bits) - 1);
    for (std::size_t x = 0; x < values.size() && x / perByte < row.size(); ++x) {
        const unsigned shift = 8 - bits * (x % perByte + 1);
        row[x / perByte] |= static_cast<BYTE>((values[x] & mask) << shift);
    }
}

}  // namespace vistrel::bitmap
