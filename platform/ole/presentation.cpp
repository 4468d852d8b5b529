// Decoding bitmap presentations into pixels, every size checked against the bytes that hold it.
#include "platform/ole/presentation.h"

#include <array>
#include <cstdint>
#include <span>

namespace vistrel::ole {
namespace {

// Turns the stored bytes of a bitmap presentation into colours, row by row from the top.
// decodePresentation chooses a decoder by kind; the decoder reads the head, tests size and format,
// and compares the room the pixels need with the bytes present before it allocates the image.
// Bytes does not check offsets itself, so those comparisons have to come before the pixel loops. A
// refusal is an empty optional.
constexpr std::int64_t kMaxSide = 16384;
// 16384 by 256 is just allowed, 16384 by 257 is not.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;

// Bit 0 of the index is red, bit 1 green, bit 2 blue and bit 3 the bright form: 1 is (128, 0, 0),
// 9 is (255, 0, 0). The greys at 7 and 8 break the pattern.
constexpr std::array<COLORREF, 16> kVgaColours = {
    RGB(0, 0, 0),     RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),  RGB(0, 0, 128), RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),    RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};

class Bytes {
public:
    explicit Bytes(std::span<const BYTE> b) : b_(b) {}
    std::size_t size() const { return b_.size(); }
    BYTE u8(std::size_t at) const { return b_[at]; }
    WORD u16(std::size_t at) const { return static_cast<WORD>(b_[at] | (b_[at + 1] << 8)); }
    DWORD u32(std::size_t at) const { return DWORD{u16(at)} | (DWORD{u16(at + 2)} << 16); }

private:
    std::span<const BYTE> b_;
};

// The sides are tested before the product, which therefore stays within 2 to the 28th; zero and
// negative sides are refused.
bool sizeFits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

Image blank(int width, int height) {
    Image image{width, height, {}};
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return image;
}

// The bits of pixel x of a packed scan line, for 1, 2, 4 and 8 bits a pixel.
unsigned packedIndex(const Bytes& b, std::size_t line, int x, unsigned bits) {
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 starts at bit 20: byte 2,
    // shift 8 - 4 - 4 = 0, the low half; x = 4 takes the high half.
    const std::size_t bit = static_cast<std::size_t>(x) * bits;
    const unsigned byte = b.u8(line + bit / 8);
    return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Device-dependent bitmaps.
struct BitmapHead {
    int width, height, lineBytes;
    unsigned planes, bitsPerPixel;
    static constexpr std::size_t kSize = 10;
};

std::optional<Image> decodeBitmap(const Bytes& b) {
    if (b.size() < BitmapHead::kSize) return std::nullopt;
    // Sides are signed words: 0xFFFF becomes -1 and sizeFits refuses it.
    const BitmapHead h{static_cast<SHORT>(b.u16(2)), static_cast<SHORT>(b.u16(4)), b.u16(6), b.u8(8), b.u8(9)};
    const unsigned depth = h.planes * h.bitsPerPixel;
    if (!sizeFits(h.width, h.height)) return std::nullopt;
    if (depth != 1 && depth != 4 && depth != 24) return std::nullopt;
    if (h.planes != 1 && h.bitsPerPixel != 1) return std::nullopt;
    // Rounded up to whole bytes: 9 pixels of 4 bits need 5. A longer line is accepted as padded.
    const std::int64_t lineNeeds = (std::int64_t{h.width} * h.bitsPerPixel + 7) / 8;
    if (h.lineBytes < lineNeeds) return std::nullopt;
    const std::int64_t scanLine = std::int64_t{h.lineBytes} * h.planes;
    if (static_cast<std::int64_t>(b.size() - BitmapHead::kSize) < scanLine * h.height) return std::nullopt;
    Image image = blank(h.width, h.height);
    for (int y = 0; y < h.height; ++y) {
        const std::size_t line = BitmapHead::kSize + static_cast<std::size_t>(scanLine * y);
        for (int x = 0; x < h.width; ++x) {
            COLORREF c = 0;
            if (h.bitsPerPixel == 24) {
                const std::size_t at = line + static_cast<std::size_t>(x) * 3;
                c = RGB(b.u8(at + 2), b.u8(at + 1), b.u8(at));
            } else if (h.planes == 1) {
                const unsigned index = packedIndex(b, line, x, h.bitsPerPixel);
                c = h.bitsPerPixel == 1 ? (index ? RGB(255, 255, 255) : RGB(0, 0, 0)) : kVgaColours[index];
            } else {
                unsigned index = 0;
                for (unsigned plane = 0; plane < h.planes; ++plane)
                    index |= packedIndex(b, line + plane * static_cast<std::size_t>(h.lineBytes), x, 1) << plane;
                c = kVgaColours[index];
            }
            image
                .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(h.width) + static_cast<std::size_t>(x)] =
                c;
        }
    }
    return image;
}

