// RF67TGA shows a Truevision Targa picture as one bitmap section.
//
// The file is an 18-byte header, an ID field, an optional colour map and the pixels, bottom row first unless
// the descriptor's top-left bit is set. Types 9 to 11 code the pixels in packets that may run across rows: a
// header byte whose top bit marks a run of one pixel repeated, else that many stored pixels. The save data holds
// the packet in progress, so that a chunk can start inside one.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/bitmap/common/bitmap.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using bitmap::Palette;
using frame::Flow;

// A packet of run-length coded pixels, as far as it has been read.
struct Packet {
    WORD unitsLeft = 0;  // pixels (or bytes, below 8 bits a pixel) still to come
    bool run = false;
    std::array<BYTE, 4> unit{};  // the repeated pixel of a run
};

struct SaveData {
    long position = 0;
    WORD row = 0;
    Packet packet;
};

enum class ImageType : BYTE {
    Mapped = 1,
    TrueColour = 2,
    Grey = 3,
    MappedCoded = 9,
    TrueColourCoded = 10,
    GreyCoded = 11,
};

constexpr std::size_t kHeaderSize = 18;
constexpr BYTE kCodedBit = 8;
constexpr BYTE kTopLeft = 0x20;

struct Header {
    BYTE idLength = 0;
    BYTE mapType = 0;
    BYTE type = 0;
    WORD mapFirst = 0, mapLength = 0;
    unsigned mapEntryBits = 0;
    std::size_t width = 0, height = 0;
    unsigned depth = 0;
    BYTE descriptor = 0;

    bool coded() const { return type & kCodedBit; }
    ImageType kind() const { return static_cast<ImageType>(type & ~kCodedBit); }
    std::size_t mapBytes() const { return mapType == 1 ? std::size_t{mapLength} * ((mapEntryBits + 1) / 8) : 0; }
};

// Bits counted as 16 where the format says 15.
unsigned normalBits(BYTE bits) {
    return bits == 15 ? 16 : bits;
}

Header readHeader(frame::Input& in) {
    Header h;
    h.idLength = in.u8();
    h.mapType = in.u8();
    h.type = in.u8();
    h.mapFirst = in.u16le();
    h.mapLength = in.u16le();
    h.mapEntryBits = normalBits(in.u8());
    in.skip(4);  // the origin
    h.width = in.u16le();
    h.height = in.u16le();
    h.depth = normalBits(in.u8());
    h.descriptor = in.u8();
    return h;
}

// A 5-bit component widened to 8 bits.
BYTE fiveBits(unsigned v) {
    return static_cast<BYTE>((v & 31) * 255 / 31);
}

class TargaFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Targa), FormatClass::Image, "Truevision TARGA"}};

    OpenResult open(FormatId) {
        header_ = readHeader(in);
        switch (header_.kind()) {
            case ImageType::Mapped:
                if (header_.depth != 1 && header_.depth != 4 && header_.depth != 8)
                    return OpenResult::UnsupportedVersion;
                bits_ = header_.depth;
                flags_ = kBitmapPalette;
                break;
            case ImageType::Grey:
                if (header_.depth != 1 && header_.depth != 4 && header_.depth != 8 && header_.depth != 16)
                    return OpenResult::UnsupportedVersion;
                bits_ = std::min(header_.depth, 8u);  // of 16-bit grey the grey byte is kept, its alpha dropped
                flags_ = kBitmapGrey;
                break;
            case ImageType::TrueColour:
                if (header_.depth != 16 && header_.depth != 24 && header_.depth != 32)
                    return OpenResult::UnsupportedVersion;
                bits_ = 24;
                flags_ = bitmap::kBitmapBgr;
                break;
            default:
                return OpenResult::Empty;
        }
        if (header_.coded() && header_.type > static_cast<BYTE>(ImageType::GreyCoded)) return OpenResult::Empty;
        if (!(header_.descriptor & kTopLeft)) flags_ |= kBitmapBottomUp;
        if (!bitmap::fitsSection(header_.width, header_.height, bits_)) return OpenResult::BadFile;
        unitBytes_ = std::max(1u, header_.depth / 8);
        storedRowBytes_ = bitmap::rowBytes(header_.width, header_.depth);
        row_.assign(bitmap::rowBytes(header_.width, bits_), 0);
        stored_.assign(storedRowBytes_, 0);
        dataStart_ = static_cast<long>(kHeaderSize + header_.idLength + header_.mapBytes());
        saved = {};
        return OpenResult::Ok;
    }

    void section() {
        bitmap::declareSection(out,
                               bitmap::makeHeader(flags_, header_.width, header_.height, static_cast<WORD>(bits_)));
        if (header_.kind() != ImageType::TrueColour && header_.mapType == 1) bitmap::putPalette(out, readMap());
        in.seek(dataStart_);
        saved = {};
        ended_ = false;
        paddedRow_ = false;
    }

    void seek() {
        in.seek(saved.position);
        ended_ = saved.position >= in.size();  // a position past the end reads only bytes of 255
    }

    void read() {
        while (saved.row < header_.height) {
            if (!onlyPadding()) {
                readStoredRow();
                makeRow();
                paddedRow_ = false;
            } else if (!paddedRow_) {
                // Past the end of the file every row is made of bytes of 255: it is made once.
                std::fill(stored_.begin(), stored_.end(), BYTE{0xFF});
                makeRow();
                paddedRow_ = true;
            }
            out.putScanLine(row_.data());
            if (bitmap::endRow(out, saved.row++, header_.height, false) == Flow::Stop) return;
        }
    }

