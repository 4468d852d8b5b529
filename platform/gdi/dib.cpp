// Device-independent bitmaps. Every size in a header is checked against the bytes that hold it before anything
// is allocated, and a picture never takes more pixels than its rows could code.
#include "platform/gdi/dib.h"

#include "platform/gdi/gdi_device.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/memory.h"

namespace vistrel {
namespace gdi {

namespace {

// The compression value at which three DWORD channel masks stand directly behind the header in
// place of colours.
constexpr DWORD kBitFields = 3;
// Run-length coding gives at most 255 pixels for two bytes.
constexpr std::size_t kMostPixelsPerRleByte = 128;

// Put together byte by byte, lowest first, so the position needs no alignment. Nothing checks the
// range here: the caller makes sure that four bytes from at on are inside the span.
DWORD u32(std::span<const BYTE> b, std::size_t at) {
    return DWORD{b[at]} | (DWORD{b[at + 1]} << 8) | (DWORD{b[at + 2]} << 16) | (DWORD{b[at + 3]} << 24);
}

WORD u16(std::span<const BYTE> b, std::size_t at) {
    return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}

bool knownDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

// Reads the header fields and works out the colour table, but does not read the table itself. The
// result is empty unless header and table both fit in bytes, so the decoders can index the table
// without asking again. The rows are not looked at here; DecodeDib measures those.
std::optional<DibLayout> ReadDibLayout(std::span<const BYTE> bytes, UINT usage) {
    if (bytes.size() < 12) return std::nullopt;
    DibLayout d;
    d.headerSize = u32(bytes, 0);
    // The 12-byte header has 16-bit sizes without a sign, so such a picture is never top-down, and
    // its table entries are three bytes with no filler.
    if (d.headerSize == 12) {
        d.width = u16(bytes, 4);
        d.height = u16(bytes, 6);
        d.bitCount = u16(bytes, 10);
        d.entrySize = 3;
        if (d.bitCount <= 8) d.colours = std::size_t{1} << d.bitCount;
    } else if (d.headerSize >= 40 && d.headerSize <= bytes.size()) {
        d.width = static_cast<int32_t>(u32(bytes, 4));
        const auto height = static_cast<int32_t>(u32(bytes, 8));
        d.topDown = height < 0;
        // INT32_MIN has no positive counterpart, so std::abs must not see it. It becomes 0, which
        // the height check below turns away.
        d.height = height == INT32_MIN ? 0 : std::abs(height);
        d.bitCount = u16(bytes, 14);
        d.compression = u32(bytes, 16);
        const DWORD used = u32(bytes, 32);
        if (d.bitCount <= 8) {
            const std::size_t most = std::size_t{1} << std::min(d.bitCount, 8);
            // A count of 0 means a full table: 256 entries at 8 bits. A larger count than the
            // depth can index is cut, so 4 bits with 300 entries claimed gives 16.
            d.colours = used ? std::min<std::size_t>(used, most) : most;
        } else if (d.compression == kBitFields) {
            // The three channel masks count as table entries, so that the size check covers them
            // and the rows start behind them.
            d.colours = 3;
        } else if (used <= 256) {
            d.colours = used;  // a table for palette displays, which true colour does not use
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // The entries are then 16-bit palette indexes instead of colours, which halves a table of
    // four-byte entries. This has to be settled before tableBytes is compared with the bytes there
    // are.
    if (usage == DIB_PAL_COLORS && d.bitCount <= 8) d.entrySize = 2;
    // Run-length coding goes with exactly one depth each, and masks with 16 or 32 bits. Any other
    // pairing is refused, so the decoders can choose their path by compression or depth alone.
    const bool compressionFits = d.compression == BI_RGB || (d.compression == BI_RLE8 && d.bitCount == 8) ||
                                 (d.compression == BI_RLE4 && d.bitCount == 4) ||
                                 (d.compression == kBitFields && (d.bitCount == 16 || d.bitCount == 32));
    if (!knownDepth(d.bitCount) || !compressionFits || d.width <= 0 || d.height <= 0 || d.width > kMaxBitmapSide ||
        d.height > kMaxBitmapSide || d.headerSize + d.tableBytes() > bytes.size()) {
        return std::nullopt;
    }
    if (d.compression == kBitFields) d.entrySize = 4;
    return d;
}

namespace {

// Where each channel sits in a 16 or 32-bit pixel, in the order red, green, blue: its mask, how
// far to shift it down, and how many bits wide it is.
struct Masks {
    DWORD mask[3];
    int shift[3];
    int bits[3];
};

Masks masksOf(const DibLayout& d, std::span<const BYTE> header) {
    Masks m{};
    if (d.compression == kBitFields) {
        for (int i = 0; i < 3; ++i) m.mask[i] = u32(header, d.headerSize + 4 * i);
    } else if (d.bitCount == 16) {
        // Without masks of its own a 16-bit pixel has five bits for each channel and leaves the
        // top bit unused.
        m.mask[0] = 0x7C00, m.mask[1] = 0x03E0, m.mask[2] = 0x001F;
    } else {
        m.mask[0] = 0xFF0000, m.mask[1] = 0x00FF00, m.mask[2] = 0x0000FF;
    }
    for (int i = 0; i < 3; ++i) {
        // Zeros below the mask are counted as the shift, then the ones as the width: 0x03E0 gives
        // shift 5 and 5 bits. An empty mask ends both loops at once and leaves 0 bits.
        DWORD v = m.mask[i];
        while (v && !(v & 1)) v >>= 1, ++m.shift[i];
        while (v & 1) v >>= 1, ++m.bits[i];
    }
    return m;
}

BYTE channel(const Masks& m, int i, DWORD value) {
    // A channel with an empty mask reads as 0; without this test top would be 0 and the division
    // below would fail.
    if (!m.bits[i]) return 0;
    const DWORD v = (value & m.mask[i]) >> m.shift[i];
    const DWORD top = (DWORD{1} << m.bits[i]) - 1;
    // Scales to the full range rather than shifting, so that the highest value becomes 255: with 5
    // bits, 31 gives 255 and 16 gives 131.
    return static_cast<BYTE>(v * 255 / top);
}

std::vector<Colour> colourTable(const DibLayout& d, std::span<const BYTE> header, const Context* c) {
    // The table has an entry for every index the depth can code, even if the picture brings fewer.
    // A 4-bit picture with 3 colours still gets 16 entries, the other 13 black, so the row
    // decoders can look up any index without a check.
    std::vector<Colour> table(std::size_t{1} << std::min(d.bitCount, 8), 0);
    if (d.bitCount > 8) return table;
    const std::size_t at = d.headerSize;
    for (std::size_t i = 0; i < d.colours && i < table.size(); ++i) {
        if (d.entrySize == 2) {
            const COLORREF index = PALETTEINDEX(u16(header, at + 2 * i));
            // With a context the index goes through resolveColour. Without one, as for a brush
            // made from a packed DIB, the default palette answers, and an index beyond its end
            // takes entry 0.
            if (c) {
                table[i] = resolveColour(*c, index);
            } else {
                const auto entries = DefaultPaletteEntries();
                const PALETTEENTRY& e = entries[LOWORD(index) < entries.size() ? LOWORD(index) : 0];
                table[i] = RGB(e.peRed, e.peGreen, e.peBlue);
            }
        } else {
            const std::size_t e = at + d.entrySize * i;
            // Stored entries run blue, green, red. The step is entrySize, so a fourth byte is
            // passed over and three-byte entries are read the same way.
            table[i] = RGB(header[e + 2], header[e + 1], header[e]);
        }
    }
    return table;
}

// Uncompressed rows, bottom row first unless the picture is top-down.
void decodeRows(const DibLayout& d, std::span<const BYTE> header, std::span<const BYTE> bits,
                const std::vector<Colour>& table, Pixels& out) {
    const Masks masks = masksOf(d, header);
    const std::size_t rowBytes = d.rowBytes();
    for (int row = 0; row < d.height; ++row) {
        // Stops at the first row that is not wholly there. Rows not reached keep the 0 that
        // DecodeDib filled in.
        if ((static_cast<std::size_t>(row) + 1) * rowBytes > bits.size()) break;
        const std::span<const BYTE> line = bits.subspan(row * rowBytes, rowBytes);
        // Pixels are kept top row first. In a bottom-up picture of 10 rows, stored row 0 therefore
        // goes to row 9.
        Colour* target = &out.colours[static_cast<std::size_t>(d.topDown ? row : d.height - 1 - row) * d.width];
        for (int x = 0; x < d.width; ++x) {
            switch (d.bitCount) {
                case 1:
                case 4:
                case 8: {
                    const std::size_t bit = static_cast<std::size_t>(x) * d.bitCount;
                    // The leftmost pixel is in the highest bits of its byte. At 4 bits, x = 3
                    // starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low half; x
                    // = 2 is shifted by 4 and takes the high half.
                    const int index = (line[bit / 8] >> (8 - d.bitCount - bit % 8)) & ((1 << d.bitCount) - 1);
                    target[x] = table[index];
                    break;
                }
                case 16: {
                    const DWORD v = u16(line, 2 * x);
                    target[x] = RGB(channel(masks, 0, v), channel(masks, 1, v), channel(masks, 2, v));
                    break;
                }
                case 24:
                    target[x] = RGB(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
                    break;
                // Only 32 bits is left here, since ReadDibLayout lets no other depth through. Its
                // channels go through the masks because the picture may bring its own.
                default: {
                    const DWORD v = u32(line, 4 * x);
                    target[x] = RGB(channel(masks, 0, v), channel(masks, 1, v), channel(masks, 2, v));
                    break;
                }
            }
        }
    }
}

// Run-length coded rows: runs, row ends, deltas and literal stretches, each checked against what is left.
void decodeRle(const DibLayout& d, std::span<const BYTE> bits, const std::vector<Colour>& table, Pixels& out) {
    const bool four = d.bitCount == 4;
    int x = 0, row = 0;
    // Writes one pixel and steps right. A pixel past the right edge is dropped but still counted,
    // so a run that is too long neither spills into the next row nor upsets the reading of what
    // follows.
    auto put = [&](int index) {
        if (x < d.width && row < d.height) {
            out.colours[static_cast<std::size_t>(d.topDown ? row : d.height - 1 - row) * d.width + x] = table[index];
        }
        ++x;
    };
    std::size_t at = 0;
    // Codes come in pairs, so a single byte left at the end is ignored. Pixels that no code
    // reaches, because of a delta or an early end, keep the 0 they were filled with.
    while (at + 1 < bits.size() && row < d.height) {
        const BYTE count = bits[at], value = bits[at + 1];
        at += 2;
        if (count > 0) {
            // At 4 bits the value holds two colours that take turns, high half first: the pair 05
            // 12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i) put(four ? ((i % 2) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0, ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 1 >= bits.size()) break;
            // A delta moves right and on by rows from the present place. It may leave the picture;
            // put then drops the pixels, and a row past the last ends the loop.
            x += bits[at], row += bits[at + 1];
            at += 2;
        } else {
            // A value of 3 or more is a count of literal pixels. At 4 bits two share a byte, so 5
            // pixels take 3 bytes.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > bits.size()) break;
            for (int i = 0; i < value; ++i) {
                const BYTE b = bits[at + (four ? i / 2 : i)];
                put(four ? ((i % 2) ? b & 0x0F : b >> 4) : b);
            }
            // Literal stretches are padded to an even length, so 3 bytes move on by 4. The check
            // above asks only for the unpadded bytes, so a last stretch without its padding is
            // still decoded.
            at += (bytes + 1) & ~std::size_t{1};
        }
    }
}

}  // namespace

// Takes header with table and rows as two spans, which need not lie together in memory. The result
// is empty when the layout is refused or bits are too short; otherwise it has the full size of the
// picture, top row first.
std::optional<Pixels> DecodeDib(std::span<const BYTE> header, std::span<const BYTE> bits, UINT usage,
                                const Context* c) {
    const auto d = ReadDibLayout(header, usage);
    if (!d) return std::nullopt;
    const std::size_t pixels = static_cast<std::size_t>(d->width) * d->height;
    // Coded rows have no fixed length, so only a lower limit can be asked of them: 1000 x 1000
    // pixels need at least 7813 bytes. The test comes before the pixels are allocated, so that a
    // few bytes with a huge size in the header cost no memory.
    const bool rle = d->compression == BI_RLE8 || d->compression == BI_RLE4;
    // No more pixels than the rows given could hold.
    if (rle ? bits.size() * kMostPixelsPerRleByte < pixels : bits.size() < d->imageBytes()) return std::nullopt;
    Pixels out;
    out.width = d->width;
    out.height = d->height;
    out.colours.assign(pixels, 0);
    const std::vector<Colour> table = colourTable(*d, header, c);
    if (rle) {
        decodeRle(*d, bits, table, out);
    } else {
        decodeRows(*d, header, bits, table, out);
    }
    return out;
}

std::optional<Pixels> DecodePackedDib(std::span<const BYTE> packed, UINT usage, const Context* c) {
    const auto d = ReadDibLayout(packed, usage);
    if (!d) return std::nullopt;
    // The rows follow the table with nothing between. ReadDibLayout has already found that header
    // and table fit in packed, so both parts can be cut here without another test.
    const std::size_t start = d->headerSize + d->tableBytes();
    return DecodeDib(packed.first(start), packed.subspan(start), usage, c);
}

HBRUSH MakeDibBrush(std::span<const BYTE> packed, UINT usage, const Context* c) {
    auto pixels = DecodePackedDib(packed, usage, c);
    return pixels ? MakeTileBrush(std::move(*pixels)) : HBRUSH{};
}

// Takes the pixels over by value and moves them into a shared tile, so copies of the brush can
// share one set of pixels. An empty picture gives an empty handle, since there is nothing to
// repeat.
HBRUSH MakeTileBrush(Pixels pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return HBRUSH{};
    auto tile = std::make_shared<Tile>();
    tile->width = pixels.width;
    tile->height = pixels.height;
    tile->pixels = std::move(pixels.colours);
    auto brush = std::make_unique<Object>(Object{ObjectKind::Brush});
    brush->brush.style = Brush::Style::Tile;
    brush->brush.tile = std::move(tile);
    return HBRUSH{addObject(std::move(brush))};
}

namespace {

// The part from of the pixels brought down to at most width x height, each kept pixel standing for the
// block of source pixels that falls on it, combined as the stretch mode says: ANDed, ORed or averaged. An
// axis that does not shrink keeps its pixels.
Pixels shrink(const Pixels& pixels, const RECT& from, int width, int height, int mode) {
    const int fw = from.right - from.left, fh = from.bottom - from.top;
    Pixels out;
    out.width = std::min(fw, width), out.height = std::min(fh, height);
    out.colours.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int oy = 0; oy < out.height; ++oy) {
        const int y0 = from.top + static_cast<int>(int64_t{oy} * fh / out.height);
        // Each block ends where the next begins, so no source row is lost or used twice: 10 rows
        // to 4 gives 0-2, 2-5, 5-7 and 7-10, ends not included. The lower bound of one row keeps n
        // above 0 for the division, and the 64-bit product cannot overflow.
        const int y1 = std::max(y0 + 1, from.top + static_cast<int>(int64_t{oy + 1} * fh / out.height));
        for (int ox = 0; ox < out.width; ++ox) {
            const int x0 = from.left + static_cast<int>(int64_t{ox} * fw / out.width);
            const int x1 = std::max(x0 + 1, from.left + static_cast<int>(int64_t{ox + 1} * fw / out.width));
            // Each start is the value that changes nothing: all zeros for OR, all ones for AND.
            // Modes other than WHITEONBLACK and HALFTONE use AND.
            Colour both = mode == WHITEONBLACK ? 0 : 0x00FFFFFF;
            uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const Colour p = pixels.colours[static_cast<std::size_t>(sy) * pixels.width + sx];
                    both = mode == WHITEONBLACK ? (both | p) : (both & p);
                    r += GetRValue(p), g += GetGValue(p), b += GetBValue(p), ++n;
                }
            }
            out.colours[static_cast<std::size_t>(oy) * out.width + ox] =
                mode == HALFTONE ? RGB(r / n, g / n, b / n) : (both & 0x00FFFFFF);
        }
    }
    return out;
}

// Puts the pixels on a temporary 24-bit surface made by the target device and blits from there, so
// scaling, raster operation and brush are left to the device. The surface lasts until the blit has
// returned.
BOOL blitPixels(Context& c, const RECT& destination, const Pixels& pixels, const RECT& from, DWORD rop, bool mirrorX,
                bool mirrorY) {
    std::unique_ptr<Device> surface = c.device->makeBitmap(pixels.width, pixels.height, 24);
    if (!surface || !surface->writePixels({0, 0}, pixels.width, pixels.height, pixels.colours)) return false;
    Device::BlitOptions options;
    options.mirrorX = mirrorX;
    options.mirrorY = mirrorY;
    const POINT origin{c.state.brushOrg.x + c.origin.x, c.state.brushOrg.y + c.origin.y};
    return c.device->blit(destination, surface.get(), {from.left, from.top},
                          {from.right - from.left, from.bottom - from.top}, rop, deviceBrush(c, c.state.brush), origin,
                          options);
}

}  // namespace

// Draws source, in pixels counted from the top of the picture, into a rectangle given in logical
// units. Either may run backwards. Drawing nothing, because nothing overlaps or the destination is
// empty, counts as success.
BOOL StretchPixels(Context& c, int x, int y, int width, int height, const Pixels& pixels, RECT source, DWORD rop) {
    if (!prepare(c)) return false;
    const POINT d0 = toDevice(c, {x, y}), d1 = toDevice(c, {x + width, y + height});
    const RECT destination{std::min(d0.x, d1.x), std::min(d0.y, d1.y), std::max(d0.x, d1.x), std::max(d0.y, d1.y)};
    // The picture is mirrored only when exactly one of the two runs backwards; if both do, they
    // cancel out. The rectangles lose their direction when their corners are sorted, so it has to
    // be noted separately.
    const bool mirrorX = (d1.x < d0.x) != (source.right < source.left);
    const bool mirrorY = (d1.y < d0.y) != (source.bottom < source.top);
    RECT from{std::min(source.left, source.right), std::min(source.top, source.bottom),
              std::max(source.left, source.right), std::max(source.top, source.bottom)};
    // Only the part of the source inside the picture is read; the destination keeps its size.
    RECT inside;
    if (!IntersectRect(&inside, from, RECT{0, 0, pixels.width, pixels.height}) || IsRectEmpty(destination)) return true;
    const int dw = destination.right - destination.left, dh = destination.bottom - destination.top;
    // One shrinking axis is enough to come here. If the other one grows, shrink leaves it as it is
    // and the blit stretches it. COLORONCOLOR combines nothing and goes straight to the blit.
    if (c.state.stretchMode != COLORONCOLOR && (dw < from.right - from.left || dh < from.bottom - from.top)) {
        // The part outside the picture shrinks with the rest: it is read as nothing, so the wholly inside part
        // is brought down in proportion and drawn where it falls.
        const int fw = from.right - from.left, fh = from.bottom - from.top;
        // Example: a source from 0 to 200 on a picture 150 wide, drawn 100 wide at 0, has its
        // inside part at 0 to 150, which lands on 0 to 75.
        const RECT part{destination.left + static_cast<int>(int64_t{inside.left - from.left} * dw / fw),
                        destination.top + static_cast<int>(int64_t{inside.top - from.top} * dh / fh),
                        destination.left + static_cast<int>(int64_t{inside.right - from.left} * dw / fw),
                        destination.top + static_cast<int>(int64_t{inside.bottom - from.top} * dh / fh)};
        // Mirroring turns the part about the middle of the whole destination, not about its own: 0
        // to 75 of 100 becomes 25 to 100.
        const RECT mirrored{mirrorX ? destination.right - (part.right - destination.left) : part.left,
                            mirrorY ? destination.bottom - (part.bottom - destination.top) : part.top,
                            mirrorX ? destination.right - (part.left - destination.left) : part.right,
                            mirrorY ? destination.bottom - (part.top - destination.top) : part.bottom};
        // The part inside the picture can round down to no pixels at all, which is not a failure.
        if (IsRectEmpty(mirrored)) return true;
        const Pixels small =
            shrink(pixels, inside, mirrored.right - mirrored.left, mirrored.bottom - mirrored.top, c.state.stretchMode);
        return blitPixels(c, mirrored, small, RECT{0, 0, small.width, small.height}, rop, mirrorX, mirrorY);
    }
    return blitPixels(c, destination, pixels, from, rop, mirrorX, mirrorY);
}

std::optional<Pixels> DecodeBand(std::span<const BYTE> header, std::span<const BYTE> bits, UINT usage, const Context* c,
                                 UINT scans) {
    const auto layout = ReadDibLayout(header, usage);
    if (!layout || scans == 0) return std::nullopt;
    // No more rows than the picture has: 500 scans of a picture 100 high give 100. Callers that
    // need the real count take it from the height of the result.
    scans = std::min<UINT>(scans, static_cast<UINT>(layout->height));
    // The band is a picture of its own rows: the header's height becomes theirs.
    std::vector<BYTE> band(header.begin(), header.end());
    if (layout->headerSize == 12) {
        band[6] = static_cast<BYTE>(scans), band[7] = static_cast<BYTE>(scans >> 8);
    } else {
        // The sign is kept, so a top-down band is still decoded top row first. With the new height
        // DecodeDib asks for just the band's rows, not those of the whole picture.
        const auto rows = static_cast<int32_t>(layout->topDown ? -static_cast<int32_t>(scans) : scans);
        std::memcpy(&band[8], &rows, sizeof rows);
    }
    return DecodeDib(band, bits, usage, c);
}

// The corner of destination is in logical units, but its width and height are device pixels.
// Source counts in pixels of the whole picture.
BOOL SetBandToDevice(Context& c, RECT destination, POINT source, UINT startScan, UINT scans,
                     std::span<const BYTE> header, std::span<const BYTE> bits, UINT usage) {
    const auto pixels = DecodeBand(header, bits, usage, &c, scans);
    if (!pixels) return false;
    // DecodeBand may have cut the number of rows, and the sum for top below needs the count that
    // was really decoded.
    scans = static_cast<UINT>(pixels->height);
    const int width = destination.right - destination.left, height = destination.bottom - destination.top;
    // One pixel for one device pixel: the logical size is the device size measured back. The source's y counts
    // rows from the bottom of the whole picture, of which the band starts at startScan.
    const POINT at = toDevice(c, {destination.left, destination.top});
    const POINT end = toLogical(c, {at.x + width, at.y + height});
    // Turns a distance from the bottom into a row from the top of the band. With scans 10 from
    // startScan 20, source.y 22 and height 5, top is 10 - 2 - 5 = 3. It may fall outside the band;
    // StretchPixels then draws only what overlaps.
    const int top = static_cast<int>(scans) - (source.y - static_cast<int>(startScan)) - height;
    return StretchPixels(c, destination.left, destination.top, end.x - destination.left, end.y - destination.top,
                         *pixels, RECT{source.x, top, source.x + width, top + height}, SRCCOPY);
}

}  // namespace gdi

using gdi::findContext;
using gdi::findObject;
using gdi::Object;
using gdi::ObjectKind;

namespace {

// The header, colour table and rows of a DIB handed over by pointers: the header says how much there is.
struct DibSpans {
    std::span<const BYTE> header;
    std::span<const BYTE> bits;
};

// A rows of 0 stands for the whole picture, so callers for which 0 scans means nothing to do have
// to test that themselves. The lengths rest on what the header says, as the pointers carry none.
std::optional<DibSpans> spansOf(const BITMAPINFO* info, const void* bits, UINT usage, UINT rows = 0) {
    if (!info || !bits) return std::nullopt;
    const auto* raw = reinterpret_cast<const BYTE*>(info);
    DWORD size;
    std::memcpy(&size, raw, sizeof size);
    if (size != 12 && size < 40) return std::nullopt;
    // Read the header alone first, then again with its colour table.
    const std::size_t headerOnly = size;
    // ReadDibLayout looks at header fields only. The 256 entries of four bytes added here give its
    // size check room for the largest table; the true table length comes out of the layout
    // afterwards.
    auto layout = gdi::ReadDibLayout(std::span<const BYTE>(raw, headerOnly + 256 * 4), usage);
    if (!layout) return std::nullopt;
    // Uncompressed rows: as many as the header says, or the band of them that the caller gives.
    const std::size_t height = rows ? std::min<std::size_t>(rows, layout->height) : layout->height;
    // The length of run-length coded rows cannot be worked out from the size, so it is taken from
    // biSizeImage. A 0 there gives an empty span, which DecodeDib refuses.
    const std::size_t imageBytes = layout->compression == BI_RGB || layout->compression == 3
                                       ? layout->rowBytes() * height
                                       : static_cast<std::size_t>(info->bmiHeader.biSizeImage);
    return DibSpans{std::span<const BYTE>(raw, layout->headerSize + layout->tableBytes()),
                    std::span<const BYTE>(static_cast<const BYTE*>(bits), imageBytes)};
}

// Header, table and rows in one block, as a record carries them.
std::vector<BYTE> packed(const DibSpans& d) {
    std::vector<BYTE> out(d.header.begin(), d.header.end());
    out.insert(out.end(), d.bits.begin(), d.bits.end());
    return out;
}

}  // namespace

HBRUSH CreateDIBPatternBrush(HGLOBAL packedDib, UINT usage) {
    GlobalLockGuard<BYTE> bytes(packedDib);
    if (!bytes) return HBRUSH{};
    // The block is bounded by its own size, not by what the header claims. The pixels are decoded
    // into the brush's tile, so the brush does not refer to the block later. No context is given,
    // so palette indexes resolve against the default palette.
    return gdi::MakeDibBrush(std::span<const BYTE>(bytes.get(), bytes.bytes()), usage, nullptr);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    gdi::Context* c = findContext(dc);
    const auto spans = spansOf(info, bits, usage);
    if (!c || !spans) return 0;
    // A recording context keeps the picture itself in the record and draws nothing. The parameters
    // go in from last to first, and the DIB is copied behind them undecoded.
    if (gdi::Recorder* r = gdi::recorderOf(*c)) {
        r->record(gdi::MetaFunction::StretchDib, gdi::MetaParams()
                                                     .dword(rop)
                                                     .word(static_cast<int>(usage))
                                                     .word(sh)
                                                     .word(sw)
                                                     .word(sy)
                                                     .word(sx)
                                                     .word(height)
                                                     .word(width)
                                                     .point({x, y})
                                                     .bytes(packed(*spans)));
        return sh;
    }
    const auto pixels = gdi::DecodeDib(spans->header, spans->bits, usage, c);
    if (!pixels) return 0;
    // The source's y counts rows from the bottom of the picture, or from its top for one stored top row first.
    const auto layout = gdi::ReadDibLayout(spans->header, usage);
    // Example: in a bottom-up picture 100 high, sy 10 and sh 20 start at row 70 from the top.
    const int top = layout && layout->topDown ? sy : pixels->height - sy - sh;
    if (!gdi::StretchPixels(*c, x, y, width, height, *pixels, RECT{sx, top, sx + sw, top + sh}, rop)) return 0;
    return sh;
}

int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int sx, int sy, UINT startScan, UINT scans,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    gdi::Context* c = findContext(dc);
    const auto spans = spansOf(info, bits, usage, scans);
    // scans is tested here because spansOf has read a 0 as the whole picture.
    if (!c || !spans || width <= 0 || height <= 0 || scans == 0) return 0;
    if (gdi::Recorder* r = gdi::recorderOf(*c)) {
        // The record holds the header as given, with the height of the whole picture, but only the
        // rows of the band. scans and startScan go along to tell which rows those are.
        r->record(gdi::MetaFunction::SetDibToDev, gdi::MetaParams{static_cast<int>(usage), static_cast<int>(scans),
                                                                  static_cast<int>(startScan), sy, sx, height, width}
                                                      .point({x, y})
                                                      .bytes(packed(*spans)));
        return static_cast<int>(scans);
    }
    return gdi::SetBandToDevice(*c, {x, y, x + width, y + height}, {sx, sy}, startScan, scans, spans->header,
                                spans->bits, usage)
               ? static_cast<int>(scans)
               : 0;
}

namespace {

// The device that makes a bitmap's surface: the context's own, else the maker it keeps, or the
// display's information device when there is no context. A null bitmap gives a null surface, so
// callers need to test only the surface.
gdi::Device* surfaceOf(gdi::Context* c, Object* bitmap) {
    gdi::Device* maker = c ? (c->device ? c->device : c->maker) : gdi::DisplayInfoDevice();
    return bitmap ? gdi::bitmapSurface(*bitmap, maker) : nullptr;
}

}  // namespace

int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scans, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    gdi::Context* c = findContext(dc);
    Object* target = findObject(bitmap.value(), ObjectKind::Bitmap);
    const auto spans = spansOf(info, bits, usage, scans);
    gdi::Device* surface = surfaceOf(c, target);
    // A surface exists only for a bitmap that was found, so target can be read once surface has
    // been tested; the order matters. Stock bitmaps are not written to.
    if (!spans || !surface || target->stock) return 0;
    const auto pixels = gdi::DecodeBand(spans->header, spans->bits, usage, c, scans);
    if (!pixels) return 0;
    // The band's rows go where they are counted from the bottom of the bitmap; what does not fit is left out.
    const int first = std::max(0, target->height - static_cast<int>(startScan) - pixels->height);
    const int skipped = std::max(0, static_cast<int>(startScan) + pixels->height - target->height);
    const int w = std::min(pixels->width, target->width);
    const int h = std::min(pixels->height - std::min(skipped, pixels->height), target->height - first);
    if (w <= 0 || h <= 0) return 0;
    // The band may be wider than the bitmap, so the part that fits is copied into rows of exactly
    // w pixels.
    std::vector<gdi::Colour> rows(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        std::copy_n(pixels->colours.begin() + static_cast<std::size_t>(row + skipped) * pixels->width, w,
                    rows.begin() + static_cast<std::size_t>(row) * w);
    }
    if (!surface->writePixels({0, first}, w, h, rows)) return 0;
    return h;
}

