// Bitmap sections: scan lines padded to four bytes and stored as bands of one tile column, in the order of a
// device-independent bitmap. The whole chunk table is laid out from the header; a strip taller than a band
// is cut into several bands made from the strip's one position.
#include <algorithm>
#include <cstring>

#include "core/chunker/text.h"

namespace vistrel::chunker {
namespace routines {

// Divides rounding up, so a part-filled last byte, band or strip still counts: 10 over 4 gives 3.
// A divisor of 0 gives 0 rather than a division fault.
std::size_t ceilDiv(std::size_t a, std::size_t b) {
    return b ? (a + b - 1) / b : 0;
}

// Zeroes the bytes that pad a line to four, so that a band made again is the same whatever the buffer held.
static void padLine(BYTE* line, const BitmapLayout& b) {
    std::memset(line + b.lineBytes, 0, b.paddedLineBytes - b.lineBytes);
}

// Copies a line to the current position without moving it; endLine moves it when the ScanLine
// break comes, so a second line sent before that break overwrites the first. A line that would run
// past the chunk is dropped. lineOpen records that a line still waits for its break.
void putScanLine(const BYTE* line, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!line || s.stop || s.bitmap.done) return;
    const BitmapLayout& b = s.section().bitmap;
    if (s.bitmap.position + b.paddedLineBytes > s.section().chunkSize()) return;
    std::memcpy(s.out + s.bitmap.position, line, b.lineBytes);
    padLine(s.out + s.bitmap.position, b);
    s.bitmap.lineOpen = true;
}

// As putScanLine, but swaps the first and third byte of each pixel, since a device-independent
// bitmap stores blue first: the bytes R G B become B G R.
void putReversedRgb(const BYTE* line, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!line || s.stop || s.bitmap.done) return;
    const BitmapLayout& b = s.section().bitmap;
    if (s.bitmap.position + b.paddedLineBytes > s.section().chunkSize()) return;
    BYTE* to = s.out + s.bitmap.position;
    for (std::size_t k = 0; k + 2 < b.lineBytes; k += 3) {
        to[k] = line[k + 2];
        to[k + 1] = line[k + 1];
        to[k + 2] = line[k];
    }
    padLine(to, b);
    s.bitmap.lineOpen = true;
}

// The choice depends on reverseRgb, which layOutBitmap sets, so the layout must be made before
// this is asked.
SORoutine lineRoutine(const Section& section) {
    return section.bitmap.reverseRgb ? slotRoutine<Slot::PutScanLineData>(&putReversedRgb)
                                     : slotRoutine<Slot::PutScanLineData>(&putScanLine);
}

// Only the count goes back to 0: entries then overwrite the table from its first colour, and those
// the filter does not send keep what fillDisplayHeader put there.
void startPalette(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    s.section().coloursUsed = 0;
}

