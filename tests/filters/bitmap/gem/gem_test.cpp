// The GEM image filter, through the chunker and against gemtopnm.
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

constexpr WORD kGem = 1513;

ByteBuilder gemHeader(unsigned planes, unsigned width, unsigned height, unsigned words = 8) {
    ByteBuilder b;
    b.u16be(1).u16be(words).u16be(planes).u16be(1).u16be(85).u16be(85).u16be(width).u16be(height);
    for (unsigned k = 8; k < words; ++k) b.u16be(0);
    return b;
}

// An extended header of one 8-pixel row: "XIMG", the colour model and a red, green and blue for each colour.
ByteBuilder ximgHeader(unsigned planes, std::initializer_list<std::array<unsigned, 3>> colours, unsigned model = 0) {
    ByteBuilder b;
    b.u16be(1).u16be(static_cast<unsigned>(11 + 3 * colours.size())).u16be(planes).u16be(1).u16be(85).u16be(85);
    b.u16be(8).u16be(1).text("XIMG").u16be(model);
    for (const auto& c : colours) b.u16be(c[0]).u16be(c[1]).u16be(c[2]);
    return b;
}

TEST(GemFilter, SamplesAreIdentifiedAndAgreeWithGemtopnm) {
    VISTREL_REQUIRE_SAMPLES();
    for (const std::string& path : samplesUnder({"bitmap/gem-img/"})) {
        EXPECT_EQ(identifiedId(path), std::optional<WORD>(kGem)) << path;
    }
    // gemtopnm shows colour images in fixed colours, where the extended headers give their own.
    expectAgreement({"RF67IMG",
                     {"bitmap/gem-img/"},
                     "gemtopnm {}",
                     0,
                     {},
                     {"hypview-orig-st-guide.img", "hypview-st-guide.img", "hypview-tests-st-guide.img",
                      "hypview-title.img", "opengem-HOUSE.IMG", "opengem-SHIP.IMG", "tos-hyp-alert_bomb.img",
                      "tos-hyp-atos.img", "tos-hyp-drvuproc.img", "tos-hyp-pipeline.img"}});
}

TEST(GemFilter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF67IMG", {"bitmap/gem-img/"}, kGem);
}

TEST(GemFilter, ItemsBecomeInvertedRows) {
    const std::pair<Bytes, std::string> cases[] = {
        // A solid run of set bits, one of clear bits, a bit string and a pattern run; width not a multiple of 8.
        {gemHeader(1, 33, 1).u8(0x81).u8(0x01).u8(0x80).u8(2).u8(0x0F).u8(0xF0).u8(0).u8(1).u8(0xAA).bytes(),
         "<bitmap 33x1x1 flags=4 tile=33x1>\n<row 00fff00f55>"},
        // Two planes: the missing two count as file bits of 0, inverted to 1.
        {gemHeader(2, 8, 1).u8(0x80).u8(1).u8(0xF0).u8(0x80).u8(1).u8(0x3C).bytes(),
         "<bitmap 8x1x4 flags=8 tile=8x1>\n<palette 000000 008080 800080 000080 808000 008000 800000 000000 c0c0c0 "
         "00ffff ff00ff 0000ff ffff00 00ff00 ff0000 ffffff>\n<row eecc"},
        // A header longer than nine words is passed over.
        {gemHeader(1, 8, 1, 11).u8(0x80).u8(1).u8(0x0F).bytes(), "<bitmap 8x1x1 flags=4 tile=8x1>\n<row f0>"},
        // An "XIMG" header's colours, in thousandths by pixel value, for one plane and for two.
        {ximgHeader(1, {{1000, 1000, 0}, {0, 0, 500}}).u8(0x80).u8(1).u8(0x0F).bytes(),
         "<bitmap 8x1x1 flags=8 tile=8x1>\n<palette 000080 ffff00>\n<row f0>"},
        {ximgHeader(2, {{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}, {500, 500, 500}})
             .u8(0x80)
             .u8(1)
             .u8(0xF0)
             .u8(0x80)
             .u8(1)
             .u8(0x3C)
             .bytes(),
         "<bitmap 8x1x4 flags=8 tile=8x1>\n<palette 808080 0000ff 00ff00 ff0000 808080 0000ff 00ff00 ff0000 808080 "
         "0000ff 00ff00 ff0000 808080 0000ff 00ff00 ff0000>\n<row eecc"},
        // A table too short for the planes, or of another colour model, leaves the fixed colours.
        {ximgHeader(2, {{1000, 0, 0}, {0, 1000, 0}}).u8(0x80).u8(1).u8(0xF0).u8(0x80).u8(1).u8(0x3C).bytes(),
         "<bitmap 8x1x4 flags=8 tile=8x1>\n<palette 000000 008080"},
        {ximgHeader(1, {{1000, 1000, 0}, {0, 0, 500}}, 1).u8(0x80).u8(1).u8(0x0F).bytes(),
         "<bitmap 8x1x1 flags=4 tile=8x1>\n<row f0>"},
        {gemHeader(5, 8, 1).bytes(), "<refused -7>"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(trace("RF67IMG", file).substr(0, expected.size()), expected);
}

TEST(GemFilter, ReplicatedRowCrossesBands) {
    // 8000 pixels a row make bands of 38 rows; a row replicated 60 times runs from the first band into the
    // second, and the rows after it follow.
    ByteBuilder b = gemHeader(1, 8000, 70);
    const auto row = [&b](BYTE fileByte) {
        for (int k = 0; k < 8; ++k) b.u8(0).u8(125).u8(fileByte);  // a pattern run of 125 bytes, 8 times
    };
    row(0xFF);
    b.u8(0).u8(0).u8(0xFF).u8(60);
    row(0x0F);
    for (int k = 0; k < 9; ++k) row(static_cast<BYTE>(k));
    const TempFile file(b.bytes(), "replicated.img");
    const RenderedFile r = renderBitmaps("RF67IMG", file.path());
    ASSERT_EQ(r.images.size(), 1u);
    const RgbImage& image = r.images[0];
    const auto pixel = [&](std::size_t x, std::size_t y) { return image.rgb[3 * (y * image.width + x)]; };
    EXPECT_EQ(pixel(0, 0), 0);  // set bits are black
    for (const std::size_t y : {1, 37, 38, 60}) {
        EXPECT_EQ(pixel(0, y), 255) << y;
        EXPECT_EQ(pixel(4, y), 0) << y;
    }
    EXPECT_EQ(pixel(7, 61), 255);  // the row of byte 0, after the copies
    EXPECT_EQ(pixel(7, 62), 0);    // byte 1
    for (const std::string& fault : checkChunker("RF67IMG", file.path())) ADD_FAILURE() << fault;
}

TEST(GemFilter, PictureCutShortIsPaddedAsBytesOf255) {
    if (!decoderAvailable("pbmtogem x")) GTEST_SKIP() << "skipped: pbmtogem is not installed";
    // Rows past the file's end are made once and sent again; bands that start there are made again the same.
    const TempFile ppm(writePnm(sixteenColourPicture()), "picture.ppm");
    const std::string file =
        commandOutput("cat " + shellQuoted(ppm.path()) + " | ppmtopgm | pamthreshold -simple | pamtopnm | pbmtogem");
    ASSERT_FALSE(file.empty());
    expectPaddedWithBytesOf255("RF67IMG", file);
}

}  // namespace
}  // namespace vistrel::test
