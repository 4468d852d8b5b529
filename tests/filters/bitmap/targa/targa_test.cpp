// The Targa filter, through the chunker and against tgatoppm.
#include <gtest/gtest.h>

#include "tests/filters/bitmap/sample_agreement.h"
#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A picture of 16 colours in stripes and steps, 500 x 400.
RgbImage sixteenColourPicture() {
    RgbImage image{500, 400, {}};
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            const unsigned c = static_cast<unsigned>(x / 7 + y / 5) % 16;
            image.rgb.insert(image.rgb.end(), {static_cast<BYTE>(c & 1 ? 255 : 0), static_cast<BYTE>(c & 2 ? 255 : 0),
                                               static_cast<BYTE>(c & 4 ? (c & 8 ? 255 : 128) : 0)});
        }
    }
    return image;
}

struct TargaLayout {
    unsigned type, width, height, depth;
    unsigned descriptor = 0x20;  // top left
};

ByteBuilder targaHeader(const TargaLayout& l) {
    ByteBuilder b;
    b.u8(0).u8(0).u8(l.type).u16le(0).u16le(0).u8(0).u16le(0).u16le(0);
    b.u16le(l.width).u16le(l.height).u8(l.depth).u8(l.descriptor);
    return b;
}

// Pixel x of row y of the coded fixture below: its blue, green and red.
std::array<BYTE, 3> codedPixel(std::size_t x, std::size_t y) {
    const std::size_t run = (y * 4000 + x) / 100;
    return {static_cast<BYTE>(run * 3), static_cast<BYTE>(run * 5), static_cast<BYTE>(run * 7)};
}

TEST(TargaFilter, SamplesAgreeWithTgatoppm) {
    VISTREL_REQUIRE_SAMPLES();
    expectAgreement({"RF67TGA",
                     {"bitmap/targa/"},
                     "tgatoppm {}",
                     0,
                     {{"pillow-200x32_la_bl_rle.tga",
                       "16-bit grey with alpha: the grey byte is kept; tgatoppm reads the pixels as 5-bit colour"},
                      {"pillow-rgba16.tga",
                       "5-bit components are scaled by 255 / 31 and truncated; tgatoppm "
                       "rounds one of them one higher"}}});
}

TEST(TargaFilter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF67TGA", {"bitmap/targa/"});
}

TEST(TargaFilter, PacketsRunAcrossRowsAndBands) {
    // Runs of 100 pixels: 40 to a row of 4000, coded as packets of at most 128 pixels that cross the rows, in
    // four rows that make two bands.
    ByteBuilder b = targaHeader({10, 4000, 4, 24});
    for (std::size_t run = 0; run < 160; ++run) {
        const auto pixel = codedPixel(run * 100, 0);
        b.u8(0x80 | 99).u8(pixel[0]).u8(pixel[1]).u8(pixel[2]);  // a run of 100
    }
    const TempFile file(b.bytes(), "coded.tga");
    const RenderedFile r = renderBitmaps("RF67TGA", file.path());
    ASSERT_EQ(r.images.size(), 1u);
    const RgbImage& image = r.images[0];
    for (const auto& [x, y] : {std::pair{0, 0}, {99, 0}, {100, 0}, {3999, 0}, {0, 1}, {250, 3}, {3999, 3}}) {
        const auto bgr = codedPixel(x, y);
        const BYTE* rgb = &image.rgb[3 * (y * image.width + x)];
        EXPECT_EQ((std::array<BYTE, 3>{rgb[2], rgb[1], rgb[0]}), bgr) << x << "," << y;
    }
    for (const std::string& fault : checkChunker("RF67TGA", file.path())) ADD_FAILURE() << fault;
}

TEST(TargaFilter, HeadersGiveDepthFlagsOrRefusal) {
    const std::pair<TargaLayout, std::string> cases[] = {
        {{2, 4096, 2, 24, 0}, "<bitmap 4096x2x24 flags=33 tile=4096x1>\n"},  // bottom left: flag 1
        {{2, 2, 1, 16}, "<bitmap 2x1x24 flags=32 tile=2x1>\n"},
        {{3, 2, 1, 16}, "<bitmap 2x1x8 flags=2 tile=2x1>\n"},  // grey and alpha: the grey byte
        {{2, 2, 1, 8}, "<refused -7>"},                        // true colour of 8 bits
        {{1, 2, 1, 16}, "<refused -7>"},                       // 16-bit colour indices
        {{4, 2, 1, 8}, "<refused -3>"},
    };
    for (const auto& [layout, expected] : cases) {
        ByteBuilder b = targaHeader(layout);
        b.fill(layout.width * layout.height * layout.depth / 8, 0x21);
        EXPECT_EQ(trace("RF67TGA", b.bytes()).substr(0, expected.size()), expected) << layout.type;
    }
    ByteBuilder grey = targaHeader({3, 2, 1, 16});
    grey.u8(0x10).u8(0xFF).u8(0x20).u8(0x80);
    EXPECT_EQ(trace("RF67TGA", grey.bytes()), "<bitmap 2x1x8 flags=2 tile=2x1>\n<row 1020>");
    ByteBuilder colour = targaHeader({2, 1, 1, 16});
    colour.u16le(31 << 10 | 16 << 5 | 1);  // red 31, green 16, blue 1
    EXPECT_EQ(trace("RF67TGA", colour.bytes()), "<bitmap 1x1x24 flags=32 tile=1x1>\n<row 0883ff>");
}

TEST(TargaFilter, ColourMapAfterIdAndPaddedByWhite) {
    ByteBuilder b;
    b.u8(3).u8(1).u8(1).u16le(2).u16le(2).u8(24).u16le(0).u16le(0).u16le(2).u16le(1).u8(8).u8(0x20);
    b.text("abc").u8(0x10).u8(0x20).u8(0x30).u8(0x40).u8(0x50).u8(0x60);  // the ID, two entries blue first
    b.u8(2).u8(3);
    EXPECT_EQ(trace("RF67TGA", b.bytes()).substr(0, 90),
              "<bitmap 2x1x8 flags=8 tile=2x1>\n<palette ffffff ffffff 302010 605040>\n<row 0203>");
}

TEST(TargaFilter, TruncatedPictureIsPaddedWithoutEndlessReads) {
    ByteBuilder b = targaHeader({3, 4, 3, 8});
    b.u8(1).u8(2);
    EXPECT_EQ(trace("RF67TGA", b.bytes()),
              "<bitmap 4x3x8 flags=2 tile=4x1>\n<row 0102ffff><row ffffffff><row ffffffff>");
}

TEST(TargaFilter, PictureCutShortIsPaddedAsBytesOf255) {
    if (!decoderAvailable("pamtotga x")) GTEST_SKIP() << "skipped: pamtotga is not installed";
    // Rows past the file's end are made once and sent again; bands that start there are made again the same.
    const TempFile ppm(writePnm(sixteenColourPicture()), "picture.ppm");
    const std::string file = commandOutput("cat " + shellQuoted(ppm.path()) + " | pamtotga");
    ASSERT_FALSE(file.empty());
    expectPaddedWithBytesOf255("RF67TGA", file);
}

}  // namespace
}  // namespace vistrel::test
