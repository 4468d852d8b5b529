// A TIFF image file directory: the tags that pages are read by, their values widened to integers.
#pragma once

#include <optional>
#include <vector>

#include "filters/frame/input.h"

namespace vistrel::tiff {

enum class Tag : WORD {
    NewSubfileType = 254,
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    Photometric = 262,
    FillOrder = 266,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    RowsPerStrip = 278,
    StripByteCounts = 279,
    PlanarConfiguration = 284,
    T4Options = 292,
    Predictor = 317,
    ColorMap = 320,
    TileWidth = 322,
    TileOffsets = 324,
    SubIfds = 330,
    JpegInterchangeFormat = 513,
    JpegInterchangeFormatLength = 514,
    YCbCrSubSampling = 530,
};

enum class Compression : WORD { None = 1, Huffman = 2, Group3 = 3, Group4 = 4, Lzw = 5, OldJpeg = 6, PackBits = 32773 };

enum class Photometric : WORD { WhiteIsZero = 0, BlackIsZero = 1, Rgb = 2, Palette = 3, YCbCr = 6 };

// Where the TIFF structure lies in the file and how its numbers are stored.
struct Container {
    long base = 0;  // added to every offset: the TIFF section of an EPS file
    bool bigEndian = false;
};

// The values of the tags a page is read by. A tag the file lacks has no values.
class Directory {
public:
    // Reads the directory at `offset`; false when its entries cannot be read or a tag that is read has values
    // of a type that is not a whole number.
    bool read(frame::Input& in, const Container& c, DWORD offset);

    bool has(Tag tag) const { return !values(tag).empty(); }
    const std::vector<DWORD>& values(Tag tag) const;
    DWORD value(Tag tag, DWORD preset) const {
        const auto& v = values(tag);
        return v.empty() ? preset : v[0];
    }
    // The offset of the next directory, 0 for none.
    DWORD successor = 0;

private:
    struct Entry {
        Tag tag;
        std::vector<DWORD> values;
    };
    std::vector<Entry> entries_;
};

}  // namespace vistrel::tiff
