// RF70PCX shows PCX pictures, the pages of a DCX file and Ami Pro snapshots as bitmap sections.
//
// A PCX page is a 128-byte header and run-length coded rows; each row holds one line of every plane in turn,
// each `bytesPerLine` long, and a run never crosses the end of a row. A DCX file is a list of offsets of PCX
// pages. A snapshot is a short header and uncompressed rows in the same plane layout.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/bitmap/common/bitmap.h"
#include "filters/frame/exports.h"
#include "filters/frame/record.h"

namespace vistrel {
namespace {

using Fields = frame::Record<frame::ByteOrder::Little>;

using bitmap::Palette;
using bitmap::Rgb;
using frame::Flow;

struct SaveData {
    long position = 0;
    WORD row = 0;   // rows written of the current page
    WORD page = 0;  // from 0
};

enum class Kind { Pcx, Snapshot, Dcx };

constexpr BYTE kManufacturer = 10;
constexpr long kPcxHeaderSize = 128;
constexpr long kSnapshotHeaderSize = 18;
constexpr BYTE kPaletteMarker = 12;
constexpr long kEndPaletteSize = 769;  // the marker and 256 triples
constexpr std::size_t kMaxDcxPages = 1023;
constexpr BYTE kRunFlag = 0xC0;

enum class PaletteKind { None, EightFixed, SixteenFixed, Header, End, Snapshot, Empty };

// The values of a page header that the rows and the section need.
struct Page {
    BYTE version = 0;
    unsigned bitsPerPlane = 0;
    unsigned planes = 0;
    std::size_t bytesPerLine = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    WORD paletteInfo = 0;
    long offset = 0;     // of the page's header
    long dataStart = 0;  // of its first row
    long end = 0;        // where the next page starts; 0 for the file's end
    unsigned bits = 0;   // of a pixel as sent
    WORD flags = 0;
    PaletteKind palette = PaletteKind::None;
};

// The 256 colours of a snapshot: the Windows system colours around greys and a colour cube.
Palette snapshotColours() {
    Palette p;
    p.push_back({0, 0, 0});
    for (unsigned i = 1; i <= 6; ++i)
        p.push_back({static_cast<BYTE>(i & 4 ? 128 : 0), static_cast<BYTE>(i & 2 ? 128 : 0),
                     static_cast<BYTE>(i & 1 ? 128 : 0)});
    p.push_back({192, 192, 192});
    p.push_back({0, 0, 0});
    p.push_back({0, 0, 0});
    for (unsigned k = 1; k <= 18; ++k) {
        const auto v = static_cast<BYTE>(255 * k / 19);
        p.push_back({v, v, v});
    }
    for (unsigned blue = 0; blue < 6; ++blue) {
        for (unsigned green = 0; green < 6; ++green) {
            for (unsigned red = 0; red < 6; ++red) {
                const auto corner = [](unsigned level) { return level == 0 || level == 5; };
                if (corner(red) && corner(green) && corner(blue)) continue;
                p.push_back({static_cast<BYTE>(51 * red), static_cast<BYTE>(51 * green), static_cast<BYTE>(51 * blue)});
            }
        }
    }
    while (p.size() < 248) p.push_back({0, 0, 0});
    p.push_back({128, 128, 128});
    for (unsigned i = 249; i <= 255; ++i)
        p.push_back({static_cast<BYTE>(i & 4 ? 255 : 0), static_cast<BYTE>(i & 2 ? 255 : 0),
                     static_cast<BYTE>(i & 1 ? 255 : 0)});
    return p;
}

class PcxFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Paintbrush), FormatClass::Image, "PCX"},
        {5002, FormatClass::Image, "Ami Pro Snapshot"},
        {static_cast<WORD>(FormatId::DCX), FormatClass::Image, "DCX"},
    };

    OpenResult open(FormatId id) {
        kind_ = id == FormatId::DCX ? Kind::Dcx : static_cast<WORD>(id) == 5002 ? Kind::Snapshot : Kind::Pcx;
        loadedPage_ = -1;
        pageCount_ = 1;
        saved = {};
        // A later page that cannot be shown ends the read with a bail-out; a first one refuses the file.
        return loadPage(0) ? OpenResult::Ok : OpenResult::BadFile;
    }

    void section() {
        saved.row = 0;
        if (!loadPage(saved.page)) out.bailOut(1);
        bitmap::declareSection(
            out, bitmap::makeHeader(page_.flags, page_.width, page_.height, static_cast<WORD>(page_.bits)));
        if (page_.flags & kBitmapPalette) bitmap::putPalette(out, palette());
        in.seek(page_.dataStart);
        ended_ = false;
    }

    void seek() {
        if (!loadPage(saved.page)) out.bailOut(1);
        in.seek(saved.position);
        ended_ = saved.position >= in.size();  // a position past the end reads only bytes of 255
    }

    void read() {
        while (saved.row < page_.height) {
            if (!ended_) {
                readPlanes();
                makeLine();
                paddedLine_ = false;
            } else if (!paddedLine_) {
                // Past the end of the file every line is made of bytes of 255: it is made once.
                std::fill(planes_.begin(), planes_.end(), BYTE{0xFF});
                makeLine();
                paddedLine_ = true;
            }
            out.putScanLine(line_.data());
            const std::size_t row = saved.row++;
            const bool last = row + 1 >= page_.height;
            if (last) ++saved.page;
            if (bitmap::endRow(out, row, page_.height, last && saved.page < pageCount_) == Flow::Stop) return;
        }
    }

