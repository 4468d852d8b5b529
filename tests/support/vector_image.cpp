// The vector engine driven for one picture, as another document's view would ask for it, and the pictures'
// comparison and files.
#include "tests/support/vector_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "contracts/chunk_access.h"
#include "contracts/vector_records.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "tests/support/chunker_run.h"

namespace vistrel::test {
namespace {

// Upper limit for a picture's height in rows. A drawing 50 times as tall as it is wide, asked for
// at width 400, would need 20000 rows and is cut to 8000, so its proportions are no longer kept.
constexpr int kTallest = 8000;

// The drawing's height for each unit of its width, from its header's box and units.
double aspectOf(const SectionInfo& info) {
    VectorHeader h;
    std::memcpy(&h, info.vector.header, sizeof h);
    const double w = std::abs(h.right - h.left), ht = std::abs(h.bottom - h.top);
    // A box without width or height has no proportions. Taking it as square also keeps the
    // division below from dividing by zero.
    if (w == 0 || ht == 0) return 1;
    // The units count only when both are positive. A box of 2000 by 1000 with unitsX 200 and
    // unitsY 100 gives 0.5 * 2 = 1, a square picture.
    const double units = h.unitsX > 0 && h.unitsY > 0 ? double(h.unitsX) / h.unitsY : 1;
    return ht / w * units;
}

// The height in pixels at the width given, within what a test can draw.
int heightFor(double aspect, int width) {
    // The lower limit keeps a very flat drawing at one row: width 10 at aspect 0.01 rounds to 0
    // and becomes 1.
    return static_cast<int>(std::clamp(std::lround(width * aspect), 1L, long{kTallest}));
}

// The bitmap's pixels at the top left, width by height, in one read of its rows: a pixel the bitmap does not
// have reads as white, as GetPixel gives it.
RgbImage readBitmap(HBITMAP bitmap, int width, int height) {
    RgbImage image{static_cast<std::size_t>(width), static_cast<std::size_t>(height), {}};
    // White goes in first, so whatever the copy below does not reach stays white. When either
    // GetDIBits call fails, the caller gets an all-white picture of the size asked for, not an
    // error.
    image.rgb.assign(image.width * image.height * 3, 0xFF);
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    BITMAPINFO info;
    info.bmiHeader = BITMAPINFOHEADER{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biBitCount = 24;
    // Without a buffer the call only fills in the bitmap's dimensions, which size the row buffer
    // for the second call.
    if (GetDIBits(screen, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS) > 0) {
        // The rows come bottom first, blue green red, each padded to 4 bytes.
        const auto across = static_cast<std::size_t>(info.bmiHeader.biWidth);
        const auto down = static_cast<std::size_t>(info.bmiHeader.biHeight);
        // Five pixels take 15 bytes and are padded to 16. Stepping by 15 would shear the picture a
        // little more with every row.
        const std::size_t stride = (across * 3 + 3) / 4 * 4;
        std::vector<BYTE> rows(stride * down);
        const auto read = GetDIBits(screen, bitmap, 0, static_cast<UINT>(down), rows.data(), &info, DIB_RGB_COLORS);
        // Rows are copied only when every scan line arrived; after a partial read the picture
        // stays white.
        if (static_cast<std::size_t>(read) == down) {
            for (std::size_t y = 0; y < std::min(image.height, down); ++y) {
                const BYTE* row = &rows[(down - 1 - y) * stride];
                BYTE* to = &image.rgb[y * image.width * 3];
                for (std::size_t x = 0; x < std::min(image.width, across); ++x) {
                    to[3 * x] = row[3 * x + 2];
                    to[3 * x + 1] = row[3 * x + 1];
                    to[3 * x + 2] = row[3 * x];
                }
            }
        }
    }
    DeleteDC(screen);
    return image;
}

bool isInk(const RgbImage& p, std::size_t x, std::size_t y, const InkRule& rule) {
    return rule.isInk(&p.rgb[(y * p.width + x) * 3]);
}

// Right and bottom lie one past the last pixel, so the width is right - left. A single inked pixel
// at (3, 5) gives 3, 5, 4, 6.
struct Box {
    std::size_t left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

Box inkBox(const RgbImage& p, const InkRule& rule) {
    // The box starts inside out, with the left edge at the full width and the right edge at 0. The
    // first inked pixel sets all four edges, and without any ink the box stays empty().
    Box box{p.width, p.height, 0, 0};
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            if (!isInk(p, x, y, rule)) continue;
            box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                      std::max(box.bottom, y + 1)};
        }
    }
    return box;
}

// The reflected CRC-32 that PNG uses, with a table built on the first call. Starting at an offset
// lets the caller check the tail of a string it is still building.
std::uint32_t crc32(const std::string& bytes, std::size_t from) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<BYTE>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void bigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void pngChunk(std::string& out, const char* type, const std::string& data) {
    bigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a PNG chunk's checksum covers its type and data
    // but not its length.
    const std::size_t start = out.size();
    out += type;
    out += data;
    bigEndian(out, crc32(out, start));
}

}  // namespace

