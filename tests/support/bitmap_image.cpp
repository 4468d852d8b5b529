// Bitmap sections put together from the chunker's bands, and PNM files read and written.
#include "tests/support/bitmap_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "contracts/chunk_access.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/throw.h"
#include "tests/support/chunker_run.h"

namespace vistrel::test {
namespace {

// Depth and table together decide how pixelOf reads a row. At 24 bits the pixels hold their own
// colour and the table stays empty; below that it has one entry for each index.
struct Colours {
    unsigned bits = 0;
    std::vector<std::array<BYTE, 3>> table;  // red, green, blue
};

// The depth and colour table of a section's display header.
Colours coloursOf(const SectionInfo& info) {
    Colours c;
    c.bits = info.bitmap.header.bitsPerPixel;
    GlobalLockGuard<BYTE> header(info.bitmap.displayHeader);
    if (!header || c.bits >= 24) return c;
    // The table follows the header directly. All 2 to the power of bits entries are read, 16 at 4
    // bits, so the block must hold them all.
    const auto* quads = reinterpret_cast<const RgbQuad*>(header.get() + sizeof(BitmapInfoHeader));
    const std::size_t count = std::size_t{1} << c.bits;
    for (std::size_t k = 0; k < count; ++k) c.table.push_back({quads[k].red, quads[k].green, quads[k].blue});
    return c;
}

// Pixel x of a stored row, as red, green, blue.
std::array<BYTE, 3> pixelOf(const Colours& c, const BYTE* row, std::size_t x) {
    if (c.bits == 24) return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    const unsigned perByte = 8 / c.bits;
    // The leftmost pixel is in the highest bits. At 4 bits, x = 5 is the second of two in byte 2:
    // shift = 8 - 4 * 2 = 0, the low half.
    const unsigned shift = 8 - c.bits * (static_cast<unsigned>(x % perByte) + 1);
    const unsigned index = row[x / perByte] >> shift & ((1u << c.bits) - 1);
    return c.table[index];
}

// Copies the rows of one band into the picture. Bands hold lines in the order of a device-independent bitmap:
// the band's first line is the lowest, and lines are counted from the bottom of the picture.
void placeBand(const Colours& c, const ChunkEntry& e, const std::vector<BYTE>& band, RgbImage& image) {
    // Taken from the band's size instead of its width, so any padding at the end of a row is
    // included; the 1 avoids a division by zero.
    const std::size_t rowSize = e.bitmap.bandBytes / std::max<WORD>(e.bitmap.linesPerBand, 1);
    for (std::size_t k = 0; k < e.bitmap.lines; ++k) {
        const std::size_t fromBottom = std::size_t{e.bitmap.firstLine} + k;
        const std::size_t at = k * rowSize;
        if (fromBottom >= image.height || at + rowSize > band.size()) continue;
        const std::size_t y = image.height - 1 - fromBottom;
        for (std::size_t x = 0; x < e.bitmap.realWidth && e.bitmap.left + x < image.width; ++x) {
            const auto rgb = pixelOf(c, band.data() + at, x);
            std::copy(rgb.begin(), rgb.end(),
                      image.rgb.begin() + static_cast<long>(3 * (y * image.width + e.bitmap.left + x)));
        }
    }
}

std::size_t skipBlanksAndComments(const std::string& s, std::size_t at) {
    while (at < s.size()) {
        if (s[at] == '#') {
            while (at < s.size() && s[at] != '\n') ++at;
        } else if (std::isspace(static_cast<unsigned char>(s[at]))) {
            ++at;
        } else {
            break;
        }
    }
    return at;
}

// Leaves at on the character after the number. On failure value is untouched, but the blanks
// before it are already skipped.
bool number(const std::string& s, std::size_t& at, std::size_t& value) {
    at = skipBlanksAndComments(s, at);
    if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at]))) return false;
    value = 0;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) value = value * 10 + (s[at++] - '0');
    return true;
}

}  // namespace

