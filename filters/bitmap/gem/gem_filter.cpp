// RF67IMG shows a GEM bit image as one bitmap section.
//
// The file is a header of big-endian words and then the picture's rows, each made of one line per plane, each
// line made of items: pattern runs, bit strings and solid runs. A row may begin with a vertical replication
// that writes it several times. Set bits of the file are black. The save data holds where the replicated
// row's items begin, so that a chunk that starts among its copies decodes it again.
//
// A header longer than nine words is passed over whole. An extended header that begins with "XIMG" and the
// colour model 0 gives each pixel value's red, green and blue in thousandths; that table replaces the fixed
// colours.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/bitmap/common/bitmap.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using bitmap::Palette;
using frame::Flow;

struct SaveData {
    long position = 0;  // of the next row's items, or just after the replicated row's
    WORD row = 0;
    WORD copiesLeft = 0;  // of the replicated row
    long rowStart = 0;    // of the replicated row's items
};

constexpr WORD kShortHeaderWords = 8;
constexpr WORD kGreyHeaderWords = 9;
constexpr unsigned kMaxPlanes = 4;
constexpr WORD kExtendedWords = 11;  // "XIMG", the colour model and then the table
constexpr WORD kXimgHigh = 0x5849;   // "XI"
constexpr WORD kXimgLow = 0x4D47;    // "MG"
constexpr WORD kRgbModel = 0;
constexpr WORD kFullLevel = 1000;  // a colour level of the extended header: thousandths

enum class Kind { OnePlane, Planes, Grey, TrueColour };

struct Header {
    WORD words = 0;
    WORD planes = 0;
    WORD patternLength = 0;
    WORD width = 0;
    WORD height = 0;
    WORD ninth = 0;
    Palette colours;  // of the extended header, by pixel value; empty without one
};

// What a 4-plane pixel shows, its bits inverted from the file's.
Palette invertedColours() {
    Palette p(16);
    for (unsigned i = 1; i < 15; ++i) {
        const BYTE level = i < 8 ? 128 : 255;
        p[i] = {static_cast<BYTE>(i & 1 ? 0 : level), static_cast<BYTE>(i & 2 ? 0 : level),
                static_cast<BYTE>(i & 4 ? 0 : level)};
    }
    p[8] = {192, 192, 192};
    p[15] = {255, 255, 255};
    return p;
}