void putPaletteEntry(WORD red, WORD green, WORD blue, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    Section& section = s.section();
    const BitmapHeader& h = section.info.bitmap.header;
    // The limit is the number of colours fillDisplayHeader made room for, so a surplus entry
    // cannot write past the block: at 4 bits per pixel the seventeenth is ignored.
    if (h.bitsPerPixel >= 24 || section.coloursUsed >= (1u << h.bitsPerPixel)) return;
    BYTE* header = blockData(section.info.bitmap.displayHeader);
    if (!header) return;
    auto* colours = reinterpret_cast<RgbQuad*>(header + sizeof(BitmapInfoHeader));
    colours[section.coloursUsed++] =
        RgbQuad{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
    reinterpret_cast<BitmapInfoHeader*>(header)->coloursUsed = section.coloursUsed;
}

// Nothing is left to finish here, because putPaletteEntry updates the header's colour count with
// each entry.
void endPalette(SOUser, SOUser) {}

// Takes the header only while the section is being defined. The order matters: the checks and the
// tile width come first because the layout divides by them, and the line routine comes last
// because it reads the layout.
void putBitmapHeader(const BitmapHeader* header, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!header || !s.defining()) return;
    Section& section = s.section();
    BitmapHeader& h = section.info.bitmap.header;
    h = BitmapHeader{};
    // The filter's own size word bounds the copy: a shorter header leaves the remaining fields at
    // their defaults, and a longer one is cut to the fields known here.
    std::memcpy(&h, header, std::min<std::size_t>(header->size, sizeof h));
    const WORD bits = h.bitsPerPixel;
    // The depths let through below 24 all divide 8, so 8 / bitsPerPixel in layOutBitmap is a
    // whole, non-zero number of pixels per byte. A zero width or height would leave no band to
    // store.
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24) || h.width == 0 || h.height == 0)
        fail(ThrowCode::CorruptFile);
    if (h.tileWidth == 0 || h.tileWidth > h.width) h.tileWidth = h.width;
    layOutBitmap(s, section);
    fillDisplayHeader(s, section);
    if (bits == 24) {
        s.clearSlot(Slot::StartPalette);
        s.clearSlot(Slot::PutPaletteEntry);
        s.clearSlot(Slot::EndPalette);
    } else {
        s.setSlot(Slot::StartPalette, slotRoutine<Slot::StartPalette>(&startPalette));
        s.setSlot(Slot::PutPaletteEntry, slotRoutine<Slot::PutPaletteEntry>(&putPaletteEntry));
        s.setSlot(Slot::EndPalette, slotRoutine<Slot::EndPalette>(&endPalette));
    }
    s.setSlot(Slot::PutScanLineData, lineRoutine(section));
}

WORD continuationBreak(WORD type, DWORD, SOUser u, SOUser);

}  // namespace routines

using namespace routines;

void layOutBitmap(ChunkerState&, Section& section) {
    BitmapHeader& h = section.info.bitmap.header;
    BitmapLayout& b = section.bitmap;
    // Ten pixels at 4 bits are two to a byte, so 5 bytes, which the next line pads to 8.
    b.lineBytes = h.bitsPerPixel == 24 ? std::size_t{h.tileWidth} * 3 : ceilDiv(h.tileWidth, 8 / h.bitsPerPixel);
    b.paddedLineBytes = (b.lineBytes + 3) & ~std::size_t{3};
    // Set when the header's flag is clear: the lines then arrive from the top, and the band is
    // filled from its end backwards, because a device-independent bitmap starts with its bottom
    // line.
    b.bottomUp = !(h.flags & kBitmapBottomUp);
    b.reverseRgb = h.bitsPerPixel == 24 && (h.flags & kBitmapRgb);
    const std::size_t across = ceilDiv(h.width, h.tileWidth);
    const std::size_t total = across * h.height * b.paddedLineBytes;
    std::size_t chunks = 0;
    if (h.tileLength == 0) h.tileLength = 1;
    // A small picture is not cut by height: each tile column becomes one band of the full height.
    if (total <= kMaxBandBytes) {
        b.bandBytes = std::size_t{h.height} * b.paddedLineBytes;
        chunks = across;
    } else {
        const std::size_t strip = b.paddedLineBytes * h.tileLength;
        if (strip < 65536) {
            // Short strips are joined: a band takes as many whole strips as kMaxBandBytes holds,
            // or a single strip when that alone is larger. No strip is split in this branch.
            b.bandBytes = std::max(strip, kMaxBandBytes / strip * strip);
            chunks = ceilDiv(total, b.bandBytes);
        } else {
            // A band holds whole lines and stays below 65535 bytes: a longer line cannot be stored.
            if (b.paddedLineBytes >= 65535) fail(ThrowCode::CorruptFile);
            // Finds the fewest pieces whose size, rounded up to whole lines, stays below 65535.
            // Lines of 1500 bytes in strips of 100 make 150000 bytes: two pieces of 75000 are too
            // large, three of 50000 round up to 34 lines, 51000 bytes. The check above guarantees
            // an end, as a piece of one line fits.
            std::size_t k = 2;
            for (; ceilDiv(ceilDiv(strip, k), b.paddedLineBytes) * b.paddedLineBytes >= 65535; ++k) {
            }
            b.bandBytes = ceilDiv(ceilDiv(strip, k), b.paddedLineBytes) * b.paddedLineBytes;
            chunks = ceilDiv(h.height, h.tileLength) * across * k;
        }
    }
    // Chunk numbers and band sizes are kept in WORDs, so a larger picture is refused before the
    // casts below could cut them short.
    if (chunks > 0xFFFF || b.bandBytes > 0xFFFF) fail(ThrowCode::CorruptFile);
    BitmapSectionFields& f = section.info.bitmap;
    f.tilesAcross = static_cast<WORD>(across);
    f.linesPerBand = static_cast<WORD>(b.bandBytes / b.paddedLineBytes);
    f.bandsPerColumn = static_cast<WORD>(chunks / std::max<std::size_t>(across, 1));
}

