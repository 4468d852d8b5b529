// The MacPaint filter, through the chunker and against macptopbm.
#include <gtest/gtest.h>

#include "tests/filters/bitmap/sample_agreement.h"
#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

TEST(MacPaintFilter, SamplesAgreeWithMacptopbm) {
    VISTREL_REQUIRE_SAMPLES();
    expectAgreement({"RF70PNTG", {"bitmap/macpaint/"}, "macptopbm {}"});
}

TEST(MacPaintFilter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF70PNTG", {"bitmap/macpaint/"});
}

TEST(MacPaintFilter, MacBinaryCopyEqualsTheBareFile) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string bare = samplesDirectory() + "/bitmap/macpaint/twelvemonkeys-MARBLES.MAC";
    ByteBuilder wrapped;
    wrapped.u8(0).u8(11).text("MARBLES.MAC").padTo(65).text("PNTGMPNT").padTo(128).raw(readFile(bare));
    const TempFile file(wrapped.bytes(), "marbles.bin");
    const RenderedFile a = renderBitmaps("RF70PNTG", bare), b = renderBitmaps("RF70PNTG", file.path());
    ASSERT_EQ(a.images.size(), 1u);
    ASSERT_EQ(b.images.size(), 1u);
    EXPECT_EQ(firstDifference(b.images[0], a.images[0]), "");
}

TEST(MacPaintFilter, RunsAreCutAndTheEndIsBlack) {
    ByteBuilder b;
    b.padTo(512).u8(128).u8(0x0F);  // 129 copies, cut at the row's 72 bytes
    b.u8(1).u8(0xAA).u8(0x55);      // then two bytes copied, and the file ends
    const TempFile file(b.bytes(), "short.mac");
    const RenderedFile r = renderBitmaps("RF70PNTG", file.path());
    ASSERT_EQ(r.images.size(), 1u);
    const RgbImage& page = r.images[0];
    ASSERT_EQ(page.height, 720u);
    const auto pixel = [&](std::size_t x, std::size_t y) { return page.rgb[3 * (y * page.width + x)]; };
    EXPECT_EQ(pixel(0, 0), 255);  // 0x0F: four white pixels, four black
    EXPECT_EQ(pixel(4, 0), 0);
    EXPECT_EQ(pixel(575, 0), 0);
    EXPECT_EQ(pixel(0, 1), 0);  // 0xAA
    EXPECT_EQ(pixel(1, 1), 255);
    EXPECT_EQ(pixel(16, 1), 0);  // the rest of the row and of the page is black
    EXPECT_EQ(pixel(300, 719), 0);
}

}  // namespace
}  // namespace vistrel::test
