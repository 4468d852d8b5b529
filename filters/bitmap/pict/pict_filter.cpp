// RF67PICT shows the bitmap of a Macintosh QuickDraw picture as one bitmap section.
//
// A picture is a 512-byte header (640 in MacBinary), a size word, the frame and opcodes. The filter walks the
// opcodes to the first bitmap and shows it and the bitmap opcodes after it as bands of one image. Version 2
// bitmaps are pixel maps (bit 15 of the row bytes set) of indexed or direct colour, or plain 1-bit bitmaps.
#include <algorithm>
#include <vector>

#include "filters/bitmap/common/bitmap.h"
#include "filters/bitmap/common/packbits.h"
#include "filters/bitmap/pict/opcodes.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

constexpr long kHeaderSize = 512, kMacBinaryHeaderSize = 128, kMacBinaryTypeOffset = 65;
constexpr WORD kPixMapFlag = 0x8000;
constexpr WORD kExtendedHeader = 0xFFFE;
constexpr unsigned kHeaderOpcode = 0x0C00;

// How a band's rows are stored.
enum class Packing : WORD { Stored = 1, Pixels24 = 2, Pixels16 = 3, Planes = 4, PackBits = 0 };

struct Band {
    WORD rowBytes = 0;
    WORD rows = 0;
    Packing packing = Packing::Stored;
    WORD components = 3;
};

struct SaveData {
    long position = 0;
    WORD rowsLeft = 0;      // of the picture
    WORD bandRowsLeft = 0;  // of the current band
    Band band;              // the current band's layout
    WORD blank = 0;         // the bitmaps have ended: the rest is blank
};

enum class Kind { Bits, Indexed, Direct };

struct Rect {
    SHORT top = 0, left = 0, bottom = 0, right = 0;
};

Rect readRect(frame::Input& in) {
    Rect r;
    r.top = in.s16be();
    r.left = in.s16be();
    r.bottom = in.s16be();
    r.right = in.s16be();
    return r;
}

class PictFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacPICT), FormatClass::Image, "Macintosh PICT"},
        {static_cast<WORD>(FormatId::MacPICT2), FormatClass::Image, "Macintosh (PICT2)"},
    };

    OpenResult open(FormatId) {
        openName = kFormats[0].name;  // both versions open under the first one's name
        in.seek(kMacBinaryTypeOffset);
        const long start = kHeaderSize + (in.get() == 'P' ? kMacBinaryHeaderSize : 0);
        saved = {};
        try {
            return openPicture(start);
        } catch (const frame::InputExhausted&) {
            return OpenResult::UnsupportedVersion;  // the picture ends before a bitmap
        }
    }

    void section() {
        bitmap::declareSection(out, bitmap::makeHeader(flags_, width_, height_, static_cast<WORD>(bits_), 1, dpi_));
        if (kind_ == Kind::Indexed) bitmap::putPalette(out, palette_);
        saved.rowsLeft = static_cast<WORD>(height_);
        saved.bandRowsLeft = firstBand_.rows;
        saved.band = firstBand_;
        saved.blank = 0;
        in.seek(dataStart_);
    }

    void read() {
        while (saved.rowsLeft > 0) {
            if (saved.blank || saved.bandRowsLeft == 0) {
                std::fill(row_.begin(), row_.end(), BYTE{0});
            } else {
                readRow();
            }
            out.putScanLine(row_.data());
            if (--saved.rowsLeft == 0) {
                out.putBreak(BreakType::EndOfFile);
                return;
            }
            if (!saved.blank && saved.bandRowsLeft > 0 && --saved.bandRowsLeft == 0) nextBand();
            if (out.putBreak(BreakType::ScanLine) == Flow::Stop) return;
        }
    }