void fillDisplayHeader(ChunkerState&, Section& section) {
    const BitmapHeader& h = section.info.bitmap.header;
    const std::size_t colours = h.bitsPerPixel < 24 ? std::size_t{1} << h.bitsPerPixel : 0;
    freeBlock(section.info.bitmap.displayHeader);
    BYTE* block = growBlock(section.info.bitmap.displayHeader, sizeof(BitmapInfoHeader) + colours * sizeof(RgbQuad));
    auto* info = reinterpret_cast<BitmapInfoHeader*>(block);
    *info = BitmapInfoHeader{};
    info->planes = 1;
    info->bitCount = h.bitsPerPixel;
    auto* table = reinterpret_cast<RgbQuad*>(block + sizeof(BitmapInfoHeader));
    const auto grey = [](int v) {
        return RgbQuad{static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0};
    };
    const bool whiteIsZero = h.flags & kBitmapWhiteIsZero;
    if (h.flags & kBitmapBlackWhite) {
        table[0] = grey(whiteIsZero ? 255 : 0);
        table[1] = grey(whiteIsZero ? 0 : 255);
    } else if (h.flags & kBitmapGrey && colours) {
        const int n = static_cast<int>(colours);
        // For 16 greys the step is 256 / 16 = 16 plus 16 / 16 = 1, so 17, and the last grey is 15
        // * 17 = 255. For 256 greys it is 1.
        const int step = (256 / n + (256 / n % 256) / n) % 256;
        for (int k = 0; k < n; ++k)
            table[k] = grey(whiteIsZero ? std::max(0, 255 - k * step) : std::min(255, k * step));
    }
}

