// Reading a metafile from the viewed file, bounded by what the file holds.
#include "engines/vector/metafile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vistrel::vec {
namespace {

// Loads a metafile into memory and works out the frame to show it in. readMetafile takes the frame
// from the placeable header, when the format has one, before reading the bits; for a metafile
// picture it hands the bits to scanFrame, which walks the records. Fields are picked out by byte
// offset through at, so the walk and the header parsing share one bounds check.
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;
constexpr WORD kSetWindowOrg = 0x020B;
constexpr WORD kSetWindowExt = 0x020C;

template <class T>
T at(std::span<const BYTE> bytes, std::size_t offset) {
    // A field that would run past the end reads as 0. The copy also allows odd offsets, where a
    // direct read of a wider type could be misaligned.
    T v{};
    if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Left and top the smaller of each pair, whichever way the file gave them: the metafile's own extents decide
// which way up it is drawn.
RECT ordered(int x1, int y1, int x2, int y2) {
    return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

MetafileFrame scanFrame(std::span<const BYTE> bits) {
    MetafileFrame frame;
    // The header gives its own length in 16-bit words: 9 means the records start at byte 18.
    std::size_t offset = std::size_t{at<WORD>(bits, 2)} * 2;
    bool haveOrigin = false, haveExtent = false;
    int x = 0, y = 0, w = 0, h = 0;
    while (!(haveOrigin && haveExtent) && offset + 6 <= bits.size()) {
        const DWORD words = at<DWORD>(bits, offset);
        // A record has at least three words, its size and function. A size of 0 would keep the
        // loop in place, and one beyond the remaining bits would lead outside them.
        if (words < 3 || words > (bits.size() - offset) / 2) break;
        const WORD function = at<WORD>(bits, offset + 4);
        if (function == kSetWindowOrg && words >= 5) {
            // The parameters are stored in reverse order, y before x.
            y = at<SHORT>(bits, offset + 6);
            x = at<SHORT>(bits, offset + 8);
            haveOrigin = true;
        } else if (function == kSetWindowExt && words >= 5) {
            h = at<SHORT>(bits, offset + 6);
            w = at<SHORT>(bits, offset + 8);
            haveExtent = true;
        }
        offset += std::size_t{words} * 2;
    }
    // An extent without an origin counts from 0, and a negative one is turned round: y 500 with
    // height -500 gives 0 to 500. Without an extent the default frame stays.
    if (haveExtent) frame.box = ordered(x, y, x + w, y + h);
    return frame;
}

std::optional<LoadedMetafile> readMetafile(HFILE file, WORD formatId) {
    const long size = FileSize(file);
    if (size < 0 || _llseek(file, 0, SEEK_FROM_START) != 0) return std::nullopt;
    LoadedMetafile m;
    std::size_t start = 0;
    if (formatId == kPlaceableMetafileId) {
        BYTE placeable[kPlaceableBytes];
        if (_lread(file, placeable, sizeof placeable) != static_cast<long>(sizeof placeable)) return std::nullopt;
        const std::span<const BYTE> p(placeable);
        m.frame.box = ordered(at<SHORT>(p, 6), at<SHORT>(p, 8), at<SHORT>(p, 10), at<SHORT>(p, 12));
        const WORD inch = at<WORD>(p, 14);
        m.frame.unitsPerInch = inch > 0x7FFF ? 0 : inch;
        start = kPlaceableBytes;
    }
    const std::size_t available = static_cast<std::size_t>(size) - std::min<std::size_t>(start, size);
    if (available < kHeaderBytes) return std::nullopt;
    BYTE header[kHeaderBytes];
    if (_lread(file, header, sizeof header) != static_cast<long>(sizeof header)) return std::nullopt;
    const std::size_t claimed = std::size_t{at<DWORD>(std::span<const BYTE>(header), 6)} * 2;
    // The claim is in words and is held to the file: with 40 bytes available, 1000 becomes 40 and
    // 0 becomes 18. The check on available above keeps the limits in order.
    const std::size_t length = std::clamp(claimed, kHeaderBytes, available);
    m.bits.assign(header, header + kHeaderBytes);
    m.bits.resize(length);
    const long rest = static_cast<long>(length - kHeaderBytes);
    if (rest > 0 && _lread(file, m.bits.data() + kHeaderBytes, static_cast<std::size_t>(rest)) != rest)
        return std::nullopt;
    if (formatId == kMetafilePictureId) m.frame = scanFrame(m.bits);
    return m;
}

}  // namespace vistrel::vec
