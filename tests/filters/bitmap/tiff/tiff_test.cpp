// The TIFF filter, through the chunker and against tifftopnm.
#include <gtest/gtest.h>

#include "tests/filters/bitmap/sample_agreement.h"
#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr WORD kTiff = 1501, kEps = 1504;

struct TiffEntry {
    unsigned tag, type;
    std::vector<std::uint32_t> values;
};

// A little-endian TIFF of one directory at offset 8, its values after it, and then the pixel bytes, whose
// offset the StripOffsets entry (273) gets when its value is given as 0. `successor` 0 ends the chain; 8 points
// the directory at itself.
Bytes tiffFile(std::vector<TiffEntry> entries, const Bytes& pixels, std::uint32_t successor = 0) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    const auto size = [](unsigned type) { return type == 3 ? 2u : type == 5 ? 8u : type == 1 ? 1u : 4u; };
    std::size_t extra = 8 + 2 + 12 * entries.size() + 4;
    std::vector<std::size_t> at;
    for (const TiffEntry& e : entries) {
        const std::size_t bytes = e.values.size() * size(e.type);
        at.push_back(bytes > 4 ? extra : 0);
        if (bytes > 4) extra += bytes;
    }
    ByteBuilder b;
    b.text("II").u16le(42).u32le(8).u16le(static_cast<unsigned>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TiffEntry& e = entries[k];
        b.u16le(e.tag).u16le(e.type).u32le(static_cast<std::uint32_t>(e.values.size()));
        std::vector<std::uint32_t> values = e.values;
        if (e.tag == 273 && values == std::vector<std::uint32_t>{0}) values[0] = static_cast<std::uint32_t>(extra);
        if (at[k]) {
            b.u32le(static_cast<std::uint32_t>(at[k]));
            continue;
        }
        ByteBuilder field;
        for (const std::uint32_t v : values) size(e.type) == 2 ? field.u16le(v) : field.u32le(v);
        b.raw(field.bytes()).fill(4 - field.size());
    }
    b.u32le(successor);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (!at[k]) continue;
        for (const std::uint32_t v : entries[k].values) {
            if (entries[k].type == 3) b.u16le(v);
            if (entries[k].type == 4) b.u32le(v);
            if (entries[k].type == 5) b.u32le(v).u32le(1);
        }
    }
    return b.raw(pixels).bytes();
}

// A grey page of width x height, 8 bits, one strip of stored bytes, and the entries given besides.
Bytes greyPage(unsigned width, unsigned height, std::vector<TiffEntry> more = {}, std::uint32_t successor = 0) {
    std::vector<TiffEntry> entries = {{256, 3, {width}}, {257, 3, {height}}, {258, 3, {8}},
                                      {262, 3, {1}},     {273, 4, {0}},      {279, 4, {width * height}}};
    for (TiffEntry& e : more) {
        std::erase_if(entries, [&e](const TiffEntry& old) { return old.tag == e.tag; });
        entries.push_back(e);
    }
    Bytes pixels;
    for (unsigned k = 0; k < width * height; ++k) pixels.push_back(static_cast<std::uint8_t>(k * 7));
    return tiffFile(entries, pixels, successor);
}

// The picture written by pamtotiff with the options; empty without netpbm.
std::string pamtotiff(const RgbImage& image, const std::string& options) {
    const TempFile pnm(writePnm(image), "picture.ppm");
    return commandOutput("pamtotiff " + options + " " + shellQuoted(pnm.path()));
}

