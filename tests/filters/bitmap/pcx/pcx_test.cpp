// The PCX, DCX and snapshot filter, through the chunker and against pcxtoppm.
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

constexpr WORD kDcx = 1539;

struct PcxLayout {
    unsigned width, height, bitsPerPlane, planes, bytesPerLine;
    unsigned version = 5;
};

// A PCX page: the 128-byte header, then each row's planes with every byte written as a run of one.
Bytes pcxPage(const PcxLayout& l, const std::vector<Bytes>& rows) {
    ByteBuilder b;
    b.u8(10).u8(l.version).u8(1).u8(l.bitsPerPlane);
    b.u16le(0).u16le(0).u16le(l.width - 1).u16le(l.height - 1).u16le(72).u16le(72);
    for (unsigned i = 0; i < 16; ++i) b.u8(i * 16).u8(255 - i * 16).u8(i * 8);  // the header palette
    b.u8(0).u8(l.planes).u16le(l.bytesPerLine).u16le(1).padTo(128);
    for (const Bytes& row : rows) {
        for (const std::uint8_t v : row) b.u8(0xC1).u8(v);
    }
    return b.bytes();
}

// A DCX file of the pages: its signature, the page offsets and a 0, then the pages.
Bytes dcxFile(const std::vector<Bytes>& pages) {
    ByteBuilder b;
    b.u32le(0x3ADE68B1);
    std::size_t at = 4 + 4 * (pages.size() + 1);
    for (const Bytes& page : pages) {
        b.u32le(static_cast<std::uint32_t>(at));
        at += page.size();
    }
    b.u32le(0);
    for (const Bytes& page : pages) b.raw(page);
    return b.bytes();
}

TEST(PcxFilter, SamplesAgreeWithPcxtoppm) {
    VISTREL_REQUIRE_SAMPLES();
    expectAgreement({"RF70PCX",
                     {"bitmap/pcx/"},
                     "pcxtoppm {}",
                     0,
                     {{"commons-imaging-1plane1bppCompressed.pcx",
                       "1-bit pictures are black and white; its header palette (white, red) is not used"},
                      {"commons-imaging-3plane1bppCompressed.pcx",
                       "three 1-bit planes take the eight fixed colours, not the header palette"},
                      {"commons-imaging-3plane8bppUncompressed.pcx",
                       "encoding 0 (stored rows) is read as run-length coded, as the encoding byte is ignored"}}});
}

TEST(PcxFilter, StoredRowsNoDataByteMistakesForARunAgreeWithImageMagick) {
    VISTREL_REQUIRE_SAMPLES();
    // Encoding 0, which pcxtoppm refuses; no data byte reaches 192, so reading runs changes nothing.
    expectAgreement(
        {"RF70PCX", {"bitmap/pcx/commons-imaging-1plane8bppUncompressed.pcx"}, "convert {} -depth 8 ppm:-"});
}

TEST(PcxFilter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF70PCX", {"bitmap/pcx/"});
    expectSoundSamples("RF70PCX", {"bitmap/dcx/"}, kDcx);
}

TEST(PcxFilter, DamagedSamplesAreRefused) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string samples = samplesDirectory();
    for (const char* name :
         {"bitmap/pcx/commons-imaging-1plane24bppCompressed.pcx", "hostile/pcx/pillow-ossfuzz-4836216264589312.pcx"})
        EXPECT_EQ(traceFile("RF70PCX", samples + "/" + name), "<refused -2>") << name;
    const RenderedFile dcx = renderBitmaps("RF70PCX", samples + "/bitmap/dcx/tika-testDCX.dcx", kDcx);
    EXPECT_TRUE(dcx.complete);
    EXPECT_FALSE(dcx.images.empty());
}

TEST(PcxFilter, EveryDcxPageIsASection) {
    const PcxLayout mono{16, 2, 1, 1, 2};
    const Bytes pages[] = {pcxPage(mono, {{0xF0, 0x0F}, {0xAA, 0x55}}), pcxPage(mono, {{0xFF, 0x00}, {0x00, 0xFF}}),
                           pcxPage(mono, {{0x81, 0x18}, {0x18, 0x81}})};
    const TempFile file(dcxFile({pages[0], pages[1], pages[2]}));
    EXPECT_EQ(traceFile("RF70PCX", file.path(), {}, kDcx),
              "<bitmap 16x2x1 flags=4 tile=16x1>\n<row f00f><row aa55><section end>\n"
              "<bitmap 16x2x1 flags=4 tile=16x1>\n<row ff00><row 00ff><section end>\n"
              "<bitmap 16x2x1 flags=4 tile=16x1>\n<row 8118><row 1881>");
    const RenderedFile rendered = renderBitmaps("RF70PCX", file.path(), kDcx);
    ASSERT_EQ(rendered.images.size(), 3u);
    EXPECT_TRUE(rendered.complete);
    EXPECT_EQ(rendered.images[2].rgb[0], 255);  // a set bit is white
    EXPECT_EQ(rendered.images[2].rgb[3], 0);
}

