// Pages from directories, and rows from strips: stored, PackBits, LZW with horizontal differencing, and fax.
#include "filters/bitmap/tiff/strips.h"

#include <algorithm>

#include "filters/bitmap/common/packbits.h"

namespace vistrel::tiff {
namespace {

// Turns a directory into a checked Page and then produces that page's rows one at a time.
// describePage refuses what the reader could not handle, so StripReader can index strips and size
// its buffers without checking again. After setPage, readRow loads the strip a row lies in,
// decodes into fileRow_, and makeRow undoes the differencing and drops extra samples. LZW and
// PackBits rows can be asked for out of order, because checkpoints let decoding go back; fax rows
// continue from the position in the caller's FaxState and so must come in sequence.
constexpr DWORD kT4TwoDimensional = 1;

BYTE reversed(BYTE b) {
    // Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40 and at last 0x80.
    b = static_cast<BYTE>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<BYTE>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<BYTE>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

bool knownCompression(Compression c) {
    switch (c) {
        case Compression::None:
        case Compression::Huffman:
        case Compression::Group3:
        case Compression::Group4:
        case Compression::Lzw:
        case Compression::PackBits:
        case Compression::OldJpeg:
            return true;
        default:
            return false;
    }
}

// The depth sent and the samples kept, or false for a depth no section holds.
bool chooseDepth(Page& p) {
    const bool colour = p.photometric == Photometric::Rgb || p.photometric == Photometric::YCbCr;
    p.keptSamples = p.samples;
    if (p.bitsPerSample == 8 && colour && p.samples > 3) p.keptSamples = 3;
    if (p.bitsPerSample == 8 && !colour && p.samples > 1) p.keptSamples = 1;
    // Four 8-bit RGB samples keep three and give 24 bits; 8-bit grey with an extra sample keeps
    // one and gives 8. A single 16-bit sample gives 16 and is refused.
    p.bits = p.bitsPerSample * p.keptSamples;
    return p.bits == 1 || p.bits == 4 || p.bits == 8 || p.bits == 24;
}

void chooseFlags(Page& p) {
    switch (p.photometric) {
        case Photometric::WhiteIsZero:
        case Photometric::BlackIsZero: {
            p.flags = p.bits <= 1 ? kBitmapBlackWhite : kBitmapGrey;
            // The fax decoders write black as 1 bits.
            if (p.photometric == Photometric::WhiteIsZero || p.fax()) p.flags |= kBitmapWhiteIsZero;
            break;
        }
        case Photometric::Palette:
            p.flags = kBitmapPalette;
            break;
        default:
            p.flags = kBitmapRgb;
            break;
    }
}

// The ColorMap's colours by their high bytes; entries the map does not hold are black.
bitmap::Palette colourMap(const std::vector<DWORD>& map, unsigned bits) {
    const std::size_t n = std::size_t{1} << bits;
    bitmap::Palette p(n);
    const auto at = [&map](std::size_t k) { return k < map.size() ? static_cast<BYTE>(map[k] >> 8) : BYTE{0}; };
    // The map holds three runs of n values, one for each colour component. With 4 bits n is 16, so
    // entry 3 takes values 3, 19 and 35.
    for (std::size_t i = 0; i < n; ++i) p[i] = {at(i), at(n + i), at(2 * n + i)};
    return p;
}

// Byte counts where the file gives none: up to the next strip, or to the end of the file.
std::vector<DWORD> madeUpCounts(const std::vector<DWORD>& offsets, long fileSize) {
    std::vector<DWORD> counts(offsets.size());
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        // Offsets 8 and 500 in a file of 900 bytes give counts of 492 and 400. A next offset that
        // is not larger says nothing about this strip's length, so the file's end is used instead.
        const DWORD end =
            k + 1 < offsets.size() && offsets[k + 1] > offsets[k] ? offsets[k + 1] : static_cast<DWORD>(fileSize);
        // An offset at or past the end gives 0 rather than wrapping round to a huge unsigned
        // count.
        counts[k] = end > offsets[k] ? end - offsets[k] : 0;
    }
    return counts;
}

}  // namespace

// Every compression other than Huffman and Group4 falls through to Group 3, so the answer has
// meaning only where fax() is true.
FaxCoding Page::faxCoding() const {
    if (compression == Compression::Huffman) return FaxCoding::Huffman;
    if (compression == Compression::Group4) return FaxCoding::Group4;
    return t4Options & kT4TwoDimensional ? FaxCoding::Group3TwoD : FaxCoding::Group3;
}

std::optional<Page> describePage(const Directory& d, long fileSize) {
    Page p;
    p.width = d.value(Tag::ImageWidth, 0);
    p.height = d.value(Tag::ImageLength, 0);
    if (p.width == 0 || p.height == 0) return std::nullopt;
    p.bitsPerSample = d.value(Tag::BitsPerSample, 1);
    p.samples = d.value(Tag::SamplesPerPixel, 1);
    p.compression = static_cast<Compression>(d.value(Tag::Compression, 1));
    p.photometric = static_cast<Photometric>(d.value(Tag::Photometric, 0));
    p.reversedBits = d.value(Tag::FillOrder, 1) == 2;
    p.t4Options = d.value(Tag::T4Options, 0);
    const DWORD predictor = d.value(Tag::Predictor, 1);
    if (predictor != 1 && predictor != 2) return std::nullopt;
    p.predictor = predictor == 2;
    // makeRow undoes the differencing byte by byte, which is right only for 8-bit samples.
    if (p.predictor && p.bitsPerSample != 8) return std::nullopt;
    if (d.has(Tag::TileOffsets) || d.has(Tag::TileWidth)) return std::nullopt;  // tiles are not read
    if (!knownCompression(p.compression)) return std::nullopt;
    switch (p.photometric) {
        case Photometric::WhiteIsZero:
        case Photometric::BlackIsZero:
        case Photometric::Rgb:
        case Photometric::Palette:
        case Photometric::YCbCr:
            break;
        default:
            return std::nullopt;
    }
    // Samples stored plane by plane would be read as pixels.
    if (d.value(Tag::PlanarConfiguration, 1) == 2 && p.samples > 1) return std::nullopt;
    // The order matters: chooseDepth sets p.bits, which the section check below and the later fax
    // and palette checks use.
    if (p.samples == 0 || p.samples > 16 || !chooseDepth(p)) return std::nullopt;
    if (!bitmap::fitsSection(p.width, p.height, p.bits)) return std::nullopt;
    // Counts all the stored samples, not just the kept ones: 10 pixels of four 8-bit samples take
    // 40 bytes here, though 30 are sent. Ten 1-bit pixels round up to 2 bytes.
    p.fileRowBytes = (p.width * p.bitsPerSample * p.samples + 7) / 8;
    const DWORD rows = d.value(Tag::RowsPerStrip, 0xFFFFFFFF);
    // A missing or zero value means one strip for the whole page. The result is never 0, so the
    // divisions by it here and in StripReader are sound.
    p.rowsPerStrip = rows == 0 || rows > p.height ? p.height : rows;
    if (p.compression == Compression::OldJpeg) {
        // Only the page's interchange stream is read, which holds the whole picture.
        p.jpegStream = d.value(Tag::JpegInterchangeFormat, 0);
        if (p.jpegStream == 0) return std::nullopt;
        chooseFlags(p);
        return p;
    }
    p.stripOffsets = d.values(Tag::StripOffsets);
    p.stripByteCounts =
        d.has(Tag::StripByteCounts) ? d.values(Tag::StripByteCounts) : madeUpCounts(p.stripOffsets, fileSize);
    // Rounds up for a short last strip: 100 rows at 16 a strip need (100 + 15) / 16 = 7, and the
    // last row, 99, falls in strip 6.
    const std::size_t strips = (p.height + p.rowsPerStrip - 1) / p.rowsPerStrip;
    if (p.stripOffsets.size() < strips || p.stripByteCounts.size() < strips) return std::nullopt;
    if (p.fax() && p.bits != 1) return std::nullopt;
    // Group 4 and two-dimensional Group 3 need the row above after a restore, and FaxState has a
    // fixed 1536 bytes for it, or 12288 one-bit pixels.
    if (p.fax() && p.faxCoding() != FaxCoding::Huffman && p.faxCoding() != FaxCoding::Group3 &&
        p.rowBytes() > kMaxFaxRowBytes)
        return std::nullopt;
    chooseFlags(p);
    // Keeps the table to at most 256 entries, since colourMap makes one for each possible pixel
    // value.
    if (d.has(Tag::ColorMap) && p.bits <= 8) {
        p.hasPalette = true;
        p.palette = colourMap(d.values(Tag::ColorMap), p.bits);
    }
    return p;
}

// Both pointers are kept, not copied, so the page and container must outlive their use here.
// Setting loaded_ to -1 makes the next compressed row load its strip even if the new page asks for
// the same strip number.
void StripReader::setPage(const Page* page, const Container* container) {
    page_ = page;
    container_ = container;
    loaded_ = -1;
    fileRow_.assign(page->fileRowBytes, 0);
    if (page->fax()) fax_.emplace(page->faxCoding(), page->width);
}

bool StripReader::loadStrip(frame::Input& in, std::size_t strip) {
    const long offset = container_->base + static_cast<long>(page_->stripOffsets[strip]);
    const long left = std::max(0L, in.size() - offset);
    // The count is cut at the file's end: 500 bytes claimed at offset 900 of a 1000-byte file
    // become 100. An empty strip is not a failure.
    strip_.assign(std::min<std::size_t>(page_->stripByteCounts[strip], static_cast<std::size_t>(left)), 0);
    if (!strip_.empty() && in.readAt(offset, strip_) == 0) return false;
    if (page_->reversedBits && page_->compression != Compression::None) {
        for (BYTE& b : strip_) b = reversed(b);
    }
    loaded_ = static_cast<long>(strip);
    rowsDecoded_ = 0;
    packBitsAt_ = 0;
    // Kept LZW states refer to the bytes in strip_, so they must go when its contents are
    // replaced.
    checkpoints_.clear();
    if (page_->compression == Compression::Lzw) lzw_.start(strip_);
    return true;
}

bool StripReader::decodeFileRow(std::size_t r, FaxState& fax) {
    const std::size_t inStrip = r % page_->rowsPerStrip;
    switch (page_->compression) {
        case Compression::Lzw:
            lzw_.decode(fileRow_);
            return true;
        case Compression::PackBits: {
            const auto next = [this]() -> int { return packBitsAt_ < strip_.size() ? strip_[packBitsAt_++] : -1; };
            bitmap::unpackBits(next, fileRow_, bitmap::Flag128::Nothing, 0);
            return true;
        }
        default:
            break;
    }
    // A fax strip begins white and at its first bit; within it the saved position goes on.
    if (inStrip == 0) {
        fax.position = {};
        above_.assign(page_->width, 0);
    } else if (above_.size() != page_->width) {
        above_.assign(page_->width, 0);
        // Only a two-dimensional coding reads the row above, and its rows fit what the save data keeps.
        const std::size_t kept = std::min<std::size_t>(page_->width, fax.above.size() * 8);
        // Unpacks the saved bits to one byte a pixel: pixel 10 is in byte 1, shifted down by 7 - 2
        // = 5.
        for (std::size_t x = 0; x < kept; ++x) above_[x] = fax.above[x / 8] >> (7 - x % 8) & 1;
    }
    const bool ok = fax_->decodeRow(strip_, fax.position, above_, fileRow_);
    // Saved after every fax row, so that a chunk resumed inside the strip can rebuild above_ from
    // it.
    std::copy_n(fileRow_.begin(), std::min(fileRow_.size(), fax.above.size()), fax.above.begin());
    return ok;
}

void StripReader::makeRow(std::span<BYTE> row) {
    const Page& p = *page_;
    if (p.predictor) {
        // Each byte adds the same sample of the pixel to its left, already summed, so the walk
        // must go left to right. Sums wrap at 256: an RGB pixel 10, 20, 30 followed by differences
        // 5, 250, 0 gives 15, 14, 30.
        for (std::size_t k = p.samples; k < p.width * p.samples && k < fileRow_.size(); ++k)
            fileRow_[k] = static_cast<BYTE>(fileRow_[k] + fileRow_[k - p.samples]);
    }
    if (p.keptSamples == p.samples) {
        std::copy_n(fileRow_.begin(), row.size(), row.begin());
        return;
    }
    // Samples are dropped only at 8 bits each, so sample counts serve as byte offsets. With four
    // samples and three kept, pixel 2 moves from byte 8 to byte 6.
    for (std::size_t x = 0; x < p.width; ++x)
        std::copy_n(fileRow_.begin() + static_cast<long>(x * p.samples), p.keptSamples,
                    row.begin() + static_cast<long>(x * p.keptSamples));
}

bool StripReader::readRow(frame::Input& in, std::size_t r, FaxState& fax, std::span<BYTE> row) {
    const Page& p = *page_;
    const std::size_t strip = r / p.rowsPerStrip, inStrip = r % p.rowsPerStrip;
    if (p.compression == Compression::None) {
        const long at =
            container_->base + static_cast<long>(p.stripOffsets[strip]) + static_cast<long>(inStrip * p.fileRowBytes);
        std::fill(fileRow_.begin(), fileRow_.end(), BYTE{0});
        in.readAt(at, fileRow_);  // a short strip reads as zeros
        makeRow(row);
        return true;
    }
    const bool faxCoded = p.fax();
    if (loaded_ != static_cast<long>(strip)) {
        if (!loadStrip(in, strip)) return false;
        // above_ may still hold a row of another strip; emptying it makes decodeFileRow refill it.
        if (faxCoded && inStrip != 0) above_.clear();  // the row above comes from the save data
    } else if (!faxCoded && !goBackTo(inStrip)) {
        if (!loadStrip(in, strip)) return false;
    }
    if (faxCoded) {
        if (!decodeFileRow(r, fax)) return false;
    } else {
        // Rows before the wanted one are decoded only to advance the decoder, each overwriting
        // fileRow_. The checkpoint is taken before its row is decoded, so restoring it decodes
        // that row again.
        for (; rowsDecoded_ <= inStrip; ++rowsDecoded_) {
            keepCheckpoint();
            decodeFileRow(r, fax);
        }
    }
    makeRow(row);
    return true;
}

bool StripReader::goBackTo(std::size_t inStrip) {
    // Checkpoints stand in rising row order, so searching from the back finds the nearest one at
    // or before the row. With 71 rows decoded and checkpoints at 0 and 64, asking for row 66
    // restores row 64 and decodes three rows.
    const auto kept = std::find_if(checkpoints_.rbegin(), checkpoints_.rend(),
                                   [inStrip](const Checkpoint& c) { return c.row <= inStrip; });
    if (kept == checkpoints_.rend()) return rowsDecoded_ <= inStrip;
    if (rowsDecoded_ <= inStrip && rowsDecoded_ >= kept->row) return true;  // decoding on is as quick
    rowsDecoded_ = kept->row;
    packBitsAt_ = kept->packBitsAt;
    lzw_ = kept->lzw;
    return true;
}

void StripReader::keepCheckpoint() {
    // The spacing grows with the strip to bound the memory, as each checkpoint copies a whole LZW
    // table: 1000 rows give every 64th, 20000 rows every 157th, and at most 128 are kept.
    const std::size_t every = std::max<std::size_t>(kCheckpointRows, page_->rowsPerStrip / kMostCheckpoints + 1);
    // Rows decoded again after going back already have their checkpoint; a second would break the
    // rising order.
    if (rowsDecoded_ % every != 0 || (!checkpoints_.empty() && checkpoints_.back().row >= rowsDecoded_)) return;
    checkpoints_.push_back({rowsDecoded_, packBitsAt_, lzw_});
}

}  // namespace vistrel::tiff