Palette sixteenGreyKindColours() {
    static constexpr BYTE kTable[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                           {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                           {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                           {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    Palette p;
    for (const auto& c : kTable) p.push_back({c[0], c[1], c[2]});
    return p;
}

class GemFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::GEMImage), FormatClass::Image, "GEM Bitmap (IMG)"}};

    OpenResult open(FormatId) {
        in.skip(2);  // the version
        header_.words = in.u16be();
        header_.planes = in.u16be();
        header_.patternLength = in.u16be();
        in.skip(4);  // the pixel size in microns
        header_.width = in.u16be();
        header_.height = in.u16be();
        if (header_.words < kShortHeaderWords) return OpenResult::BadFile;
        if (header_.words == kGreyHeaderWords) header_.ninth = in.u16be();
        if (!chooseKind()) return OpenResult::UnsupportedVersion;
        header_.colours = extendedColours();
        if (kind_ == Kind::OnePlane && !header_.colours.empty()) flags_ = kBitmapPalette;  // its own two colours
        if (!bitmap::fitsSection(header_.width, header_.height, bits_)) return OpenResult::BadFile;
        lineBytes_ = bitmap::rowBytes(header_.width, 1);
        const std::size_t itemBytes = kind_ == Kind::Planes
                                          ? lineBytes_ * header_.planes
                                          : header_.width * std::size_t{bits_} / 8 + (header_.width % 8 ? 1 : 0);
        items_.assign(itemBytes, 0);
        row_.assign(bitmap::rowBytes(header_.width, bits_), 0);
        pattern_.assign(header_.patternLength, 0);
        saved = {};
        saved.position = 2L * header_.words;
        paddedRow_ = false;
        return OpenResult::Ok;
    }

    void section() {
        bitmap::declareSection(out,
                               bitmap::makeHeader(flags_, header_.width, header_.height, static_cast<WORD>(bits_)));
        if (!header_.colours.empty()) {
            bitmap::putPalette(out, header_.colours);
        } else if (kind_ == Kind::Planes) {
            bitmap::putPalette(out, invertedColours());
        }
        if (kind_ == Kind::Grey) bitmap::putPalette(out, sixteenGreyKindColours());
        in.seek(saved.position);
    }

    void seek() {
        in.seek(saved.position);
        ended_ = saved.position >= in.size();  // a position past the end reads only bytes of 255
        rowValid_ = false;
    }

    void read() {
        while (saved.row < header_.height) {
            if (saved.copiesLeft == 0) {
                saved.copiesLeft = replication();
                saved.rowStart = in.tell();
                decodeRow();
            } else if (!rowValid_) {
                in.seek(saved.rowStart);  // a chunk that starts among the copies of a row
                ended_ = saved.rowStart >= in.size();
                decodeRow();
            }
            --saved.copiesLeft;
            out.putScanLine(row_.data());
            if (bitmap::endRow(out, saved.row++, header_.height, false) == Flow::Stop) return;
        }
    }

private:
    bool chooseKind() {
        const unsigned planes = header_.planes;
        if (header_.words == kGreyHeaderWords) {
            const bool grey = header_.ninth & 1;
            kind_ = grey ? Kind::Grey : Kind::TrueColour;
            flags_ = grey ? WORD{kBitmapGrey} : bitmap::kBitmapBgr;
            bits_ = grey ? 8 : 24;
            return true;
        }
        if (planes == 1) {
            kind_ = Kind::OnePlane;
            flags_ = kBitmapBlackWhite;
            bits_ = 1;
            return true;
        }
        kind_ = Kind::Planes;
        flags_ = kBitmapPalette;
        bits_ = 4;
        return planes >= 2 && planes <= kMaxPlanes;
    }

    // The colours of an "XIMG" header, ordered by the inverted pixel values the rows hold; empty when the header
    // has none for this many planes.
    Palette extendedColours() {
        if (kind_ != Kind::OnePlane && kind_ != Kind::Planes) return {};
        const unsigned count = 1u << header_.planes;
        if (header_.words < kExtendedWords + 3 * count) return {};
        if (in.u16be() != kXimgHigh || in.u16be() != kXimgLow || in.u16be() != kRgbModel) return {};
        Palette stored(count);
        for (bitmap::Rgb& c : stored) c = {level(in.u16be()), level(in.u16be()), level(in.u16be())};
        // A plane the image lacks is a 1 in the row (see decodeRow), so every row value has its colour.
        Palette byRow(1u << bits_);
        for (std::size_t v = 0; v < byRow.size(); ++v) byRow[v] = stored[~v & (count - 1)];
        return byRow;
    }

    static BYTE level(WORD thousandths) {
        return static_cast<BYTE>((std::min(thousandths, kFullLevel) * 255u + kFullLevel / 2) / kFullLevel);
    }

    // A byte of the file; past its end, 255 without asking the file again.
    BYTE fileByte() {
        if (ended_) return 0xFF;
        const int b = in.get();
        if (b >= 0) return static_cast<BYTE>(b);
        ended_ = true;
        return 0xFF;
    }

    // How many times the row that follows is written: a replication item opens it, else once.
    WORD replication() {
        const long start = in.tell();
        if (fileByte() == 0 && fileByte() == 0 && fileByte() == 0xFF) return std::max<WORD>(fileByte(), 1);
        if (!ended_) in.seek(start);
        return 1;
    }

    // The items of one row into items_, each data bit inverted, then the row as it is sent.
    void decodeRow() {
        // Past the end of the file every row decodes the same: it is made once.
        const bool pastEnd = ended_;
        if (pastEnd && paddedRow_) {
            rowValid_ = true;
            return;
        }
        paddedRow_ = pastEnd;
        const std::size_t lines = kind_ == Kind::Planes ? header_.planes : 1;
        const std::size_t lineSize = kind_ == Kind::Planes ? lineBytes_ : items_.size();
        for (std::size_t p = 0; p < lines; ++p) decodeLine(std::span<BYTE>(items_).subspan(p * lineSize, lineSize));
        rowValid_ = true;
        if (kind_ != Kind::Planes) {
            std::copy_n(items_.begin(), row_.size(), row_.begin());
            return;
        }
        std::fill(row_.begin(), row_.end(), BYTE{0});
        for (std::size_t x = 0; x < header_.width; ++x) {
            unsigned pixel = 0;
            for (unsigned p = 0; p < kMaxPlanes; ++p) {
                // A plane the image lacks counts as file bits of 0.
                const unsigned bit = p < lines ? items_[p * lineBytes_ + x / 8] >> (7 - x % 8) & 1 : 1;
                pixel |= bit << p;
            }
            row_[x / 2] |= static_cast<BYTE>(x % 2 ? pixel : pixel << 4);
        }
    }

    void decodeLine(std::span<BYTE> line) {
        std::size_t at = 0;
        const auto put = [&](BYTE fileBits) {
            if (at < line.size()) line[at++] = static_cast<BYTE>(~fileBits);
        };
        while (at < line.size()) {
            const BYTE b = fileByte();
            if (b == 0) {
                const BYTE count = fileByte();
                for (BYTE& p : pattern_) p = fileByte();
                for (unsigned k = 0; k < std::max<unsigned>(count, 1) && at < line.size(); ++k) {
                    for (const BYTE p : pattern_) put(p);
                }
                if (pattern_.empty() && ended_) break;
            } else if (b == 0x80) {
                const BYTE count = fileByte();
                for (unsigned k = 0; k < count; ++k) put(fileByte());
            } else {
                const BYTE fill = b & 0x80 ? 0xFF : 0x00;
                for (unsigned k = 0; k < (b & 0x7Fu); ++k) put(fill);
            }
            if (ended_ && at < line.size()) {
                std::fill(line.begin() + static_cast<long>(at), line.end(), BYTE{0});  // 255s of the file, inverted
                break;
            }
        }
    }

    Header header_;
    Kind kind_ = Kind::OnePlane;
    WORD flags_ = 0;
    unsigned bits_ = 1;
    std::size_t lineBytes_ = 0;
    bool ended_ = false;
    bool rowValid_ = false;
    bool paddedRow_ = false;  // row_ holds the row that the file's end decodes to
    std::vector<BYTE> pattern_;
    std::vector<BYTE> items_;  // the row's lines as decoded, inverted
    std::vector<BYTE> row_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::GemFilter)