// The size of the bitmap comes from header, while info and bits describe the picture put into it
// when CBM_INIT is set. The sign of biHeight does not matter for the size.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return HBITMAP{};
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // Without a dc the bitmap is made to suit the display. That context belongs to this function
    // and is deleted on each way out from here on, while one passed in is left alone.
    const HDC screen = dc ? dc : CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const HBITMAP made = CreateCompatibleBitmap(screen, header->biWidth, height);
    // SetDIBits returns the number of rows written, so 0 means that nothing was set; the new
    // bitmap is then deleted rather than returned unfilled.
    if (made && (init & CBM_INIT) && !SetDIBits(screen, made, 0, height, bits, info, usage)) {
        DeleteObject(made);
        if (!dc) DeleteDC(screen);
        return HBITMAP{};
    }
    if (!dc) DeleteDC(screen);
    return made;
}

namespace {

// Writes pixels as rows of the given depth, bottom row first; 1, 4 and 8 bits take the nearest entry of table.
void encodeRows(const std::vector<gdi::Colour>& pixels, int width, int height, int bitCount,
                const std::vector<PALETTEENTRY>& table, BYTE* out) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    for (int row = 0; row < height; ++row) {
        BYTE* line = out + static_cast<std::size_t>(height - 1 - row) * rowBytes;
        // Clearing first matters: the small depths only OR their bits in, and the padding and the
        // fourth byte of 32-bit pixels are not written at all.
        std::memset(line, 0, rowBytes);
        for (int x = 0; x < width; ++x) {
            const gdi::Colour c = pixels[static_cast<std::size_t>(row) * width + x];
            if (bitCount == 24 || bitCount == 32) {
                BYTE* p = line + x * (bitCount / 8);
                p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
                continue;
            }
            UINT best = 0;
            long bestDistance = -1;
            for (UINT i = 0; i < table.size(); ++i) {
                const long dr = long{table[i].peRed} - GetRValue(c), dg = long{table[i].peGreen} - GetGValue(c),
                           db = long{table[i].peBlue} - GetBValue(c);
                const long distance = dr * dr + dg * dg + db * db;
                // The distance is the sum of the squared channel differences, and -1 marks that no
                // entry has been tried. Among equally near entries the first one wins.
                if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
            }
            const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
            // Same bit order as in decodeRows, leftmost pixel highest. The index must fit in
            // bitCount bits or it would run into its neighbours; tableFor cuts the table to make
            // sure of that.
            line[bit / 8] |= static_cast<BYTE>(best << (8 - bitCount - bit % 8));
        }
    }
}

