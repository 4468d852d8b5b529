// RF67GIF shows each image of a GIF file as a bitmap section of its own size, not composited, in file order.
//
// A GIF is a 13-byte screen descriptor with an optional global colour table, then blocks: "!" extensions
// made of sub-blocks, "," images and the ";" trailer. An image is a 9-byte descriptor, an optional local
// colour table and LZW data in sub-blocks. Interlaced images store every 8th row from 0, then every 8th from
// 4, every 4th from 2 and the odd rows; the first three passes are decoded at once so that rows go out top
// to bottom. A chunk that starts inside an image is made again by decoding the image from its first row.
#include <algorithm>
#include <array>
#include <vector>

#include "filters/bitmap/common/bitmap.h"
#include "filters/bitmap/gif/lzw.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using bitmap::Palette;
using frame::Flow;

struct SaveData {
    long position = 0;
    long image = 0;  // of the image's descriptor, just after its ','
    WORD row = 0;    // rows written of the image
};

constexpr BYTE kExtension = '!', kImage = ',';
constexpr long kScreenDescriptorSize = 13;
constexpr std::size_t kMaxEvenRowBytes = std::size_t{1} << 26;

struct ColourTable {
    bool present = false;
    unsigned bits = 0;  // 2^bits entries
};

ColourTable colourTable(BYTE packed) {
    return {(packed & 0x80) != 0, (packed & 7u) + 1};
}

// The depth a section can hold for a table of 2^bits colours.
unsigned sectionBits(unsigned bits) {
    return bits == 1 ? 1 : bits <= 4 ? 4 : 8;
}

class GifFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::CompuserveGIF), FormatClass::Image, "GIF"}};

    OpenResult open(FormatId) {
        charSet = CharSet::Oem;
        std::array<BYTE, kScreenDescriptorSize> screen{};
        if (in.readSome(screen) < screen.size() || screen[0] != 'G' || screen[1] != 'I' || screen[2] != 'F')
            return OpenResult::BadFile;
        global_ = colourTable(screen[10]);
        if (global_.present) globalPalette_ = readPalette(global_.bits);
        if (!findImage()) return OpenResult::BadFile;
        saved = {};
        saved.image = in.tell();
        setUpImage(saved.image);  // an image that cannot be read refuses the file now
        in.seek(saved.image);
        return OpenResult::Ok;
    }

    void section() {
        saved.image = in.tell();
        saved.row = 0;
        setUpImage(saved.image);
        bitmap::declareSection(out, bitmap::makeHeader(kBitmapPalette, width_, height_, static_cast<WORD>(bits_)));
        bitmap::putPalette(out, palette_);
    }

    void seek() {
        if (decoderImage_ == saved.image && decoderRow_ == saved.row) return;  // the decoder is there already
        if (decoderImage_ != saved.image) setUpImage(saved.image);
        goBackTo(saved.row);
        while (decoderRow_ < saved.row) nextRow();
    }

    void read() {
        while (saved.row < height_) {
            // Past the end of the data every row is the same row of colour 0: it is packed once, so that a
            // damaged header claiming a huge picture costs a copy a row.
            const bool blank = nextRow();
            if (!blank || !lineBlank_) bitmap::packPixels(pixels_, bits_, line_);
            lineBlank_ = blank;
            out.putScanLine(line_.data());
            const std::size_t row = saved.row++;
            const bool more = row + 1 == height_ && findNextImage();
            if (bitmap::endRow(out, row, height_, more) == Flow::Stop) return;
        }
    }

