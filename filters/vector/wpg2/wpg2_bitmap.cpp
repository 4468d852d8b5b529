// The rows of a WordPerfect Graphics 2 bitmap. Coded rows are built from codes of one byte: literals and
// repeats of elements (a run of element-size bytes), fills of 0x00 or 0xFF, and repeats of the whole last row.
// A row starts at a code and everything of a code that passes the row's end is dropped, so every row end is a
// place to go on from; the data ends with the record, and whatever is missing there reads as 0xFF.
#include "filters/vector/wpg2/wpg2_bitmap.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "filters/bitmap/common/bitmap.h"

namespace vistrel::wpg2 {
namespace {

enum Code : int {
    kLastLiteral = 0x7C,
    kElementSize = 0x7D,
    kNothing = 0x7E,
    kZeroFill = 0x7F,
    kLastRepeat = 0xFC,
    kElementAgain = 0xFD,
    kRowRepeat = 0xFE,
    kOnesFill = 0xFF,
};

struct Depth {
    BYTE code;
    unsigned fileBits, sectionBits;
    WORD flags;
    std::size_t paletteEntries;
};

// 2-bit pixels go out as 4-bit ones, 16-bit grey as its high byte and 32-bit colour without its fourth byte.
// Depth codes 6, 7 and 0 have no known layout.
constexpr Depth kDepths[] = {
    {1, 1, 1, kBitmapBlackWhite, 0},    {2, 2, 4, kBitmapPalette, 4},        {3, 4, 4, kBitmapPalette, 16},
    {4, 8, 8, kBitmapPalette, 256},     {5, 16, 8, kBitmapGrey, 0},          {8, 24, 24, bitmap::kBitmapBgr, 0},
    {9, 32, 24, bitmap::kBitmapBgr, 0}, {10, 24, 24, bitmap::kBitmapBgr, 0}, {11, 32, 24, bitmap::kBitmapBgr, 0},
    {12, 8, 8, kBitmapGrey, 0},
};

}  // namespace

BitmapLayout bitmapLayout(WORD width, WORD height, BYTE depthCode, BYTE compression, long dataStart, long dataEnd) {
    BitmapLayout l;
    l.width = width;
    l.height = height;
    l.depthCode = depthCode;
    l.coded = compression != 0;
    l.dataStart = dataStart;
    l.dataEnd = dataEnd;
    for (const Depth& d : kDepths) {
        if (d.code != depthCode) continue;
        l.fileBits = d.fileBits;
        l.sectionBits = d.sectionBits;
        l.flags = d.flags;
        l.paletteEntries = d.paletteEntries;
    }
    if (!bitmap::fitsSection(width, height, l.sectionBits) ||
        bitmap::rowBytes(width, l.fileBits) > bitmap::kMaxRowBytes)
        l.sectionBits = 0;
    l.fileRowBytes = bitmap::rowBytes(width, l.fileBits);
    l.sectionRowBytes = bitmap::rowBytes(width, l.sectionBits);
    return l;
}

void BitmapDecoder::start(const BitmapLayout& layout) {
    layout_ = layout;
    building_.assign(layout.fileRowBytes, 0);
    lastRow_.assign(layout.fileRowBytes, 0);  // what a row repeat before the first row sends
    sectionRow_.assign(layout.sectionRowBytes, 0);
    converted_ = false;
    const long size = in_.size();
    if (size > 0) layout_.dataEnd = std::min(layout_.dataEnd, size);
    in_.seek(layout.dataStart);
}

int BitmapDecoder::next() {
    if (in_.tell() >= layout_.dataEnd) return -1;
    return in_.get();
}

void BitmapDecoder::step(BitmapProgress& p) {
    if (p.rowsWritten >= layout_.height) {
        out_.putBreak(BreakType::EndOfFile);
        return;
    }
    if (sendRepeats(p) == frame::Flow::Stop) return;
    for (;;) {
        if (!layout_.coded) {
            readStoredRow();
        } else if (!decodeRow(p)) {
            if (sendRepeats(p) == frame::Flow::Stop) return;
            continue;
        }
        // A row like the last one (as every row is once the data has ended) keeps its converted form.
        if (building_ != lastRow_) converted_ = false;
        std::swap(lastRow_, building_);
        if (send(p) == frame::Flow::Stop) return;
    }
}

void BitmapDecoder::restore(const BitmapProgress& progress) {
    if (!layout_.coded || progress.lastRow.position < 0) {
        building_.assign(building_.size(), 0);
    } else {
        const long resume = in_.tell();
        BitmapProgress again;
        again.elementSize = progress.lastRow.elementSize;
        std::memcpy(again.element, progress.lastRow.element, sizeof again.element);
        in_.seek(progress.lastRow.position);
        decodeRow(again);
        in_.seek(resume);
    }
    // Most steps restore the row they already hold: its converted form is kept.
    if (building_ != lastRow_) converted_ = false;
    std::swap(lastRow_, building_);
}

bool BitmapDecoder::decodeRow(BitmapProgress& p) {
    RowStart start;
    start.position = in_.tell();
    start.elementSize = p.elementSize;
    std::memcpy(start.element, p.element, sizeof start.element);

    const std::size_t n = building_.size();
    std::size_t at = 0;
    const auto put = [&](BYTE b) {
        if (at < n) building_[at++] = b;
    };
    const auto fill = [&](int count, BYTE b) {
        const std::size_t run = std::min<std::size_t>(static_cast<std::size_t>(count + 1) * p.elementSize, n - at);
        std::fill_n(building_.begin() + static_cast<long>(at), run, b);
        at += run;
    };
    bool ended = false;
    while (at < n && !ended) {
        const int code = next();
        if (code < 0) break;
        if (code <= kLastLiteral) {
            const int bytes = (code + 1) * p.elementSize;
            for (int k = 0; k < bytes && !ended; ++k) {
                const int b = next();
                ended = b < 0;
                if (!ended) put(static_cast<BYTE>(b));
            }
            continue;
        }
        if (code == kNothing) continue;
        if (code > kZeroFill && code <= kLastRepeat) {
            for (std::size_t k = 0; k < p.elementSize && !ended; ++k) {
                const int b = next();
                ended = b < 0;
                if (!ended) p.element[k] = static_cast<BYTE>(b);
            }
            if (ended) break;
            for (int r = 0; r <= code - 0x80; ++r)
                for (std::size_t k = 0; k < p.elementSize; ++k) put(p.element[k]);
            continue;
        }
        const int count = next();
        if (count < 0) break;
        switch (code) {
            case kElementSize:
                p.elementSize = static_cast<BYTE>(count);
                break;
            case kZeroFill:
                fill(count, 0x00);
                break;
            case kOnesFill:
                fill(count, 0xFF);
                break;
            case kElementAgain:
                for (int r = 0; r <= count; ++r)
                    for (std::size_t k = 0; k < p.elementSize; ++k) put(p.element[k]);
                break;
            case kRowRepeat:
                // Copies of the last finished row; a row begun before them is given up, so that every row
                // still starts at a code.
                p.rowsToRepeat = static_cast<WORD>(count + 1);
                return false;
            default:
                break;
        }
    }
    std::fill(building_.begin() + static_cast<long>(at), building_.end(), BYTE{0xFF});
    p.lastRow = start;
    return true;
}

// A stored row is read in one read; what the data no longer holds reads as 0xFF.
void BitmapDecoder::readStoredRow() {
    const long left = std::max(0L, layout_.dataEnd - in_.tell());
    const std::size_t held = std::min(building_.size(), static_cast<std::size_t>(left));
    const std::size_t got = in_.readSome(std::span(building_).first(held));
    std::fill(building_.begin() + static_cast<long>(got), building_.end(), BYTE{0xFF});
}

frame::Flow BitmapDecoder::sendRepeats(BitmapProgress& p) {
    while (p.rowsToRepeat > 0) {
        --p.rowsToRepeat;  // before the break: the position is taken inside it
        if (send(p) == frame::Flow::Stop) return frame::Flow::Stop;
    }
    return frame::Flow::Continue;
}

frame::Flow BitmapDecoder::send(BitmapProgress& p) {
    if (!converted_) toSection(lastRow_);
    converted_ = true;
    out_.putScanLine(sectionRow_.data());
    return bitmap::endRow(out_, p.rowsWritten++, layout_.height, false);
}

void BitmapDecoder::toSection(const std::vector<BYTE>& fileRow) {
    switch (layout_.depthCode) {
        case 2:
            // Each stored byte of four pixels becomes two bytes of two.
            for (std::size_t k = 0; k < fileRow.size() && 2 * k < sectionRow_.size(); ++k) {
                const unsigned b = fileRow[k];
                sectionRow_[2 * k] = static_cast<BYTE>((b >> 6) << 4 | (b >> 4 & 3));
                if (2 * k + 1 < sectionRow_.size())
                    sectionRow_[2 * k + 1] = static_cast<BYTE>((b >> 2 & 3) << 4 | (b & 3));
            }
            break;
        case 5:
            for (std::size_t x = 0; x < layout_.width; ++x) sectionRow_[x] = fileRow[2 * x + 1];
            break;
        case 9:
        case 11:
            for (std::size_t x = 0; x < layout_.width; ++x) std::copy_n(&fileRow[4 * x], 3, &sectionRow_[3 * x]);
            break;
        default:
            std::copy_n(fileRow.begin(), sectionRow_.size(), sectionRow_.begin());
            break;
    }
}

}  // namespace vistrel::wpg2