TEST(TiffFilter, SamplesAgreeWithTifftopnm) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string tiles = "tiles are not read: the page is refused";
    const std::string cmyk = "CMYK pages are not read: the page is refused";
    const std::string jpeg = "JPEG pages of Compression 7 are not read: the page is refused";
    expectAgreement(
        {"RF70TIF6",
         {"bitmap/tiff/"},
         "tifftopnm {}",
         kTiff,
         {{"commons-imaging-Oregon_Scientific_DS6639_-_DSC_0307_-_small_-_CMYK.tiff", cmyk},
          {"serenity-ref-cmyk.tif", cmyk},
          {"commons-imaging-TransparencyTestStripAssociated.tif", "16-bit samples are not read: the page is refused"},
          {"commons-imaging-TransparencyTestTileAssociated.tif", tiles},
          {"libtiff-deflate-last-strip-extra-data.tiff", "Deflate (8) is not read: the page is refused"},
          {"pillow-tiff_strip_cmyk_jpeg.tif", jpeg},
          {"twelvemonkeys-grayscale-old-style-jpeg.tiff", jpeg}}});
}

TEST(TiffFilter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF70TIF6", {"bitmap/tiff/"}, kTiff);
    expectSoundSamples("RF70TIF6", {"bitmap/eps-tiff/"}, kEps);
}

TEST(TiffFilter, OldStyleJpegPageIsItsInterchangeStream) {
    VISTREL_REQUIRE_SAMPLES();
    if (!decoderAvailable("djpeg x")) GTEST_SKIP() << "skipped: djpeg is not installed";
    const std::string path = samplesDirectory() + "/bitmap/tiff/twelvemonkeys-grayscale-old-style-jpeg.tiff";
    const Bytes file = readFile(path);
    // The file's JPEGInterchangeFormat (252) names the byte after the stream's JFIF segment header: its start
    // of image stands six bytes before.
    const TempFile stream(Bytes(file.begin() + 246, file.end()), "stream.jpg");
    const std::vector<RgbImage> theirs =
        readPnm(commandOutput("djpeg -nosmooth -dct int -ppm " + shellQuoted(stream.path())));
    const RenderedFile ours = renderBitmaps("RF70TIF6", path, kTiff);
    ASSERT_EQ(theirs.size(), 1u);
    ASSERT_EQ(ours.images.size(), 1u);
    EXPECT_EQ(firstDifference(ours.images[0], theirs[0]), "");
}

TEST(TiffFilter, EpsPreviewIsReadAtItsOffset) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string eps = samplesDirectory() + "/bitmap/eps-tiff/pillow-1.eps";
    EXPECT_EQ(renderBitmaps("RF70TIF6", eps, kEps).images.size(), 1u);
    EXPECT_EQ(traceFile("RF70TIF6", eps, {}, kTiff), "<refused -2>");
}

TEST(TiffFilter, DirectoriesThatCannotBeShownOrLoop) {
    // A directory that names itself as its successor is shown once.
    const std::string once = trace("RF70TIF6", greyPage(2, 1, {}, 8));
    EXPECT_EQ(once, "<bitmap 2x1x8 flags=2 tile=2x1>\n<row 0007>");
    const std::pair<std::vector<TiffEntry>, std::string> cases[] = {
        {{{278, 3, {1}}}, "<refused -2>"},                                // two rows in strips of one, one strip listed
        {{{277, 3, {3}}, {262, 3, {2}}, {284, 3, {2}}}, "<refused -2>"},  // RGB stored plane by plane
        {{{284, 3, {2}}}, "<bitmap 2x2x8"},                               // one sample: the layouts are the same
        {{{532, 5, {0, 255, 128, 255, 128, 255}}}, "<bitmap 2x2x8"},      // a RATIONAL tag nothing reads
        {{{258, 3, {6}}}, "<refused -2>"},                                // 6-bit grey
        {{{259, 3, {7}}}, "<refused -2>"},
    };
    for (const auto& [entries, expected] : cases) {
        const std::string text = trace("RF70TIF6", greyPage(2, 2, entries));
        EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    }
}