TEST(PcxFilter, PlanesAndDepthsBecomeSectionRows) {
    struct Case {
        PcxLayout layout;
        std::vector<Bytes> rows;
        std::string expected;
    };
    const Case cases[] = {
        // Four 1-bit planes give 4-bit pixels, the last plane the most significant bit.
        {{4, 1, 1, 4, 1}, {{0x80, 0x40, 0x20, 0x10}}, "<row 1248>"},
        // Two bits in one plane (CGA) are widened to four, the first pixel in the high half.
        {{4, 1, 2, 1, 1}, {{0x1B}}, "<row 0123>"},
        // Three 8-bit planes give red, green and blue bytes.
        {{2, 1, 8, 3, 2}, {{1, 2, 3, 4, 5, 6}}, "<row 010305020406>"},
    };
    for (const Case& c : cases) {
        const std::string text = trace("RF70PCX", pcxPage(c.layout, c.rows));
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_EQ(text.find("<bailout>"), std::string::npos) << text;
    }
}

TEST(PcxFilter, LayoutsNoRowCanHoldAreRefused) {
    const PcxLayout layouts[] = {
        {4, 1, 24, 1, 12},  // 24 bits in one plane
        {4, 1, 8, 4, 4},    // four 8-bit planes
        {16, 1, 1, 1, 0},   // no bytes per line
        {16, 1, 1, 1, 1},   // a line shorter than the width
    };
    for (const PcxLayout& l : layouts)
        EXPECT_EQ(trace("RF70PCX", pcxPage(l, {})), "<refused -2>") << l.bitsPerPlane << "x" << l.planes;
    EXPECT_EQ(trace("RF70PCX", std::string_view("not a picture")), "<refused -2>");
    // A later page of a DCX that cannot be shown ends the read.
    const Bytes good = pcxPage({8, 1, 1, 1, 1}, {{0x0F}});
    EXPECT_EQ(trace("RF70PCX", dcxFile({good, pcxPage({4, 1, 24, 1, 12}, {})}), {}, kDcx),
              "<bitmap 8x1x1 flags=4 tile=8x1>\n<row 0f><section end>\n<bailout>");
}

TEST(PcxFilter, TruncatedRowsAreFilledAndThePageEnds) {
    const Bytes page = pcxPage({16, 3, 1, 1, 2}, {{0x00, 0x00}});
    EXPECT_EQ(trace("RF70PCX", page), "<bitmap 16x3x1 flags=4 tile=16x1>\n<row 0000><row ffff><row ffff>");
}

TEST(PcxFilter, PalettesByKind) {
    ByteBuilder eight;
    eight.raw(pcxPage({2, 1, 8, 1, 2}, {{0, 1}})).u8(12);
    for (unsigned i = 0; i < 256; ++i) eight.u8(i).u8(0).u8(255 - i);
    const std::string withMarker = trace("RF70PCX", eight.bytes());
    EXPECT_NE(withMarker.find("<palette 0000ff 0100fe 0200fd"), std::string::npos) << withMarker.substr(0, 200);
    const std::string version3 = trace("RF70PCX", pcxPage({2, 1, 4, 1, 1, 3}, {{0x01}}));
    EXPECT_NE(version3.find("<palette 000000 800000 008000 808000 000080"), std::string::npos) << version3;
    const std::string header = trace("RF70PCX", pcxPage({2, 1, 4, 1, 1}, {{0x01}}));
    EXPECT_NE(header.find("<palette 00ff00 10ef08"), std::string::npos) << header;
}

TEST(PcxFilter, PictureCutShortIsPaddedAsBytesOf255) {
    if (!decoderAvailable("ppmtopcx x")) GTEST_SKIP() << "skipped: ppmtopcx is not installed";
    // Rows past the file's end are made once and sent again; bands that start there are made again the same.
    const TempFile ppm(writePnm(sixteenColourPicture()), "picture.ppm");
    const std::string file = commandOutput("cat " + shellQuoted(ppm.path()) + " | ppmtopcx");
    ASSERT_FALSE(file.empty());
    expectPaddedWithBytesOf255("RF70PCX", file);
}

}  // namespace
}  // namespace vistrel::test