EngineProc vectorEngine() {
    // The load is tried once and its result kept, even a failed one. The null engine that a
    // failure gives makes the draw functions return nullopt.
    static const HINSTANCE module = LoadLibrary("QE70MET.DLL");
    return module ? reinterpret_cast<EngineProc>(GetProcAddress(module, kEngineProcOrdinal)) : nullptr;
}

namespace {

// The part of a drawing to draw, as shares of its width and height from the top left.
struct Part {
    double left = 0, top = 0, right = 1, bottom = 1;
};

// Reads ahead until the first section is complete; its information.
std::optional<SectionInfo> completeSection(HGLOBAL block, WORD section = 0) {
    // The limit on steps ends the loop even if the section never reports itself complete.
    for (std::size_t steps = 0; steps < 200000; ++steps) {
        SectionInfo info{};
        CHGETSECINFO(block, section, &info);
        if (info.flags & kSectionComplete) break;
        WORD reached = 0, first = 0;
        if (!CHREADAHEAD(block, &reached, &first)) break;
    }
    // Asked afresh, since the loop can also end because reading ahead stopped or the steps ran
    // out. Only the section's type is tested here, so a vector section that never became complete
    // is still returned.
    SectionInfo info{};
    if (!CHGETSECINFO(block, section, &info) || info.type != SectionType::Vector) return std::nullopt;
    return info;
}

// One picture through 1343: the part of the drawing, width pixels wide, at the drawing's proportions. The crops
// are given in a unit of the whole picture's size so that any part can be asked for.
std::optional<RgbImage> drawPart(EngineProc engine, HGLOBAL block, WORD formatId, const SectionInfo& info,
                                 const Part& part, int width, WORD section = 0) {
    constexpr LONG kWhole = 10000;  // fine enough, and small enough for the engine to multiply by a width
    const double shareW = part.right - part.left, shareH = part.bottom - part.top;
    // An empty or reversed part is refused before the shares are used as a divisor.
    if (shareW <= 0 || shareH <= 0) return std::nullopt;
    // For a square drawing, a part half as wide and a quarter as high at width 400 gives 0.25 /
    // 0.5 * 400 = 200 rows.
    const int height = heightFor(aspectOf(info) * shareH / shareW, width);

    // The engine's answer to the query is the size of the instance data. The buffer starts zeroed,
    // begins with the header filled in below, and lives only for this one picture.
    std::vector<BYTE> instance(static_cast<std::size_t>(engine(HWND{}, kEngineQuery, 3, 0, nullptr)));
    auto* h = reinterpret_cast<EngineInstanceHeader*>(instance.data());
    h->filterBlock = block;
    h->formatId = formatId;
    h->currentSection = section;
    GraphicDrawRecord draw{};
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    draw.dc = screen;
    draw.dest = RECT{0, 0, width, height};
    // A whole drawing leaves the object's size and crops at zero. Otherwise crops are measured
    // inward from each edge: a part from 0.25 to 0.75 across gives cropLeft 2500 and cropRight
    // 2500.
    if (shareW < 1 || shareH < 1) {
        draw.object.width = draw.object.height = kWhole;
        draw.object.cropLeft = static_cast<LONG>(part.left * kWhole);
        draw.object.cropRight = static_cast<LONG>((1 - part.right) * kWhole);
        draw.object.cropTop = static_cast<LONG>(part.top * kWhole);
        draw.object.cropBottom = static_cast<LONG>((1 - part.bottom) * kWhole);
    }
    const LRESULT drawn = engine(HWND{}, kEngineDrawGraphic, 0, reinterpret_cast<LPARAM>(&draw), instance.data());
    DeleteDC(screen);
    if (!drawn || !draw.bitmap) return std::nullopt;
    RgbImage image = readBitmap(draw.bitmap, draw.width, draw.height);
    // The bitmap and the palette are released here, so the pixels have to be copied out first.
    DeleteObject(draw.bitmap);
    if (draw.palette) DeleteObject(draw.palette);
    return image;
}

}  // namespace

