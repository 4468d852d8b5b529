// RF70TIF6 shows the pages of a TIFF file, and the TIFF preview of an EPS file, as bitmap sections.
//
// A TIFF file is a header naming the first image file directory; each directory describes a page and names
// its successor, and may name further pages as SubIFDs. Pages still to be shown wait on a stack in the save
// data, the last pushed first; an offset already queued or shown is not pushed again, so every chain ends.
#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "filters/bitmap/tiff/jpeg.h"
#include "filters/bitmap/tiff/strips.h"
#include "filters/frame/exports.h"

namespace vistrel {
namespace {

using frame::Flow;
using tiff::Tag;

constexpr std::size_t kMaxPendingPages = 19;
constexpr WORD kLittleEndian = 0x4949, kBigEndian = 0x4D4D;
constexpr long kEpsTiffOffset = 20;  // where a DOS EPS header keeps the position of its TIFF section

struct SaveData {
    long position = 0;
    std::array<DWORD, kMaxPendingPages> pending{};  // directory offsets still to be shown
    WORD pendingCount = 0;
    DWORD directory = 0;  // of the current page
    DWORD row = 0;        // rows written of it
    tiff::FaxState fax;
};

class TiffFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::TaggedImageFileFormat), FormatClass::Image, "TIFF"},
        {static_cast<WORD>(FormatId::EPSTIFFHeader), FormatClass::Image, "TIFF"},
        {static_cast<WORD>(FormatId::JPEGFileInterchange), FormatClass::Image, "JPEG File Interchange Format"},
    };

    OpenResult open(FormatId id) {
        charSet = CharSet::Oem;
        saved = {};
        if (id == FormatId::JPEGFileInterchange) return openJpeg();
        if (!readHeader(0)) {
            if (id != FormatId::EPSTIFFHeader) return OpenResult::BadFile;
            in.seek(kEpsTiffOffset);
            if (!readHeader(static_cast<long>(in.u32le()))) return OpenResult::BadFile;
        }
        // A first page that cannot be shown refuses the file; a later one is passed over.
        if (!loadPage(saved.directory)) return OpenResult::BadFile;
        seen_.insert(saved.directory);
        return OpenResult::Ok;
    }

    void section() {
        if (jpeg_) return jpegSection();
        if (!loadPage(saved.directory)) out.bailOut(1);
        saved.row = 0;
        saved.fax = {};
        reader_.restart();
        if (pageJpeg_ && !pageJpeg_->seekRow(0)) out.bailOut(1);
        queue(directory_.successor);
        for (const DWORD sub : directory_.values(Tag::SubIfds)) queue(sub);
        bitmap::declareSection(out, bitmap::makeHeader(page_.flags, page_.width, page_.height,
                                                       static_cast<WORD>(page_.bits), tileLength(), 72));
        if (page_.hasPalette) bitmap::putPalette(out, page_.palette);
    }

    void seek() {
        if (jpeg_) {
            if (!jpeg_->seekRow(saved.row)) out.bailOut(1);
            return;
        }
        if (!loadPage(saved.directory)) out.bailOut(1);
        reader_.restart();
        if (pageJpeg_ && !pageJpeg_->seekRow(saved.row)) out.bailOut(1);
    }

    void read() {
        if (jpeg_) return readJpeg();
        while (saved.row < page_.height) {
            const bool ok = pageJpeg_ ? pageJpeg_->readRow(row_) : reader_.readRow(in, saved.row, saved.fax, row_);
            if (!ok) out.bailOut(1);
            out.putScanLine(row_.data());
            const std::size_t row = saved.row++;
            const bool more = row + 1 == page_.height && nextPage();
            if (bitmap::endRow(out, row, page_.height, more) == Flow::Stop) return;
        }
    }

