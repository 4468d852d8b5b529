// RF70PNTG shows a MacPaint document as one bitmap section: the fixed page of 576 x 720 pixels, each row
// coded with PackBits into 72 bytes after a 512-byte header. Set bits are black.
#include <array>

#include "filters/bitmap/common/bitmap.h"
#include "filters/bitmap/common/packbits.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;

struct SaveData {
    long position = 0;
    WORD row = 0;
};

constexpr std::size_t kWidth = 576, kHeight = 720, kRowBytes = kWidth / 8;
constexpr long kHeaderSize = 512, kMacBinaryHeaderSize = 128;
constexpr long kMacBinaryTypeOffset = 65;  // the file type "PNTG" in a MacBinary header

class MacPaintFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MacPaint), FormatClass::Image, "Macintosh Paint"}};

    OpenResult open(FormatId) {
        in.seek(kMacBinaryTypeOffset);
        const bool macBinary = in.get() == 'P';
        saved = {};
        saved.position = kHeaderSize + (macBinary ? kMacBinaryHeaderSize : 0);
        return OpenResult::Ok;
    }

    void section() {
        bitmap::declareSection(out, bitmap::makeHeader(kBitmapBlackWhite | kBitmapWhiteIsZero, kWidth, kHeight, 1));
        saved.row = 0;
        seek();
    }

    void seek() {
        in.seek(saved.position);
        ended_ = false;
    }

    void read() {
        while (saved.row < kHeight) {
            // Past the end of the file every byte reads as 255, so the rest of the page is black.
            if (ended_) {
                row_.fill(0xFF);
            } else {
                ended_ = !bitmap::unpackBits([this] { return in.get(); }, row_, bitmap::Flag128::Repeat129, 0xFF);
            }
            out.putScanLine(row_.data());
            if (bitmap::endRow(out, saved.row++, kHeight, false) == Flow::Stop) return;
        }
    }

private:
    bool ended_ = false;
    std::array<BYTE, kRowBytes> row_{};
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::MacPaintFilter)