private:
    OpenResult openPicture(long start) {
        in.seek(start + 2);  // the size word
        const Rect frame = readRect(in);
        const long opcodes = in.tell();
        version2_ = in.u16be() == 0x0011 && in.u16be() == 0x02FF;
        in.seek(opcodes);
        height_ = static_cast<std::size_t>(std::max(0, frame.bottom - frame.top));
        if (version2_) readExtendedHeight();
        unsigned op = 0;
        if (pict::walkToBitmap(in, version2_, op) != pict::Walk::Bitmap) return OpenResult::UnsupportedVersion;
        if (!readBitmapHeader(op, true)) return OpenResult::UnsupportedVersion;
        dataStart_ = in.tell();
        if (!bitmap::fitsSection(width_, height_, bits_)) return OpenResult::UnsupportedVersion;
        // Every row of a bitmap takes at least a byte of the file: a frame far taller is damage.
        if (height_ > firstBand_.rows + static_cast<std::size_t>(std::max(0L, in.size() - dataStart_)))
            return OpenResult::BadFile;
        row_.assign(bitmap::rowBytes(width_, bits_), 0);
        return OpenResult::Ok;
    }

    // An extended version 2 header gives the picture's size at its own resolution.
    void readExtendedHeight() {
        const long at = in.tell();
        in.skip(4);  // the version opcode and its word
        if (in.u16be() == kHeaderOpcode && in.u16be() == kExtendedHeader) {
            in.skip(2 + 8);  // reserved, resolutions
            const Rect source = readRect(in);
            if (source.bottom > source.top) height_ = static_cast<std::size_t>(source.bottom - source.top);
        }
        in.seek(at);
    }

    // The header of a bitmap opcode up to its data; the first one also sets the picture's kind.
    bool readBitmapHeader(unsigned op, bool first) {
        const bool direct = op == 0x9A || op == 0x9B;
        if (direct) in.skip(4);  // the base address
        const WORD rowBytesWord = in.u16be();
        const bool pixMap = direct || (version2_ && (rowBytesWord & kPixMapFlag));
        Band band;
        band.rowBytes = rowBytesWord & 0x7FFF;
        const Rect bounds = readRect(in);
        band.rows = static_cast<WORD>(std::max(0, bounds.bottom - bounds.top));
        Kind kind = Kind::Bits;
        unsigned pixelSize = 1;
        WORD packType = 0;
        WORD resolution = 72;
        if (pixMap) {
            in.skip(2);  // the version
            packType = in.u16be();
            in.skip(4);
            resolution = static_cast<WORD>(in.u32be() >> 16);
            in.skip(4 + 2);  // the vertical resolution, the pixel type
            pixelSize = in.u16be();
            band.components = in.u16be();
            in.skip(2 + 12);  // the component size, plane bytes, table and reserved
            kind = direct ? Kind::Direct : Kind::Indexed;
            if (kind == Kind::Indexed && pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8)
                return false;
            if (kind == Kind::Direct && pixelSize != 16 && pixelSize != 32) return false;
            if (kind == Kind::Indexed) readColourTable(first, pixelSize);
        }
        in.skip(16);  // the source and destination rectangles
        if (op == 0x91 || op == 0x99 || op == 0x9B) pict::skipRegion(in);
        in.skip(2);  // the transfer mode
        band.packing = packingOf(kind, packType, pixelSize, band.rowBytes);
        if (band.rowBytes == 0) return false;
        if (first) {
            kind_ = kind;
            pixelSize_ = pixelSize;
            setLayout(band, resolution);
            firstBand_ = band;
            return true;
        }
        if (kind != kind_ || pixelSize != pixelSize_) return false;
        saved.band = band;
        saved.bandRowsLeft = band.rows;
        return true;
    }

    static Packing packingOf(Kind kind, WORD packType, unsigned pixelSize, WORD rowBytes) {
        if (rowBytes < 8) return Packing::Stored;
        if (kind != Kind::Direct) return packType == 1 ? Packing::Stored : Packing::PackBits;
        // The default packing of a direct map is that of its pixel size.
        if (packType == 0) packType = pixelSize == 16 ? 3 : 4;
        return static_cast<Packing>(packType);
    }

    void setLayout(const Band& band, WORD resolution) {
        switch (kind_) {
            case Kind::Bits:
                flags_ = kBitmapBlackWhite | kBitmapWhiteIsZero;
                bits_ = 1;
                width_ = band.rowBytes * 8u;
                dpi_ = 72;
                break;
            case Kind::Indexed:
                flags_ = kBitmapPalette;
                bits_ = pixelSize_ == 2 ? 4 : pixelSize_;
                width_ = band.rowBytes * 8u / pixelSize_;
                dpi_ = resolution;
                break;
            case Kind::Direct:
                flags_ = kBitmapRgb;
                bits_ = 24;
                width_ = band.rowBytes * 8u / pixelSize_;
                dpi_ = 0;
                break;
        }
    }

    void readColourTable(bool first, unsigned pixelSize) {
        in.skip(4 + 2);  // the seed and flags
        const WORD last = in.u16be();
        if (!first) {
            in.skip((last + 1L) * 8);
            return;
        }
        palette_.clear();
        const std::size_t most = std::size_t{1} << (pixelSize == 2 ? 4 : pixelSize);
        for (long k = 0; k <= last; ++k) {
            in.skip(2);  // the value
            const BYTE red = static_cast<BYTE>(in.u16be() >> 8), green = static_cast<BYTE>(in.u16be() >> 8),
                       blue = static_cast<BYTE>(in.u16be() >> 8);
            if (palette_.size() < most) palette_.push_back({red, green, blue});
        }
    }

    // After a band's last row: the next bitmap opcode of the same kind starts the next band; anything else
    // leaves the rest of the picture blank.
    void nextBand() {
        try {
            unsigned op = 0;
            if (pict::walkToBitmap(in, version2_, op) == pict::Walk::Bitmap && readBitmapHeader(op, false)) return;
        } catch (const frame::InputExhausted&) {
        }
        saved.blank = 1;
    }

    // The bytes of one packed row, of at most `size` bytes, unpacked into `to`.
    void unpackRow(std::span<BYTE> to) {
        const WORD count = saved.band.rowBytes > 250 ? in.u16be() : in.u8();
        const long end = in.tell() + count;
        long left = count;
        const auto next = [this, &left]() -> int {
            if (left <= 0) return -1;
            --left;
            return in.get();
        };
        bitmap::unpackBits(next, to, bitmap::Flag128::Nothing, 0);
        in.seek(end);  // the rest of a damaged count is dropped
    }

    void readRow() {
        const Band& b = saved.band;
        work_.assign(b.rowBytes, 0);
        switch (b.packing) {
            case Packing::Stored:
                in.readSome(work_);
                break;
            case Packing::PackBits:
                unpackRow(work_);
                break;
            case Packing::Pixels24:
                work_.assign(width_ * 3, 0);
                in.readSome(work_);
                break;
            case Packing::Pixels16:
                unpackPixels16();
                break;
            case Packing::Planes:
                work_.assign(width_ * std::max<WORD>(b.components, 3), 0);
                unpackRow(work_);
                break;
        }
        makeRow();
    }

    // PackBits over 16-bit pixels.
    void unpackPixels16() {
        const WORD count = saved.band.rowBytes > 250 ? in.u16be() : in.u8();
        const long end = in.tell() + count;
        std::size_t at = 0;
        const std::size_t size = work_.size();
        while (in.tell() < end && at < size) {
            const BYTE f = in.u8();
            if (f == 128) continue;
            if (f < 128) {
                for (unsigned k = 0; k <= f && at + 1 < size; ++k, at += 2) {
                    work_[at] = in.u8();
                    work_[at + 1] = in.u8();
                }
            } else {
                const BYTE hi = in.u8(), lo = in.u8();
                for (unsigned k = 0; k < 257u - f && at + 1 < size; ++k, at += 2) {
                    work_[at] = hi;
                    work_[at + 1] = lo;
                }
            }
        }
        in.seek(end);
    }

    void makeRow() {
        const Band& b = saved.band;
        std::fill(row_.begin(), row_.end(), BYTE{0});
        if (kind_ != Kind::Direct) {
            if (pixelSize_ == 2) {
                for (std::size_t k = 0; k < work_.size() && 2 * k + 1 < row_.size(); ++k) {
                    const BYTE v = work_[k];
                    row_[2 * k] = static_cast<BYTE>((v >> 6 & 3) << 4 | (v >> 4 & 3));
                    row_[2 * k + 1] = static_cast<BYTE>((v >> 2 & 3) << 4 | (v & 3));
                }
                return;
            }
            std::copy_n(work_.begin(), std::min(work_.size(), row_.size()), row_.begin());
            return;
        }
        for (std::size_t x = 0; x < width_; ++x) {
            BYTE* to = &row_[3 * x];
            switch (b.packing) {
                case Packing::Planes: {
                    const std::size_t first = b.components > 3 ? b.components - 3u : 0;  // alpha first
                    for (unsigned c = 0; c < 3; ++c) to[c] = work_[(first + c) * width_ + x];
                    break;
                }
                case Packing::Pixels24:
                    std::copy_n(&work_[3 * x], 3, to);
                    break;
                case Packing::Stored:
                    if (pixelSize_ == 32) {
                        std::copy_n(&work_[4 * x + 1], 3, to);  // alpha (or nothing) first
                        break;
                    }
                    [[fallthrough]];
                default: {
                    const unsigned v = work_[2 * x] << 8 | work_[2 * x + 1];
                    to[0] = static_cast<BYTE>((v >> 10 & 31) * 8);
                    to[1] = static_cast<BYTE>((v >> 5 & 31) * 8);
                    to[2] = static_cast<BYTE>((v & 31) * 8);
                    break;
                }
            }
        }
    }

    bool version2_ = false;
    Kind kind_ = Kind::Bits;
    unsigned pixelSize_ = 1, bits_ = 1;
    WORD flags_ = 0, dpi_ = 72;
    std::size_t width_ = 0, height_ = 0;
    long dataStart_ = 0;
    Band firstBand_;
    bitmap::Palette palette_;
    std::vector<BYTE> work_;  // a row as decoded from the file
    std::vector<BYTE> row_;   // as sent
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::PictFilter)