private:
    // Rows stored one by one start a band anywhere; a strip that is expanded whole, or a line of JPEG blocks,
    // is one tile, and its later bands are made again from its start.
    WORD tileLength() const {
        if (pageJpeg_) return static_cast<WORD>(pageJpeg_->blockRows());
        if (page_.compression == tiff::Compression::None || page_.fax()) return 1;
        return static_cast<WORD>(std::min(page_.rowsPerStrip, page_.height));
    }

    OpenResult openJpeg() {
        jpeg_ = std::make_unique<tiff::JpegPicture>();
        switch (jpeg_->open(in)) {
            case tiff::JpegOpen::NotJpeg:
                return OpenResult::BadFile;
            case tiff::JpegOpen::Unsupported:
                return OpenResult::UnsupportedVersion;
            case tiff::JpegOpen::Ok:
                break;
        }
        if (!bitmap::fitsSection(jpeg_->width(), jpeg_->height(), 8 * jpeg_->components())) return OpenResult::BadFile;
        row_.assign(jpeg_->width() * jpeg_->components(), 0);
        return OpenResult::Ok;
    }

    void jpegSection() {
        const WORD flags = jpeg_->components() == 1 ? WORD{kBitmapGrey} : bitmap::kBitmapBgr;
        bitmap::declareSection(
            out, bitmap::makeHeader(flags, jpeg_->width(), jpeg_->height(), static_cast<WORD>(8 * jpeg_->components()),
                                    static_cast<WORD>(jpeg_->blockRows()), 72));
        saved.row = 0;
        if (!jpeg_->seekRow(0)) out.bailOut(1);
    }

    void readJpeg() {
        const std::size_t height = jpeg_->height();
        while (saved.row < height) {
            if (!jpeg_->readRow(row_)) out.bailOut(1);
            out.putScanLine(row_.data());
            if (bitmap::endRow(out, saved.row++, height, false) == Flow::Stop) return;
        }
    }

    bool readHeader(long base) {
        in.seek(base);
        const WORD order = in.u16le();
        if (order != kLittleEndian && order != kBigEndian) return false;
        container_ = {base, order == kBigEndian};
        in.skip(2);  // 42
        saved.directory = container_.bigEndian ? in.u32be() : in.u32le();
        loaded_ = 0;
        return true;
    }

    // Reads and describes the page whose directory is at `offset`, unless it is the one loaded.
    bool loadPage(DWORD offset) {
        if (offset == loaded_ && loaded_ != 0) return true;
        loaded_ = 0;
        if (!directory_.read(in, container_, offset)) return false;
        auto page = tiff::describePage(directory_, in.size());
        if (!page) return false;
        page_ = std::move(*page);
        pageJpeg_.reset();
        if (page_.compression == tiff::Compression::OldJpeg && !openPageJpeg()) return false;
        reader_.setPage(&page_, &container_);
        row_.assign(page_.rowBytes(), 0);
        loaded_ = offset;
        return true;
    }

    // Where a page's interchange stream starts. Some writers give the offset of what follows the stream's
    // start and its JFIF segment header; the start of the image then stands a few bytes before.
    long jpegStreamStart(long offset) {
        constexpr long kMostBefore = 16;
        std::array<BYTE, kMostBefore + 3> bytes{};
        const long from = std::max(0L, offset - kMostBefore);
        const std::size_t got = in.readAt(from, bytes);
        const auto soiAt = [&](long at) {
            const auto k = static_cast<std::size_t>(at - from);
            return k + 2 < got && bytes[k] == 0xFF && bytes[k + 1] == 0xD8 && bytes[k + 2] == 0xFF;
        };
        if (soiAt(offset)) return offset;
        for (long at = offset - 1; at >= from; --at) {
            if (soiAt(at)) return at;
        }
        return offset;
    }

    // A JPEG page is its interchange stream, of the page's size and depth.
    bool openPageJpeg() {
        pageJpeg_ = std::make_unique<tiff::JpegPicture>();
        const long start = jpegStreamStart(container_.base + static_cast<long>(page_.jpegStream));
        if (pageJpeg_->openAt(in, start) != tiff::JpegOpen::Ok || pageJpeg_->width() != page_.width ||
            pageJpeg_->height() != page_.height || 8 * pageJpeg_->components() != page_.bits) {
            pageJpeg_.reset();
            return false;
        }
        if (page_.bits == 24) page_.flags = bitmap::kBitmapBgr;  // the decoder's order
        return true;
    }

    void queue(DWORD offset) {
        if (offset == 0 || saved.pendingCount >= kMaxPendingPages || !seen_.insert(offset).second) return;
        saved.pending[saved.pendingCount++] = offset;
    }

    // After a page's last row: takes pending pages until one can be shown; false when none can.
    bool nextPage() {
        while (saved.pendingCount > 0) {
            saved.directory = saved.pending[--saved.pendingCount];
            if (loadPage(saved.directory)) return true;
        }
        return false;
    }

    tiff::Container container_;
    DWORD loaded_ = 0;  // the directory whose page is loaded
    tiff::Directory directory_;
    tiff::Page page_;
    tiff::StripReader reader_;
    std::set<DWORD> seen_;                         // directories queued or shown in this open
    std::unique_ptr<tiff::JpegPicture> jpeg_;      // of a JFIF file
    std::unique_ptr<tiff::JpegPicture> pageJpeg_;  // of the loaded page, when it is JPEG
    std::vector<BYTE> row_;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::TiffFilter)