// One entry per band: band rows from the top, tile columns left to right, the bands of one strip in turn.
void setUpBitmapChunkTable(ChunkerState& s, Section& section) {
    const BitmapHeader& h = section.info.bitmap.header;
    const BitmapSectionFields& f = section.info.bitmap;
    const std::size_t perBand = f.linesPerBand;
    const std::size_t tile = h.tileLength;
    const std::size_t bandsPerStrip = tile > perBand ? ceilDiv(tile, perBand) : 1;
    // When strips are not cut, the loop steps by whole bands, and a "strip" below then means one
    // band, which may hold several of the filter's strips.
    const std::size_t stripHeight = bandsPerStrip > 1 ? tile : perBand;
    std::vector<ChunkEntry> entries;
    for (std::size_t top = 0; top < h.height; top += stripHeight) {
        const std::size_t lines = std::min<std::size_t>(stripHeight, h.height - top);
        const std::size_t first = section.bitmap.bottomUp ? h.height - top - lines : top;
        // The bands of a strip come in the order its lines are delivered: for lines sent from the top, the
        // strip's first band holds its top lines, which are its highest in the stored numbering.
        const auto bandFirstLine = [&](std::size_t bandTop) {
            const std::size_t n = std::min(perBand, lines - bandTop);
            return section.bitmap.bottomUp ? first + lines - bandTop - n : first + bandTop;
        };
        for (std::size_t column = 0; column < f.tilesAcross; ++column) {
            for (std::size_t band = 0; band < bandsPerStrip; ++band) {
                const std::size_t bandTop = band * perBand;
                // The last strip of the picture may be shorter than the others and need fewer
                // bands.
                if (bandTop >= lines) break;
                ChunkEntry e{};
                // A continuation has no position of its own: it is made from the position of its
                // strip's first band, by passing over the lines before it.
                e.flagsB = band > 0 ? kChunkContinuation : 0;
                e.bitmap.left = static_cast<WORD>(column * h.tileWidth);
                e.bitmap.firstLine = static_cast<WORD>(bandFirstLine(bandTop));
                e.bitmap.stripFirstLine = static_cast<WORD>(bandFirstLine(0));
                e.bitmap.tileWidth = h.tileWidth;
                e.bitmap.linesPerBand = static_cast<WORD>(perBand);
                // The last column may be narrower than its tile: a width of 100 in tiles of 64
                // leaves 36 real pixels in the second column.
                e.bitmap.realWidth =
                    static_cast<WORD>(std::min<std::size_t>(h.tileWidth, h.width - column * h.tileWidth));
                e.bitmap.lines = static_cast<WORD>(std::min(perBand, lines - bandTop));
                e.bitmap.bandBytes = static_cast<WORD>(section.bitmap.bandBytes);
                entries.push_back(e);
            }
        }
    }
    if (entries.empty() || entries.size() > 0xFFFF) fail(ThrowCode::CorruptFile);
    freeBlock(section.info.chunkTable);
    BYTE* table = growBlock(section.info.chunkTable, entries.size() * sizeof(ChunkEntry));
    std::memcpy(table, entries.data(), entries.size() * sizeof(ChunkEntry));
    // The capacity is the exact number of bands, and nextBandOfStrip relies on it to recognise the
    // last one.
    section.info.chunkCapacity = static_cast<WORD>(entries.size());
    section.info.lastChunk = 0;
    (void)s;
}

void installBitmapSlots(ChunkerState& s) {
    s.setSlot(Slot::PutBitmapHeader, slotRoutine<Slot::PutBitmapHeader>(&putBitmapHeader));
    s.setSlot(Slot::PutScanLineData, slotRoutine<Slot::PutScanLineData>(&putScanLine));
}

void freeBitmapSection(Section& section) {
    freeBlock(section.info.bitmap.displayHeader);
}

// How many lines of its strip the filter delivers before the band's first: a strip's later bands are made
// from the strip's position, and these lines are passed over.
static DWORD linesBeforeBand(const Section& section, const ChunkEntry& e) {
    const BitmapChunkFields& b = e.bitmap;
    if (b.firstLine == b.stripFirstLine) return 0;
    if (!section.bitmap.bottomUp) return b.firstLine >= b.stripFirstLine ? DWORD{b.firstLine} - b.stripFirstLine : 0;
    // Delivered from the top: a strip cut into several bands has full bands above its last.
    const DWORD stripTop = DWORD{b.stripFirstLine} + b.linesPerBand, bandTop = DWORD{b.firstLine} + b.lines;
    // In the example of 100 lines, the strip's top is 66 + 34 = 100; the second band's top is 32 +
    // 34 = 66, so 34 lines come before it, and the third's is 0 + 32, so 68 do.
    return stripTop >= bandTop ? stripTop - bandTop : 0;
}

// Prepares the writing of the current chunk, whether it is new, made again, or entered by
// nextBandOfStrip in the middle of a strip. Line numbers count from the start of the strip, not of
// the band.
void beginBitmap(ChunkerState& s) {
    Section& section = s.section();
    const ChunkEntry& e = s.entry();
    s.bitmap = BitmapWriting{};
    // Filling backwards starts at the band's last line: 34 lines of 1500 bytes start at 49500. The
    // test for no lines keeps the unsigned subtraction from wrapping.
    s.bitmap.position =
        section.bitmap.bottomUp && e.bitmap.lines ? (e.bitmap.lines - 1u) * section.bitmap.paddedLineBytes : 0;
    s.bitmap.line = linesBeforeBand(section, e);
    s.bitmap.lastLine = s.bitmap.line + e.bitmap.lines;
    s.clearSlot(Slot::PutBitmapHeader);
    s.clearSlot(Slot::StartPalette);
    s.clearSlot(Slot::PutPaletteEntry);
    s.clearSlot(Slot::EndPalette);
    // Made again, a continuation starts from the strip's position, so the filter first delivers
    // the earlier bands' lines. Line data is not taken until continuationBreak has counted them.
    // With new data the filter already stands at the band's first line, and nothing is passed
    // over.
    if (!s.newData && (e.flagsB & kChunkContinuation)) {
        s.bitmap.first = s.bitmap.line;
        s.bitmap.line = 0;
        s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&continuationBreak));
        s.clearSlot(Slot::PutScanLineData);
        return;
    }
    s.setSlot(Slot::PutScanLineData, lineRoutine(section));
}