TEST(TiffFilter, WideAndRepetitivePagesAreReadWhole) {
    if (!decoderAvailable("pamtotiff x")) GTEST_SKIP() << "skipped: pamtotiff is not installed";
    RgbImage wide{3000, 3, {}};
    for (std::size_t k = 0; k < 3 * 3000 * 3; ++k) wide.rgb.push_back(static_cast<BYTE>(k * 11));
    RgbImage flat{400, 256, std::vector<BYTE>(3 * 400 * 256, 200)};  // 300 KB of one value in one strip
    for (const auto& [image, options] :
         {std::pair{wide, "-truecolor"}, std::pair{flat, "-truecolor -lzw -rowsperstrip 256"},
          std::pair{wide, "-truecolor -lzw -predictor 2"}}) {
        const TempFile file(pamtotiff(image, options), "page.tif");
        const RenderedFile r = renderBitmaps("RF70TIF6", file.path());
        ASSERT_EQ(r.images.size(), 1u) << options;
        EXPECT_EQ(firstDifference(r.images[0], image), "") << options;
    }
}

TEST(TiffFilter, StripsTallerThanABandAreCutIntoBandsInTheirOrder) {
    if (!decoderAvailable("pamtotiff x")) GTEST_SKIP() << "skipped: pamtotiff is not installed";
    // Strips of 120 rows of 1200 bytes are one tile, cut into bands of 40 rows; the last strip is shorter.
    RgbImage picture{400, 300, {}};
    for (std::size_t y = 0; y < picture.height; ++y)
        for (std::size_t x = 0; x < 3 * picture.width; ++x)
            picture.rgb.push_back(static_cast<BYTE>(y + x % 3 * 70 + x / 3 % 7));
    for (const char* options : {"-truecolor -lzw -rowsperstrip 120", "-truecolor -packbits -rowsperstrip 120"}) {
        const TempFile file(pamtotiff(picture, options), "strips.tif");
        const RenderedFile r = renderBitmaps("RF70TIF6", file.path());
        ASSERT_EQ(r.images.size(), 1u) << options;
        EXPECT_EQ(firstDifference(r.images[0], picture), "") << options;
        for (const std::string& fault : checkChunker("RF70TIF6", file.path())) ADD_FAILURE() << fault;
    }
}

TEST(TiffFilter, OneDimensionalFaxWiderThanTheKeptRowIsReadWholeAndMadeAgain) {
    if (!decoderAvailable("pamtotiff x")) GTEST_SKIP() << "skipped: pamtotiff is not installed";
    // 13000 pixels a row: wider than the row above that two-dimensional coding keeps, which a one-dimensional
    // coding has no need of. One strip, so that chunks made again start inside it.
    constexpr std::size_t kWidth = 13000, kHeight = 120;
    std::string pbm = "P4\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
    RgbImage picture{kWidth, kHeight, {}};
    for (std::size_t y = 0; y < kHeight; ++y) {
        std::string row((kWidth + 7) / 8, '\0');
        for (std::size_t x = 0; x < kWidth; ++x) {
            const bool black = (x / 50 + y / 10) % 3 == 0 || x == kWidth - 1 - y;
            if (black) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            for (int k = 0; k < 3; ++k) picture.rgb.push_back(black ? 0 : 255);
        }
        pbm += row;
    }
    const TempFile bits(pbm, "page.pbm");
    for (const char* options : {"-g3 -rowsperstrip 120", "-g3 -2d -rowsperstrip 120"}) {
        const TempFile file(commandOutput(std::string("pamtotiff ") + options + " " + shellQuoted(bits.path())),
                            "fax.tif");
        const RenderedFile r = renderBitmaps("RF70TIF6", file.path());
        if (std::string(options).find("-2d") != std::string::npos) {
            EXPECT_TRUE(r.images.empty()) << "a two-dimensional page this wide is refused";
            continue;
        }
        ASSERT_EQ(r.images.size(), 1u) << options;
        EXPECT_EQ(firstDifference(r.images[0], picture), "") << options;
        for (const std::string& fault : checkChunker("RF70TIF6", file.path())) ADD_FAILURE() << fault;
    }
}

}  // namespace
}  // namespace vistrel::test