private:
    // Reads the header of page `number` and sets up its rows; false when it cannot be shown.
    bool loadPage(int number) {
        if (number == loadedPage_) return true;
        loadedPage_ = -1;
        page_ = Page{};
        if (!locatePage(number)) return false;
        if (!(kind_ == Kind::Snapshot ? readSnapshotHeader() : readPcxHeader())) return false;
        if (!chooseLayout()) return false;
        planes_.assign(page_.planes * page_.bytesPerLine, 0);
        line_.assign(bitmap::rowBytes(page_.width, page_.bits), 0);
        paddedLine_ = false;
        loadedPage_ = number;
        return true;
    }

    bool locatePage(int number) {
        if (kind_ != Kind::Dcx) return true;
        if (static_cast<std::size_t>(number) >= kMaxDcxPages) return false;
        const long at = 4L * (number + 1);
        page_.offset = static_cast<long>(dwordAt(at));
        page_.end = static_cast<long>(dwordAt(at + 4));
        if (page_.offset == 0) return false;
        if (page_.end != 0 && number + 1 >= pageCount_ && number + 1 < static_cast<int>(kMaxDcxPages))
            pageCount_ = number + 2;
        return true;
    }

    DWORD dwordAt(long at) {
        std::array<BYTE, 4> b{};
        if (in.readAt(at, b) < b.size()) return 0;
        return Fields(b).u32(0);
    }

    bool readPcxHeader() {
        std::array<BYTE, kPcxHeaderSize> h{};
        if (in.readAt(page_.offset, h) < h.size() || h[0] != kManufacturer) return false;
        const Fields fields(h);
        page_.version = h[1];
        page_.bitsPerPlane = h[3];
        const std::size_t xmin = fields.u16(4), ymin = fields.u16(6), xmax = fields.u16(8), ymax = fields.u16(10);
        if (xmax < xmin || ymax < ymin) return false;
        page_.width = xmax - xmin + 1;
        page_.height = ymax - ymin + 1;
        for (std::size_t i = 0; i < 16; ++i) headerPalette_[i] = {h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]};
        page_.planes = h[65];
        page_.bytesPerLine = fields.u16(66);
        page_.paletteInfo = fields.u16(68);
        page_.dataStart = page_.offset + kPcxHeaderSize;
        return true;
    }

    bool readSnapshotHeader() {
        std::array<BYTE, kSnapshotHeaderSize> h{};
        if (in.readAt(0, h) < h.size() || h[0] != 'S' || h[1] != 'S') return false;
        const Fields fields(h);
        page_.width = fields.u16(2);
        page_.height = fields.u16(4);
        page_.bytesPerLine = fields.u16(6);
        page_.bitsPerPlane = h[8];
        page_.planes = h[9];
        page_.dataStart = kSnapshotHeaderSize;
        return true;
    }

    // The depth sent and the colours, or false for a layout that no row could hold.
    bool chooseLayout() {
        const unsigned b = page_.bitsPerPlane, n = page_.planes;
        if (n == 1 && b >= 1 && b <= 8) {
            page_.bits = b == 1 ? 1 : b <= 4 ? 4 : 8;
        } else if (b == 1 && n >= 2 && n <= 8) {
            page_.bits = n <= 4 ? 4 : 8;
        } else if (b == 8 && n == 3) {
            page_.bits = 24;
        } else {
            return false;
        }
        if (page_.bytesPerLine * 8 < page_.width * b) return false;  // the rows would not hold the picture
        if (!bitmap::fitsSection(page_.width, page_.height, page_.bits)) return false;
        choosePalette();
        return true;
    }

    void choosePalette() {
        const bool snapshot = kind_ == Kind::Snapshot;
        const unsigned b = page_.bitsPerPlane, n = page_.planes;
        page_.flags = kBitmapPalette;
        if (page_.bits == 1) {
            page_.flags = kBitmapBlackWhite;
            page_.palette = PaletteKind::None;
        } else if (page_.bits == 24) {
            page_.flags = kBitmapRgb;
            page_.palette = PaletteKind::None;
        } else if (!snapshot && page_.paletteInfo == 2) {
            page_.flags = kBitmapGrey;
            page_.palette = PaletteKind::None;
        } else if (b == 1 && n == 3) {
            page_.palette = PaletteKind::EightFixed;
        } else if (!snapshot && page_.version == 3) {
            page_.palette = PaletteKind::SixteenFixed;
        } else if (!snapshot) {
            page_.palette = page_.bits == 8 ? PaletteKind::End : PaletteKind::Header;
        } else if (b == 1 && n == 4) {
            page_.palette = PaletteKind::SixteenFixed;
        } else {
            page_.palette = page_.bits == 8 ? PaletteKind::Snapshot : PaletteKind::Empty;
        }
    }

    Palette palette() {
        switch (page_.palette) {
            case PaletteKind::EightFixed: {
                Palette p(8);
                for (unsigned i = 0; i < 8; ++i)
                    p[i] = {static_cast<BYTE>(i & 4 ? 255 : 0), static_cast<BYTE>(i & 2 ? 255 : 0),
                            static_cast<BYTE>(i & 1 ? 255 : 0)};
                return p;
            }
            case PaletteKind::SixteenFixed:
                return bitmap::sixteenColours(0, 2);
            case PaletteKind::Header:
                return Palette(headerPalette_.begin(), headerPalette_.end());
            case PaletteKind::End:
                return endPalette();
            case PaletteKind::Snapshot:
                return snapshotColours();
            case PaletteKind::None:
            case PaletteKind::Empty:
                break;
        }
        return {};
    }

    // The 256 colours after the marker byte at the end of the page, or none without the marker.
    Palette endPalette() {
        const long end = page_.end != 0 ? page_.end : in.size();
        std::array<BYTE, kEndPaletteSize> bytes{};
        if (end < kEndPaletteSize || in.readAt(end - kEndPaletteSize, bytes) < bytes.size() ||
            bytes[0] != kPaletteMarker)
            return {};
        Palette p(256);
        for (std::size_t i = 0; i < 256; ++i) p[i] = {bytes[1 + 3 * i], bytes[2 + 3 * i], bytes[3 + 3 * i]};
        return p;
    }

    // One line of every plane. The end of the file reads as bytes of 255, as a run of them.
    void readPlanes() {
        std::size_t at = 0;
        while (at < planes_.size()) {
            const int byte = in.get();
            if (byte < 0) {
                std::fill(planes_.begin() + static_cast<long>(at), planes_.end(), BYTE{0xFF});
                ended_ = true;
                return;
            }
            if (kind_ == Kind::Snapshot || byte < kRunFlag) {
                planes_[at++] = static_cast<BYTE>(byte);
                continue;
            }
            const int value = in.get();
            ended_ = ended_ || value < 0;
            const std::size_t run = std::min<std::size_t>(byte & 0x3F, planes_.size() - at);
            std::fill_n(planes_.begin() + static_cast<long>(at), run, static_cast<BYTE>(value < 0 ? 0xFF : value));
            at += run;
        }
    }

    // The value of pixel x of plane p, at the plane's depth.
    unsigned planePixel(unsigned p, std::size_t x) const {
        const unsigned b = page_.bitsPerPlane;
        const std::size_t bit = x * b;
        const BYTE* plane = planes_.data() + p * page_.bytesPerLine;
        unsigned v = 0;
        for (unsigned k = 0; k < b; ++k) {
            const std::size_t at = bit + k;
            v = v << 1 | (plane[at / 8] >> (7 - at % 8) & 1);
        }
        return v;
    }

    void makeLine() {
        const std::size_t width = page_.width;
        if (page_.bits == 24) {
            for (std::size_t x = 0; x < width; ++x)
                for (unsigned p = 0; p < 3; ++p) line_[3 * x + p] = planes_[p * page_.bytesPerLine + x];
            return;
        }
        if (page_.planes == 1 && page_.bits == page_.bitsPerPlane) {
            std::copy_n(planes_.begin(), line_.size(), line_.begin());
            return;
        }
        values_.resize(width);
        for (std::size_t x = 0; x < width; ++x) {
            unsigned v = 0;
            for (unsigned p = 0; p < page_.planes; ++p) v |= planePixel(p, x) << p;
            values_[x] = static_cast<BYTE>(v);
        }
        bitmap::packPixels(values_, page_.bits, line_);
    }

    Kind kind_ = Kind::Pcx;
    int loadedPage_ = -1;
    int pageCount_ = 1;
    Page page_;
    std::array<Rgb, 16> headerPalette_{};
    bool ended_ = false;       // the file ended in the rows read so far
    bool paddedLine_ = false;  // line_ holds the line that bytes of 255 make
    std::vector<BYTE> planes_;
    std::vector<BYTE> line_;
    std::vector<BYTE> values_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::PcxFilter)