// Returns nothing if the section cannot be locked or is not a bitmap. Otherwise the picture starts
// black and each band paints its part; the seed fixes the order of the bands, so a run can be
// repeated.
std::optional<RgbImage> renderSection(HGLOBAL block, WORD section, unsigned seed) {
    SectionInfo info{};
    if (!CHLOCKSECTIONINFO(block, section)) return std::nullopt;
    CHGETSECINFO(block, section, &info);
    if (info.type != SectionType::Bitmap) return std::nullopt;
    RgbImage image;
    image.width = info.bitmap.header.width;
    image.height = info.bitmap.header.height;
    image.rgb.assign(3 * image.width * image.height, 0);
    std::vector<WORD> bands;
    for (WORD k = 0; k < info.chunkCapacity && k <= info.lastChunk; ++k) bands.push_back(k);
    std::mt19937 shuffle(seed);
    // Bands are asked for out of order; the picture must not depend on it, since placeBand goes by
    // each entry's own position.
    std::shuffle(bands.begin(), bands.end(), shuffle);
    const Colours colours = coloursOf(info);
    for (const WORD k : bands) {
        // Copied out in a scope of its own, so this guard does not keep the table locked while
        // CHGETCHUNK runs.
        ChunkEntry entry{};
        {
            GlobalLockGuard<ChunkEntry> table(info.chunkTable);
            if (table) entry = table.get()[k];
        }
        const HGLOBAL handle = CHGETCHUNK(section, k, block);
        GlobalLockGuard<BYTE> data(handle);
        if (!data) continue;
        placeBand(colours, entry, std::vector<BYTE>(data.get(), data.get() + data.bytes()), image);
    }
    return image;
}

// Reads the file through once, then renders its sections from the same run. images holds bitmap
// sections only, so an index in it can differ from the section number.
RenderedFile renderBitmaps(const std::string& module, const std::string& path, WORD formatId) {
    RenderedFile file;
    ChunkerRun run(module, path, formatId);
    if (!run.opened()) {
        FilterRun probe(module, path, formatId);
        // The file did not open, so a second run is made just to learn the result; 1 is used when
        // the module itself does not load.
        file.openResult = probe.loaded() ? probe.openResult() : 1;
        return file;
    }
    run.readAll();
    file.thrown = run.thrown();
    CHFLUSHCHUNKS(0, 0xFFFF, run.block());
    file.complete = file.thrown < 0;
    const WORD sections = run.sections();
    for (WORD s = 0; s < sections; ++s) {
        if (!(run.section(s).flags & kSectionComplete)) file.complete = false;
        try {
            if (auto image = renderSection(run.block(), s, 4711 + s)) file.images.push_back(std::move(*image));
        } catch (const CatchThrow& t) {
            // Pictures made before the throw are kept; later sections are not tried.
            file.thrown = t.code();
            break;
        }
    }
    return file;
}

