// Recognisers for pictures: a fax's line codes, an icon directory, MacPaint's packed rows, a GEM image's
// extended header and a CGM file's opening and closing commands.
#include <array>

#include "core/fileid/recognisers.h"
#include "platform/kernel/file.h"

namespace vistrel::fileid {

// CCITT Group 3 fax --------------------------------------------------------------------------------------------
// Fax data is stored least significant bit first. A page's lines begin with an end-of-line code, and on a
// standard page of 1728 white pixels the first line codes its whiteness as the make-up code for 1728 followed by
// the terminating code for 0. Two such line starts in the first 2048 bytes make a fax.

namespace {

constexpr std::size_t kFaxLook = 2048;
// 000000000001 (end of line), 010011011 (1728 white), 001 (start of 0 white).
constexpr std::uint32_t kFaxLineStart = 0x0014d9;
constexpr int kFaxLineStartBits = 24;

std::uint8_t reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r << 1 | ((b >> i) & 1));
    return r;
}

class BitStream {
public:
    BitStream(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes), bits_(count * 8) {}
    std::size_t bits() const { return bits_; }
    // The 24 bits from position on, most significant first; bits past the data are 0.
    std::uint32_t window(std::size_t position) const {
        std::uint32_t w = 0;
        for (int i = 0; i < kFaxLineStartBits; ++i) w = w << 1 | bit(position + static_cast<std::size_t>(i));
        return w;
    }

private:
    unsigned bit(std::size_t position) const {
        if (position >= bits_) return 0;
        return (bytes_[position / 8] >> (7 - position % 8)) & 1u;
    }
    const std::uint8_t* bytes_;
    std::size_t bits_;
};

// The bit position of the next line start from position on, or the stream's length when none is left.
std::size_t findLineStart(const BitStream& stream, std::size_t position) {
    for (; position < stream.bits(); ++position) {
        if (stream.window(position) == kFaxLineStart) return position;
    }
    return stream.bits();
}

}  // namespace

// Reads the start of the file through the handle itself, not the read block.
Answer fax(Probe& probe) {
    std::array<std::uint8_t, kFaxLook> buffer{};
    std::size_t got = 0;
    if (IORawSeek(probe.file(), 0, SEEK_FROM_START) != 0) return {};
    if (IORawRead(probe.file(), buffer.data(), buffer.size(), &got) != 0) readFailed();
    for (std::size_t i = 0; i < got; ++i) buffer[i] = reversed(buffer[i]);
    const BitStream stream(buffer.data(), got);
    const std::size_t first = findLineStart(stream, 0);
    if (first >= stream.bits()) return {};
    if (findLineStart(stream, first + kFaxLineStartBits) >= stream.bits()) return {};
    return FormatId::CCITTGroup3Fax;
}

// An icon or cursor directory whose first entry points at a bitmap information header of 40 bytes.
Answer windowsIcon(Probe& probe) {
    constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
    constexpr long kFirstImageOffset = 18;
    probe.seek(0);
    if (!probe.bytesAre({0, 0})) return {};
    const std::uint8_t type = probe.u8();
    if ((type != 1 && type != 2) || probe.u8() != 0) return {};
    probe.seek(kFirstImageOffset);
    probe.seek(probe.u32le());
    if (probe.u32le() != kBitmapInfoHeaderSize) return {};
    return type == 1 ? FormatId::WindowsIcon : FormatId::WindowsCursor;
}

// GEM bit image with a header longer than nine words (an "XIMG" colour table follows the first eight): the
// header fits the file, and the planes, pattern length and picture size are those a GEM image can have.
Answer gemImage(Probe& probe) {
    constexpr std::uint16_t kLongestShortHeader = 9;
    constexpr std::uint16_t kMostPlanes = 24;
    constexpr std::uint16_t kLongestPattern = 8;
    probe.seek(2);
    const std::uint16_t words = probe.u16be();
    const std::uint16_t planes = probe.u16be();
    const std::uint16_t patternLength = probe.u16be();
    probe.skip(4);  // the pixel size in microns
    const std::uint16_t width = probe.u16be();
    const std::uint16_t height = probe.u16be();
    if (words <= kLongestShortHeader || planes == 0 || planes > kMostPlanes) return {};
    if (patternLength == 0 || patternLength > kLongestPattern || width == 0 || height == 0) return {};
    const auto length = probe.length();
    if (!length || *length < 2L * words) return {};
    return FormatId::GEMImage;
}

// MacPaint: behind a 512-byte header, rows of 72 bytes packed as runs (flag 128 and above: one byte repeated
// 257 - flag times; flag 0 to 127: flag + 1 literal bytes). Eleven rows must each unpack to exactly 72 bytes; a
// long stretch of zero bytes coded as one-byte literals is taken for something else.
Answer macPaint(Probe& probe) {
    constexpr int kRowBytes = 72;
    constexpr int kRows = 11;
    constexpr int kZeroLimit = 16;
    probe.seek(512);
    int zeros = 0;
    for (int row = 0; row < kRows; ++row) {
        int filled = 0;
        while (filled < kRowBytes) {
            const unsigned flag = probe.u8();
            if (flag >= 128) {
                probe.skip(1);
                filled += static_cast<int>(257 - flag);
                zeros = 0;
            } else if (flag >= 1 && flag <= kRowBytes) {
                probe.skip(flag + 1);
                filled += static_cast<int>(flag) + 1;
                zeros = 0;
            } else if (flag > kRowBytes) {
                return {};
            } else {
                const std::uint8_t literal = probe.u8();
                filled += 1;
                zeros += literal == 0 ? 2 : 1;
                if (zeros >= kZeroLimit) return {};
            }
        }
        if (filled != kRowBytes) return {};
    }
    return FormatId::MacPaint;
}

// CGM, binary encoding ---------------------------------------------------------------------------------------------
// Commands are big-endian words whose low five bits give the parameter length (31: a length word follows);
// parameters are padded to even lengths. A metafile begins with begin-metafile, soon followed by metafile-version
// 1, and ends with end-metafile.

namespace {

constexpr unsigned kLongForm = 31;

unsigned parameterLength(Probe& probe, std::uint8_t commandLow) {
    unsigned length = commandLow & 0x1f;
    if (length == kLongForm) length = probe.u16be();
    return length + (length & 1);
}

}  // namespace

Answer cgm(Probe& probe) {
    constexpr int kCommandsBeforeVersion = 6;
    probe.seek(0);
    if (probe.u8() != 0) return {};
    const std::uint8_t begin = probe.u8();
    if (begin < 0x20 || begin > 0x3f) return {};
    if (const unsigned length = parameterLength(probe, begin); length != 0) {
        const unsigned nameLength = probe.u8();
        unsigned passed = nameLength + 1;
        passed += passed & 1;
        probe.trySeek(passed > length ? passed - 1 : length - 1, SEEK_FROM_CURRENT);
    }
    for (int command = 0;; ++command) {
        if (command == kCommandsBeforeVersion) return {};
        const std::uint8_t high = probe.u8();
        const std::uint8_t low = probe.u8();
        if (high == 0x10 && low == 0x22) break;  // metafile version, two bytes of parameter
        probe.seekBy(parameterLength(probe, low));
    }
    if (!probe.bytesAre({0x00, 0x01})) return {};
    probe.seekFromEnd(-2);
    if (!probe.bytesAre({0x00, 0x40})) return {};
    return FormatId::CGMGraphicMetafile;
}

}  // namespace vistrel::fileid
