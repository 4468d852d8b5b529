// Reading a TIFF directory. Only the tags that pages are read by are kept; their values are widened to
// DWORDs whatever the whole-number type they are stored as, and every other tag passes unread, whatever its
// type.
#include "filters/bitmap/tiff/directory.h"

#include <algorithm>
#include <array>

namespace vistrel::tiff {
namespace {

enum class Type : WORD { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SByte = 6, Undefined = 7, Ifd = 13 };

constexpr Tag kKept[] = {Tag::NewSubfileType,
                         Tag::ImageWidth,
                         Tag::ImageLength,
                         Tag::BitsPerSample,
                         Tag::Compression,
                         Tag::Photometric,
                         Tag::FillOrder,
                         Tag::StripOffsets,
                         Tag::SamplesPerPixel,
                         Tag::RowsPerStrip,
                         Tag::StripByteCounts,
                         Tag::PlanarConfiguration,
                         Tag::T4Options,
                         Tag::Predictor,
                         Tag::ColorMap,
                         Tag::TileWidth,
                         Tag::TileOffsets,
                         Tag::SubIfds,
                         Tag::JpegInterchangeFormat,
                         Tag::JpegInterchangeFormatLength,
                         Tag::YCbCrSubSampling};

// Bytes of one value; 0 for a type whose values are not whole numbers. SBYTE counts two bytes, as the
// readers of the format have always taken it.
unsigned valueSize(Type type) {
    switch (type) {
        case Type::Byte:
        case Type::Undefined:
            return 1;
        case Type::Short:
        case Type::SByte:
            return 2;
        case Type::Long:
        case Type::Ifd:
            return 4;
        default:
            return 0;
    }
}

DWORD number(const BYTE* b, unsigned size, bool bigEndian) {
    DWORD v = 0;
    for (unsigned k = 0; k < size; ++k) v |= DWORD{b[bigEndian ? size - 1 - k : k]} << (8 * k);
    return v;
}

DWORD u32(frame::Input& in, bool bigEndian) {
    return bigEndian ? in.u32be() : in.u32le();
}
WORD u16(frame::Input& in, bool bigEndian) {
    return bigEndian ? in.u16be() : in.u16le();
}

}  // namespace

const std::vector<DWORD>& Directory::values(Tag tag) const {
    static const std::vector<DWORD> kNone;
    for (const Entry& e : entries_) {
        if (e.tag == tag) return e.values;
    }
    return kNone;
}

bool Directory::read(frame::Input& in, const Container& c, DWORD offset) {
    entries_.clear();
    successor = 0;
    const long fileSize = in.size();
    in.seek(c.base + static_cast<long>(offset));
    const WORD count = u16(in, c.bigEndian);
    const long first = in.tell();
    if (first + 12L * count > fileSize) return false;
    for (WORD i = 0; i < count; ++i) {
        in.seek(first + 12L * i);
        const auto tag = static_cast<Tag>(u16(in, c.bigEndian));
        const auto type = static_cast<Type>(u16(in, c.bigEndian));
        const DWORD n = u32(in, c.bigEndian);
        if (std::find(std::begin(kKept), std::end(kKept), tag) == std::end(kKept)) continue;
        const unsigned size = valueSize(type);
        if (size == 0) return false;
        if (n == 0) continue;
        const std::size_t bytes = std::size_t{n} * size;
        if (bytes > static_cast<std::size_t>(fileSize)) return false;  // more values than the file could hold
        std::vector<BYTE> raw(bytes);
        if (bytes <= 4) {
            std::array<BYTE, 4> field{};
            in.read(field);
            std::copy_n(field.begin(), bytes, raw.begin());
        } else {
            in.seek(c.base + static_cast<long>(u32(in, c.bigEndian)));
            if (in.readSome(raw) < raw.size()) return false;
        }
        Entry e{tag, std::vector<DWORD>(n)};
        for (DWORD k = 0; k < n; ++k) e.values[k] = number(&raw[k * size], size, c.bigEndian);
        std::erase_if(entries_, [tag](const Entry& old) { return old.tag == tag; });  // the last of a tag holds
        entries_.push_back(std::move(e));
    }
    in.seek(first + 12L * count);
    const DWORD next = u32(in, c.bigEndian);
    if (next != 0 && c.base + static_cast<long>(next) + 2 <= fileSize) successor = next;
    return true;
}

}  // namespace vistrel::tiff