// Device-independent bitmaps.
struct DibHead {
    // Wider than the stored fields, so that negating the smallest LONG height does not overflow.
    std::int64_t width = 0, height = 0;
    unsigned bitsPerPixel = 0, compression = 0, coloursUsed = 0;
    std::size_t headSize = 0, entrySize = 4;
    bool topDown = false;
};

constexpr std::size_t kCoreHead = 12, kInfoHead = 40;
constexpr unsigned kUncompressed = 0;

std::optional<DibHead> readDibHead(const Bytes& b) {
    if (b.size() < 4) return std::nullopt;
    DibHead h;
    h.headSize = b.u32(0);
    // The head's own size tells the two layouts apart; 12 with fewer than 12 bytes present fails
    // both tests.
    if (h.headSize == kCoreHead && b.size() >= kCoreHead) {
        h.width = b.u16(4);
        h.height = b.u16(6);
        h.bitsPerPixel = b.u16(10);
        h.entrySize = 3;
    } else if (h.headSize >= kInfoHead && h.headSize <= b.size()) {
        h.width = static_cast<LONG>(b.u32(4));
        h.height = static_cast<LONG>(b.u32(8));
        h.bitsPerPixel = b.u16(14);
        h.compression = b.u32(16);
        h.coloursUsed = b.u32(32);
    } else {
        return std::nullopt;
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    return h;
}

std::optional<Image> decodeDib(const Bytes& b) {
    const std::optional<DibHead> head = readDibHead(b);
    if (!head) return std::nullopt;
    const DibHead& h = *head;
    const unsigned bits = h.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    if (h.compression != kUncompressed || !sizeFits(h.width, h.height)) return std::nullopt;
    // Above 8 bits a table is optional and only its room counts.
    const bool indexed = bits <= 8;
    // No count means the full table for an indexed depth: 16 entries at 4 bits, 256 at 8, and none
    // at 16 and above.
    const std::int64_t tableEntries = h.coloursUsed ? h.coloursUsed : indexed ? std::int64_t{1} << bits : 0;
    // Keeps the fill below inside the 256 colours.
    if (indexed && tableEntries > (std::int64_t{1} << bits)) return std::nullopt;
    const std::size_t table = h.headSize;
    // A 40-byte head at 4 bits gives 40 + 16 * 4 = 104; a core head at 8 bits gives 12 + 256 * 3 =
    // 780.
    const std::int64_t pixelsAt =
        static_cast<std::int64_t>(table) + tableEntries * static_cast<std::int64_t>(h.entrySize);
    // Padded to 4 bytes: 10 pixels of 24 bits fill 30 bytes, and 271 / 32 * 4 gives 32.
    const std::int64_t lineBytes = (h.width * bits + 31) / 32 * 4;
    // The first test keeps the subtraction from going negative.
    if (pixelsAt > static_cast<std::int64_t>(b.size()) ||
        static_cast<std::int64_t>(b.size()) - pixelsAt < lineBytes * h.height)
        return std::nullopt;
    // Zeroed, so an index beyond a short table draws black.
    std::array<COLORREF, 256> colours{};
    for (std::size_t i = 0; indexed && i < static_cast<std::size_t>(tableEntries); ++i) {
        const std::size_t at = table + i * h.entrySize;
        colours[i] = RGB(b.u8(at + 2), b.u8(at + 1), b.u8(at));
    }
    Image image = blank(static_cast<int>(h.width), static_cast<int>(h.height));
    for (std::int64_t y = 0; y < h.height; ++y) {
        // In a bottom-up image of 3 rows, row 0 comes from stored row 2.
        const std::int64_t stored = h.topDown ? y : h.height - 1 - y;
        const auto line = static_cast<std::size_t>(pixelsAt + stored * lineBytes);
        for (int x = 0; x < image.width; ++x) {
            COLORREF c = 0;
            const std::size_t at = line + static_cast<std::size_t>(x) * bits / 8;
            if (bits <= 8) {
                c = colours[packedIndex(b, line, x, bits)];
            } else if (bits == 16) {
                const unsigned v = b.u16(at);  // five bits each of red, green and blue
                // Spreads 0 to 31 over 0 to 255: 31 becomes 255 and 16 becomes 131, so 0x7C00 is
                // pure red. The top bit is ignored.
                c = RGB(static_cast<BYTE>((v >> 10 & 31) * 255 / 31), static_cast<BYTE>((v >> 5 & 31) * 255 / 31),
                        static_cast<BYTE>((v & 31) * 255 / 31));
            } else {
                // Stored as blue, green, red; at 32 bits the fourth byte is ignored.
                c = RGB(b.u8(at + 2), b.u8(at + 1), b.u8(at));
            }
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(x)] = c;
        }
    }
    return image;
}

}  // namespace

// Empty data is refused too, since both decoders ask for a minimum size first.
std::optional<Image> decodePresentation(const Presentation& p) {
    const Bytes b{std::span<const BYTE>(p.data)};
    if (p.kind == PresentationKind::Bitmap) return decodeBitmap(b);
    if (p.kind == PresentationKind::Dib) return decodeDib(b);
    return std::nullopt;
}

}  // namespace vistrel::ole