std::optional<RgbImage> drawFirstSection(EngineProc engine, HGLOBAL block, WORD formatId, int width) {
    if (!engine || !block || width <= 0) return std::nullopt;
    const std::optional<SectionInfo> info = completeSection(block);
    if (!info) return std::nullopt;
    return drawPart(engine, block, formatId, *info, Part{}, width);
}

std::optional<RgbImage> drawSection(EngineProc engine, HGLOBAL block, WORD formatId, WORD section, int width) {
    if (!engine || !block || width <= 0) return std::nullopt;
    const std::optional<SectionInfo> info = completeSection(block, section);
    if (!info) return std::nullopt;
    return drawPart(engine, block, formatId, *info, Part{}, width, section);
}

std::optional<RgbImage> drawInkedPart(EngineProc engine, HGLOBAL block, WORD formatId, int width) {
    if (!engine || !block || width <= 0) return std::nullopt;
    const std::optional<SectionInfo> info = completeSection(block);
    if (!info) return std::nullopt;
    Part part;
    std::optional<RgbImage> image = drawPart(engine, block, formatId, *info, part, width);
    // Each pass draws the inked box of the one before, a pixel around it, at the full width.
    for (int pass = 0; pass < 3 && image; ++pass) {
        const Box box = inkBox(*image, kTwentiethOfDarkPixels);
        // A picture without ink has nothing to close in on and is returned as it stands.
        if (box.empty()) break;
        const double w = double(image->width), h = double(image->height);
        const double sw = part.right - part.left, sh = part.bottom - part.top;
        // The box is in pixels of the current picture, which shows only the current part, so it is
        // scaled by that part's share. With the whole drawing at width 400, ink from 101 to 299
        // becomes 100/400 to 300/400, or 0.25 to 0.75. The limits 0 and 1 keep the added pixel
        // inside the part.
        Part inner{part.left + std::max(0.0, (double(box.left) - 1) / w) * sw,
                   part.top + std::max(0.0, (double(box.top) - 1) / h) * sh,
                   part.left + std::min(1.0, (double(box.right) + 1) / w) * sw,
                   part.top + std::min(1.0, (double(box.bottom) + 1) / h) * sh};
        // Another pass is worth it only if it trims more than a twentieth from the width or the
        // height.
        if (inner.right - inner.left >= sw * 0.95 && inner.bottom - inner.top >= sh * 0.95) break;
        std::optional<RgbImage> closer = drawPart(engine, block, formatId, *info, inner, width);
        // If the closer drawing fails, the last good picture is returned.
        if (!closer) break;
        // Part and picture must change together, since the next pass reads its box in terms of
        // this part.
        part = inner;
        image = std::move(closer);
    }
    return image;
}

std::optional<RgbImage> drawVectorFile(const std::string& module, const std::string& path, WORD formatId, int width) {
    // The block comes from this run, so the run stays in scope until the drawing is done.
    ChunkerRun run(module, path, formatId);
    if (!run.ready()) return std::nullopt;
    return drawFirstSection(vectorEngine(), run.block(), formatId, width);
}

std::optional<RgbImage> drawVectorFileInk(const std::string& module, const std::string& path, WORD formatId,
                                          int width) {
    ChunkerRun run(module, path, formatId);
    if (!run.ready()) return std::nullopt;
    return drawInkedPart(vectorEngine(), run.block(), formatId, width);
}

bool darkestChannelIsInk(const BYTE* rgb) {
    // One dark channel is enough, so saturated colours count as ink: pure yellow has blue 0 and
    // counts, while a light grey of 200 does not.
    return std::min({rgb[0], rgb[1], rgb[2]}) < 160;
}