namespace routines {

WORD continuationBreak(WORD type, DWORD, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (type != static_cast<WORD>(BreakType::ScanLine)) return 0;
    ++s.bitmap.line;
    // The break that ends the last unwanted line restores the ordinary routines, so the next line
    // is stored. The count carries on from there, and the band ends at lastLine, which beginBitmap
    // worked out before resetting the count.
    if (s.bitmap.line >= s.bitmap.first) {
        s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&routines::putBreak));
        s.setSlot(Slot::PutScanLineData, lineRoutine(s.section()));
    }
    return 0;
}

// Answers whether the step goes on into the next band of the same strip.
bool nextBandOfStrip(ChunkerState& s) {
    ChunkEntry& e = s.entry();
    s.markComplete(e);
    s.clearNoData();
    if (s.newData && s.chunk + 1u >= s.info().chunkCapacity) {
        // Every band is closed: lines after the last are not stored, and the filter goes on to its end.
        s.bitmap.done = true;
        return true;
    }
    s.stop = true;
    if (!s.newData) return false;
    const WORD next = static_cast<WORD>(s.chunk + 1);
    s.info().lastChunk = next;
    // The filter cannot be resumed in the middle of a strip, so it keeps running: the next band
    // takes over the strip's position and a fresh buffer, and stop is lifted again before the
    // writing is set up.
    if (s.entry(next).flagsB & kChunkContinuation) {
        s.entry(next).position = e.position;
        s.continueInFreshBuffer(next);
        s.stop = false;
        beginBitmap(s);
        return true;
    }
    // The next band starts a strip, so the filter's position is taken now, between strips, and
    // stored as the place to resume from.
    s.takePosition();
    s.entry(next).position = s.storePosition();
    return false;
}

void endLine(ChunkerState& s) {
    const BitmapLayout& b = s.section().bitmap;
    s.bitmap.lineOpen = false;
    ++s.bitmap.line;
    if (b.bottomUp) {
        // After the band's first stored line the position stays at 0, as the unsigned subtraction
        // would otherwise wrap.
        s.bitmap.position = s.bitmap.position >= b.paddedLineBytes ? s.bitmap.position - b.paddedLineBytes : 0;
    } else {
        s.bitmap.position += b.paddedLineBytes;
    }
}

}  // namespace routines

WORD bitmapBreak(ChunkerState& s, WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::ScanLine: {
            if (s.bitmap.done) return 0;
            endLine(s);
            if (s.bitmap.line < s.bitmap.lastLine) return 0;
            // A band made again ends with its last line; its table entries were settled when it
            // was first made and are left alone.
            if (!s.newData) {
                s.stop = true;
                return 1;
            }
            return nextBandOfStrip(s) ? 0 : 1;
        }
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
            // The last line may end with the section's end and no line break.
            if (s.bitmap.lineOpen) endLine(s);
            if (s.newData) {
                // The table was laid out in full beforehand, so a picture that ends early still
                // has its remaining bands marked complete, and lastChunk names the last of them.
                for (WORD k = 0; k < s.info().chunkCapacity; ++k) s.markComplete(s.entry(k));
                s.info().lastChunk = static_cast<WORD>(s.info().chunkCapacity - 1);
                s.clearNoData();
            }
            s.endSection(type == static_cast<WORD>(BreakType::EndOfFile));
            return 1;
        default:
            return 0;
    }
}

}  // namespace vistrel::chunker