// Reads pictures that follow one another in s. The first one malformed or cut short ends the
// reading, and those before it are returned.
std::vector<RgbImage> readPnm(const std::string& s) {
    std::vector<RgbImage> images;
    std::size_t at = skipBlanksAndComments(s, 0);
    while (at + 2 <= s.size() && s[at] == 'P') {
        const char kind = s[at + 1];
        at += 2;
        RgbImage image;
        std::size_t maxValue = 1;
        if (!number(s, at, image.width) || !number(s, at, image.height)) break;
        const bool bits = kind == '1' || kind == '4';
        if (!bits && !number(s, at, maxValue)) break;
        // Zero would divide by zero in the scaling below; above 65535 a sample would need more
        // than two bytes.
        if (maxValue == 0 || maxValue > 65535) break;
        const std::size_t channels = kind == '3' || kind == '6' ? 3 : 1;
        image.rgb.resize(3 * image.width * image.height);
        const bool plain = kind <= '3';
        // If more than one were skipped, a pixel byte that happens to equal a blank would be lost.
        if (!plain) ++at;  // the single blank after the header
        const std::size_t wide = maxValue > 255 ? 2 : 1;
        const auto sample = [&](std::size_t& v) {
            if (plain) return number(s, at, v);
            if (at + wide > s.size()) return false;
            v = wide == 2 ? (static_cast<BYTE>(s[at]) << 8 | static_cast<BYTE>(s[at + 1])) : static_cast<BYTE>(s[at]);
            at += wide;
            return true;
        };
        bool ok = true;
        for (std::size_t y = 0; y < image.height && ok; ++y) {
            if (kind == '4') {
                const std::size_t rowBytes = (image.width + 7) / 8;
                if (at + rowBytes > s.size()) {
                    ok = false;
                    break;
                }
                for (std::size_t x = 0; x < image.width; ++x) {
                    // The highest bit is the leftmost pixel and 1 is black: x = 10 is bit 5 of
                    // byte 1.
                    const bool black = static_cast<BYTE>(s[at + x / 8]) >> (7 - x % 8) & 1;
                    std::fill_n(image.rgb.begin() + static_cast<long>(3 * (y * image.width + x)), 3, black ? 0 : 255);
                }
                at += rowBytes;
                continue;
            }
            for (std::size_t x = 0; x < image.width && ok; ++x) {
                std::array<std::size_t, 3> v{};
                for (std::size_t c = 0; c < channels && ok; ++c) ok = sample(v[c]);
                if (channels == 1) v[1] = v[2] = v[0];
                for (std::size_t c = 0; c < 3; ++c) {
                    // Adding half the maximum rounds to the nearest: 16 of 31 gives (4080 + 15) /
                    // 31 = 132. Kind 1 runs the other way from grey, with 1 as black.
                    const std::size_t scaled = kind == '1' ? (v[c] ? 0 : 255) : (v[c] * 255 + maxValue / 2) / maxValue;
                    image.rgb[3 * (y * image.width + x) + c] = static_cast<BYTE>(scaled);
                }
            }
        }
        if (!ok) break;
        images.push_back(std::move(image));
        at = skipBlanksAndComments(s, at);
    }
    return images;
}

// The line end after 255 is the single blank that readPnm steps over; rgb must hold 3 * width *
// height bytes.
std::string writePnm(const RgbImage& image) {
    std::string out = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size());
    return out;
}

// The command goes through a shell, so paths in it need shellQuoted. Error output and exit status
// are dropped: a failed start and a command that prints nothing both give an empty string.
std::string commandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 65536> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;)
        out.append(buffer.data(), n);
    return out;
}

// A quote cannot stand inside single quotes, so each one closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// An empty result means the pictures are equal.
std::string firstDifference(const RgbImage& ours, const RgbImage& theirs) {
    std::ostringstream s;
    if (ours.width != theirs.width || ours.height != theirs.height) {
        s << "size " << ours.width << "x" << ours.height << ", theirs " << theirs.width << "x" << theirs.height;
        return s.str();
    }
    std::size_t differing = 0, first = ours.rgb.size();
    for (std::size_t k = 0; k < ours.rgb.size(); k += 3) {
        if (ours.rgb[k] != theirs.rgb[k] || ours.rgb[k + 1] != theirs.rgb[k + 1] ||
            ours.rgb[k + 2] != theirs.rgb[k + 2]) {
            if (first == ours.rgb.size()) first = k;
            ++differing;
        }
    }
    if (!differing) return {};
    // Three bytes a pixel: offset 21 is pixel 7, at (3, 1) in a picture 4 wide.
    const std::size_t pixel = first / 3;
    s << differing << " pixels differ, first at (" << pixel % ours.width << ", " << pixel / ours.width << "): ours "
      << int{ours.rgb[first]} << "," << int{ours.rgb[first + 1]} << "," << int{ours.rgb[first + 2]} << " theirs "
      << int{theirs.rgb[first]} << "," << int{theirs.rgb[first + 1]} << "," << int{theirs.rgb[first + 2]};
    return s.str();
}

}  // namespace vistrel::test