private:
    Palette readPalette(unsigned bits) {
        Palette p(std::size_t{1} << bits);
        for (bitmap::Rgb& c : p) {
            c.red = in.u8();
            c.green = in.u8();
            c.blue = in.u8();
        }
        return p;
    }

    // Passes over extensions to the next image's descriptor; false at the trailer, anything else or the end.
    bool findImage() {
        for (;;) {
            const int introducer = in.get();
            if (introducer == kImage) return true;
            if (introducer != kExtension) return false;
            if (in.get() < 0) return false;  // the label
            for (int length; (length = in.get()) > 0;) in.skip(length);
            if (in.atEnd()) return false;
        }
    }

    // After an image's last row: whether another image follows.
    bool findNextImage() {
        data_.finish();
        return findImage();
    }

    // Reads the descriptor at `at` and makes the decoder ready for the image's first row.
    void setUpImage(long at) {
        in.seek(at);
        in.skip(4);  // left and top: each image is shown on its own
        width_ = in.u16le();
        height_ = in.u16le();
        const BYTE packed = in.u8();
        interlaced_ = packed & 0x40;
        const ColourTable local = colourTable(packed);
        if (local.present) {
            palette_ = readPalette(local.bits);
        } else if (global_.present) {
            palette_ = globalPalette_;
        }
        const unsigned codeSize = in.u8();
        if (codeSize < 2 || codeSize > 9) out.bailOut(1);
        if (!local.present && !global_.present) palette_ = bitmap::greyRamp(std::size_t{1} << codeSize);
        const unsigned tableBits = local.present ? local.bits : global_.present ? global_.bits : codeSize;
        bits_ = sectionBits(tableBits);
        if (!bitmap::fitsSection(width_, height_, bits_)) out.bailOut(1);
        pixels_.assign(width_, 0);
        line_.assign(bitmap::rowBytes(width_, bits_), 0);
        data_.reset();
        lzw_.start(codeSize);
        decoderImage_ = at;
        decoderRow_ = 0;
        checkpoints_.clear();
        if (interlaced_) decodeEvenRows();
    }

    // The rows of the first three passes, in the order the file holds them: rows 0, 8, ...; 4, 12, ...; 2, 6, ...
    void decodeEvenRows() {
        const std::size_t rows = (height_ + 1) / 2;
        if (rows * width_ > kMaxEvenRowBytes) out.bailOut(1);
        evenRows_.assign(rows * width_, 0);
        for (std::size_t k = 0; k < rows; ++k) {
            lzw_.decode(data_, std::span<BYTE>(evenRows_).subspan(k * width_, width_));
        }
    }

    // Where even row r of an interlaced image stands among the decoded even rows.
    std::size_t evenRowIndex(std::size_t r) const {
        const std::size_t pass1 = (height_ + 7) / 8, pass2 = (height_ + 3) / 8;
        if (r % 8 == 0) return r / 8;
        if (r % 8 == 4) return pass1 + (r - 4) / 8;
        return pass1 + pass2 + (r - 2) / 4;
    }

    // Puts the decoder at the last place kept at or before row `row` when it stands past the row or far before.
    void goBackTo(std::size_t row) {
        const auto kept = std::find_if(checkpoints_.rbegin(), checkpoints_.rend(),
                                       [row](const Checkpoint& c) { return c.row <= row; });
        if (kept == checkpoints_.rend()) {
            if (decoderRow_ > row) setUpImage(saved.image);
            return;
        }
        if (decoderRow_ <= row && decoderRow_ >= kept->row) return;  // decoding on is as quick
        in.seek(kept->position);
        data_.restore(kept->blocks);
        lzw_ = kept->lzw;
        decoderRow_ = kept->row;
    }

    // Every so many rows the decoder's state is kept, so that a chunk made again decodes only the rows since.
    void keepCheckpoint() {
        const std::size_t every = std::max<std::size_t>(kCheckpointRows, height_ / kMostCheckpoints + 1);
        if (decoderRow_ % every != 0) return;
        if (!checkpoints_.empty() && checkpoints_.back().row >= decoderRow_) return;
        checkpoints_.push_back({decoderRow_, in.tell(), data_.state(), lzw_});
    }

    // Decodes the next row into pixels_; true when it lies past the end of the data, all of colour 0.
    bool nextRow() {
        keepCheckpoint();
        const std::size_t r = decoderRow_++;
        if (interlaced_ && r % 2 == 0) {
            const auto from = evenRows_.begin() + static_cast<long>(evenRowIndex(r) * width_);
            std::copy_n(from, width_, pixels_.begin());
            return false;
        }
        const bool blank = lzw_.ended();
        lzw_.decode(data_, pixels_);
        return blank;
    }

    ColourTable global_;
    Palette globalPalette_;
    Palette palette_;
    std::size_t width_ = 0, height_ = 0;
    unsigned bits_ = 8;
    bool interlaced_ = false;
    gif::SubBlocks data_{in};
    gif::LzwDecoder lzw_;
    struct Checkpoint {
        std::size_t row;
        long position;
        gif::SubBlocks::State blocks;
        gif::LzwDecoder lzw;
    };
    static constexpr std::size_t kCheckpointRows = 64, kMostCheckpoints = 128;
    std::vector<Checkpoint> checkpoints_;  // of the decoder's image, by row
    long decoderImage_ = -1;
    std::size_t decoderRow_ = 0;
    bool lineBlank_ = false;  // line_ holds the packed row of colour 0 that follows the end of the data
    std::vector<BYTE> evenRows_;
    std::vector<BYTE> pixels_;  // one byte a pixel
    std::vector<BYTE> line_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::GifFilter)