private:
    // The colour map as a palette: white up to the first index, then the entries, as many as the depth allows.
    Palette readMap() {
        in.seek(static_cast<long>(kHeaderSize + header_.idLength));
        const std::size_t most = std::size_t{1} << bits_;
        Palette p(std::min<std::size_t>(header_.mapFirst, most), bitmap::Rgb{255, 255, 255});
        for (std::size_t k = 0; k < header_.mapLength; ++k) {
            bitmap::Rgb c{255, 255, 255};
            switch (header_.mapEntryBits) {
                case 16: {
                    const WORD w = in.u16le();
                    c = {fiveBits(w >> 10), fiveBits(w >> 5), fiveBits(w)};
                    break;
                }
                case 24:
                case 32:
                    c.blue = in.u8();
                    c.green = in.u8();
                    c.red = in.u8();
                    if (header_.mapEntryBits == 32) in.skip(1);
                    break;
                default:
                    break;
            }
            if (p.size() < most) p.push_back(c);
        }
        return p;
    }

    // A byte of the file; past its end, 255 without asking the file again.
    BYTE fileByte() {
        if (ended_) return 0xFF;
        const int b = in.get();
        if (b >= 0) return static_cast<BYTE>(b);
        ended_ = true;
        return 0xFF;
    }

    // One pixel (one byte below 8 bits a pixel) of the image data into `to`.
    void nextUnit(BYTE* to) {
        if (!header_.coded()) {
            for (unsigned k = 0; k < unitBytes_; ++k) to[k] = fileByte();
            return;
        }
        Packet& p = saved.packet;
        if (p.unitsLeft == 0) {
            const BYTE h = fileByte();
            p.unitsLeft = static_cast<WORD>((h & 0x7F) + 1);
            p.run = h & 0x80;
            if (p.run) {
                for (unsigned k = 0; k < unitBytes_; ++k) p.unit[k] = fileByte();
            }
        }
        --p.unitsLeft;
        if (p.run) {
            std::copy_n(p.unit.begin(), unitBytes_, to);
        } else {
            for (unsigned k = 0; k < unitBytes_; ++k) to[k] = fileByte();
        }
    }

    // Whether the rows from here on hold nothing but bytes of 255: the file has ended, and no run of a pixel
    // read before its end goes on.
    bool onlyPadding() const {
        if (!ended_) return false;
        const Packet& p = saved.packet;
        return !(p.run && p.unitsLeft > 0 &&
                 std::any_of(p.unit.begin(), p.unit.begin() + unitBytes_, [](BYTE b) { return b != 0xFF; }));
    }

    void readStoredRow() {
        for (std::size_t at = 0; at + unitBytes_ <= stored_.size(); at += unitBytes_) nextUnit(&stored_[at]);
    }

    void makeRow() {
        const std::size_t width = header_.width;
        if (header_.kind() == ImageType::TrueColour) {
            for (std::size_t x = 0; x < width; ++x) {
                const BYTE* from = &stored_[x * unitBytes_];
                BYTE* to = &row_[3 * x];
                if (header_.depth == 16) {
                    const unsigned w = from[0] | from[1] << 8;
                    to[0] = fiveBits(w);
                    to[1] = fiveBits(w >> 5);
                    to[2] = fiveBits(w >> 10);
                } else {
                    std::copy_n(from, 3, to);
                }
            }
            return;
        }
        if (header_.depth == 16) {
            for (std::size_t x = 0; x < width; ++x) row_[x] = stored_[2 * x];
            return;
        }
        std::copy_n(stored_.begin(), row_.size(), row_.begin());
    }

    Header header_;
    unsigned bits_ = 8;
    WORD flags_ = 0;
    unsigned unitBytes_ = 1;
    std::size_t storedRowBytes_ = 0;
    long dataStart_ = 0;
    bool ended_ = false;
    bool paddedRow_ = false;    // row_ holds the row that bytes of 255 make
    std::vector<BYTE> stored_;  // a row as the file holds it
    std::vector<BYTE> row_;     // as it is sent
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::TargaFilter)
