// A TIFF page as the filter shows it, from its directory, and the rows of its strips.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "filters/bitmap/common/bitmap.h"
#include "filters/bitmap/tiff/ccitt.h"
#include "filters/bitmap/tiff/directory.h"
#include "filters/bitmap/tiff/lzw.h"

namespace vistrel::tiff {

// The longest row that two-dimensional fax coding keeps as the row above, in the save data.
inline constexpr std::size_t kMaxFaxRowBytes = 1536;

// Where a fax-coded page stands, kept in the save data: a chunk can start inside a strip.
struct FaxState {
    FaxPosition position;
    std::array<BYTE, kMaxFaxRowBytes> above{};  // the last row decoded, black as 1
};

struct Page {
    std::size_t width = 0, height = 0;
    unsigned bitsPerSample = 1, samples = 1;
    unsigned keptSamples = 1;  // the samples shown: the extra ones of grey and RGB pixels are dropped
    Compression compression = Compression::None;
    Photometric photometric = Photometric::BlackIsZero;
    bool reversedBits = false;  // FillOrder 2
    bool predictor = false;
    DWORD t4Options = 0;
    std::size_t rowsPerStrip = 0;
    std::vector<DWORD> stripOffsets, stripByteCounts;
    DWORD jpegStream = 0;          // of a JPEG page's interchange stream
    std::size_t fileRowBytes = 0;  // a row as the strips hold it
    unsigned bits = 1;             // of a pixel as sent
    WORD flags = 0;
    bitmap::Palette palette;
    bool hasPalette = false;

    std::size_t rowBytes() const { return bitmap::rowBytes(width, bits); }
    bool fax() const {
        return compression == Compression::Huffman || compression == Compression::Group3 ||
               compression == Compression::Group4;
    }
    FaxCoding faxCoding() const;
};

// The page a directory describes, or nothing when it cannot be shown.
std::optional<Page> describePage(const Directory& d, long fileSize);

// Rows of one page, one at a time; a strip stays in memory while its rows are asked for.
class StripReader {
public:
    void setPage(const Page* page, const Container* container);
    // Decodes row r into `row` (the page's row as sent); false when its strip cannot be read or decoded.
    bool readRow(frame::Input& in, std::size_t r, FaxState& fax, std::span<BYTE> row);
    // After a restore: the fax row above is taken from the save data again.
    void restart() { above_.clear(); }

private:
    bool loadStrip(frame::Input& in, std::size_t strip);
    bool decodeFileRow(std::size_t r, FaxState& fax);
    void makeRow(std::span<BYTE> row);

    // Puts an LZW or PackBits strip's decoding at or before row `inStrip` of it; false when only starting the
    // strip again can.
    bool goBackTo(std::size_t inStrip);
    // Every so many rows of a strip the decoder's state is kept, so that a chunk made again decodes only the
    // rows since.
    void keepCheckpoint();

    struct Checkpoint {
        std::size_t row;  // of the strip
        std::size_t packBitsAt;
        LzwStrip lzw;
    };
    static constexpr std::size_t kCheckpointRows = 64, kMostCheckpoints = 128;

    const Page* page_ = nullptr;
    const Container* container_ = nullptr;
    long loaded_ = -1;             // the strip in memory
    std::size_t rowsDecoded_ = 0;  // of the strip in memory, by LZW and PackBits
    std::size_t packBitsAt_ = 0;
    std::vector<BYTE> strip_;
    std::vector<BYTE> fileRow_;
    std::vector<BYTE> above_;  // the fax row above, one byte a pixel
    LzwStrip lzw_;
    std::optional<FaxDecoder> fax_;
    std::vector<Checkpoint> checkpoints_;  // of the strip in memory
};

}  // namespace vistrel::tiff