namespace {

constexpr std::size_t kGrid = 32;

bool cellInked(std::size_t ink, std::size_t all, const InkRule& rule) {
    // With twentieths at 1, a cell of 40 pixels needs 2 inked ones, as 2 * 20 >= 40 * 1. At 0 a
    // single inked pixel is enough. A cell that got no pixels is not inked.
    return all > 0 && (rule.twentieths == 0 ? ink > 0 : ink * 20 >= all * rule.twentieths);
}

// Whether each cell of the grid over the picture's inked box is inked.
std::vector<bool> inkGrid(const RgbImage& p, const Box& box, const InkRule& rule) {
    const std::size_t w = box.right - box.left, h = box.bottom - box.top;
    std::vector<bool> inked(kGrid * kGrid);
    if (rule.eachPixelOnce) {
        std::vector<std::size_t> ink(kGrid * kGrid), all(kGrid * kGrid);
        for (std::size_t y = box.top; y < box.bottom; ++y) {
            for (std::size_t x = box.left; x < box.right; ++x) {
                // Each pixel falls in exactly one cell. In a box 16 pixels wide, x = 1 lands in
                // column 2, so the odd columns get no pixels and stay uninked.
                const std::size_t cell = (y - box.top) * kGrid / h * kGrid + (x - box.left) * kGrid / w;
                ++all[cell];
                ink[cell] += isInk(p, x, y, rule);
            }
        }
        for (std::size_t k = 0; k < inked.size(); ++k) inked[k] = cellInked(ink[k], all[k], rule);
        return inked;
    }
    for (std::size_t gy = 0; gy < kGrid; ++gy) {
        for (std::size_t gx = 0; gx < kGrid; ++gx) {
            // Here each cell covers at least one pixel, so in a small box neighbours share: at
            // width 16, columns 0 and 1 both read pixel 0.
            const std::size_t x0 = box.left + gx * w / kGrid, x1 = std::max(x0 + 1, box.left + (gx + 1) * w / kGrid);
            const std::size_t y0 = box.top + gy * h / kGrid, y1 = std::max(y0 + 1, box.top + (gy + 1) * h / kGrid);
            std::size_t ink = 0, all = 0;
            for (std::size_t y = y0; y < y1 && y < box.bottom; ++y)
                for (std::size_t x = x0; x < x1 && x < box.right; ++x) ink += isInk(p, x, y, rule), ++all;
            inked[gy * kGrid + gx] = cellInked(ink, all, rule);
        }
    }
    return inked;
}

}  // namespace

// Each picture is measured over its own inked box, so a shift or a different scale, even one that
// differs across and down, hardly lowers the result.
double inkAgreement(const RgbImage& a, const RgbImage& b, InkRule rule) {
    const Box boxA = inkBox(a, rule), boxB = inkBox(b, rule);
    // Two blank pictures agree fully; a blank one and an inked one do not agree at all.
    if (boxA.empty() || boxB.empty()) return boxA.empty() == boxB.empty() ? 1.0 : 0.0;
    const std::vector<bool> gridA = inkGrid(a, boxA, rule), gridB = inkGrid(b, boxB, rule);
    std::size_t same = 0;
    // Cells uninked in both pictures count as agreement too, so sparse drawings can score high
    // without sharing much ink.
    for (std::size_t k = 0; k < gridA.size(); ++k) same += gridA[k] == gridB[k];
    return static_cast<double>(same) / (kGrid * kGrid);
}

std::string encodePng(const RgbImage& image) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string head;
    bigEndian(head, static_cast<std::uint32_t>(image.width));
    bigEndian(head, static_cast<std::uint32_t>(image.height));
    // The explicit length is needed because the zero bytes would otherwise end the string early.
    head += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
    pngChunk(out, "IHDR", head);

    // The rows, each after its filter byte 0, as a zlib stream of stored blocks.
    std::string raw;
    const std::size_t row = image.width * 3;
    for (std::size_t y = 0; y < image.height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(image.rgb.data()) + y * row, row);
    }
    std::string z("\x78\x01", 2);
    for (std::size_t at = 0;;) {
        // A stored block holds its length in 16 bits, so 70000 bytes become blocks of 65535 and
        // 4465. Only the last is marked final, and an empty picture still gets one empty final
        // block.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        // The length is followed by its complement, which a decoder checks; both go low byte
        // first.
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
        if (last) break;
    }
    // Adler-32 over the uncompressed rows, filter bytes included, which zlib expects after the
    // last block.
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<BYTE>(c)) % 65521;
        b = (b + a) % 65521;
    }
    // Unlike the block lengths, this checksum goes high byte first.
    bigEndian(z, (b << 16) | a);
    pngChunk(out, "IDAT", z);
    pngChunk(out, "IEND", "");
    return out;
}

std::optional<RgbImage> readImageFile(const std::string& path) {
    // Flattening onto white turns transparent areas into background rather than ink. Error
    // messages are dropped, so a failed conversion shows only as output without a picture, which
    // gives nullopt.
    const std::string ppm =
        commandOutput("convert " + shellQuoted(path) + " -background white -flatten -depth 8 ppm:- 2>/dev/null");
    std::vector<RgbImage> images = readPnm(ppm);
    if (images.empty()) return std::nullopt;
    return images.front();
}

}  // namespace vistrel::test