// One bit is black and white whatever the palette. Otherwise the context's palette is used, or the
// default one if that is missing or empty, and only the first entries that the depth can index: 16
// at 4 bits.
std::vector<PALETTEENTRY> tableFor(int bitCount, const gdi::Context* c) {
    if (bitCount == 1) return {PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{255, 255, 255, 0}};
    std::vector<PALETTEENTRY> table;
    const Object* palette = c ? findObject(c->state.palette, ObjectKind::Palette) : nullptr;
    if (palette) table = palette->palette;
    if (table.empty()) table.assign(gdi::DefaultPaletteEntries().begin(), gdi::DefaultPaletteEntries().end());
    table.resize(std::min<std::size_t>(table.size(), std::size_t{1} << bitCount));
    return table;
}

}  // namespace

// Rows of the bitmap from startScan (counted from the bottom), at the depth the header asks for (0: the
// bitmap's own); without bits only the header is completed.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scans, void* bits, BITMAPINFO* info, UINT /*usage*/) {
    gdi::Context* c = findContext(dc);
    Object* source = findObject(bitmap.value(), ObjectKind::Bitmap);
    if (!c || !source || !info || info->bmiHeader.biSize < 40) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) h.biBitCount = source->bitsPerPixel == 1 ? 1 : 24;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    h.biWidth = source->width;
    h.biHeight = source->height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    // The size of the whole bitmap, not of the scans asked for. A bitmap of 10 x 4 at 24 bits has
    // rows of 32 bytes, so 128.
    h.biSizeImage = static_cast<DWORD>((static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4 * h.biHeight);
    const std::vector<PALETTEENTRY> table = h.biBitCount <= 8 ? tableFor(h.biBitCount, c) : std::vector<PALETTEENTRY>{};
    h.biClrUsed = static_cast<DWORD>(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The table is written even when bits is null, so info needs room behind its header for
        // every entry of the depth, up to 256.
        info->bmiColors[i] = RGBQUAD{table[i].peBlue, table[i].peGreen, table[i].peRed, 0};
    }
    if (!bits) return source->height;
    gdi::Device* surface = surfaceOf(c, source);
    if (!surface || startScan >= static_cast<UINT>(source->height)) return 0;
    const int lines = static_cast<int>(std::min<UINT>(scans, source->height - startScan));
    // Scan startScan is the bottom row; the rows wanted run upwards from it.
    const int topRow = source->height - static_cast<int>(startScan) - lines;
    std::vector<gdi::Colour> pixels(static_cast<std::size_t>(source->width) * lines);
    if (!surface->readPixels({0, topRow}, source->width, lines, pixels)) return 0;
    encodeRows(pixels, source->width, lines, h.biBitCount, table, static_cast<BYTE*>(bits));
    return lines;
}

}  // namespace vistrel
