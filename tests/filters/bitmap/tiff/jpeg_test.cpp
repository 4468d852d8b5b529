// JFIF pictures through the TIFF module, against djpeg with the same library and the same settings.
#include <gtest/gtest.h>

#include "tests/filters/bitmap/sample_agreement.h"
#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Each render and trace call in these tests passes this format number, so the module is told the
// format and is not asked to find it out from the bytes.
constexpr WORD kJfif = 1535;
// The pictures are compared sample for sample, so both settings matter: -nosmooth turns off
// djpeg's smoothed chroma upsampling and -dct int picks its integer transform. With other settings
// djpeg would give slightly different samples and the comparisons would fail.
constexpr char kDjpeg[] = "djpeg -nosmooth -dct int -ppm {}";

std::string sample(const std::string& name) {
    return samplesDirectory() + "/bitmap/jpeg/" + name;
}

TEST(JfifPictures, SamplesAgreeWithDjpeg) {
    VISTREL_REQUIRE_SAMPLES();
    expectAgreement({"RF70TIF6",
                     {"bitmap/jpeg/"},
                     kDjpeg,
                     kJfif,
                     {{"twelvemonkeys-cmyk-sample.jpg", "four components (CMYK) are refused (-7)"}}});
    // The whole trace has to be the refusal, so no bitmap record may come out before the fourth
    // component is noticed.
    EXPECT_EQ(traceFile("RF70TIF6", sample("twelvemonkeys-cmyk-sample.jpg"), {}, kJfif), "<refused -7>");
}

TEST(JfifPictures, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF70TIF6", {"bitmap/jpeg/", "hostile/jpeg/"}, kJfif);
}

TEST(JfifPictures, MacBinaryAndTruncatedCopies) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string bare = sample("pillow-hopper_gray.jpg");
    const Bytes bytes = readFile(bare);
    ByteBuilder wrapped;
    // A MacBinary header is 128 bytes: a zero, the name's length (10 for "hopper.jpg") and the
    // name, then type and creator from byte 65. The picture has to start exactly at byte 128.
    wrapped.u8(0).u8(10).text("hopper.jpg").padTo(65).text("JPEG8BIM").padTo(128).raw(bytes);
    const TempFile macBinary(wrapped.bytes(), "hopper.bin");
    const RenderedFile a = renderBitmaps("RF70TIF6", bare, kJfif),
                       b = renderBitmaps("RF70TIF6", macBinary.path(), kJfif);
    ASSERT_EQ(a.images.size(), 1u);
    ASSERT_EQ(b.images.size(), 1u);
    EXPECT_EQ(firstDifference(b.images[0], a.images[0]), "");

    // Cut in half, the picture still has all its rows: the decoder makes the rest from padding.
    const TempFile half(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)), "half.jpg");
    const RenderedFile c = renderBitmaps("RF70TIF6", half.path(), kJfif);
    ASSERT_EQ(c.images.size(), 1u);
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.images[0].height, a.images[0].height);
    const std::vector<RgbImage> theirs = readPnm(commandOutput(decoderCommand(kDjpeg, half.path())));
    // When djpeg gives no picture for the cut file, the row count above is the check that remains.
    if (!theirs.empty()) {
        EXPECT_EQ(firstDifference(c.images[0], theirs[0]), "");
    }
}

TEST(JfifPictures, OtherStreamsAreRefused) {
    ByteBuilder app0;  // an APP0 that is neither JFIF nor its extension
    // The length 16 counts itself (2), "AVI1" (4) and the fill (10), so the segment is well formed
    // and only its identifier is wrong.
    app0.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE0).u16be(16).text("AVI1").fill(10).u8(0xFF).u8(0xD9);
    EXPECT_EQ(trace("RF70TIF6", app0.bytes(), {}, kJfif), "<refused -2>");
    EXPECT_EQ(trace("RF70TIF6", std::string_view("\xFF\xD8\xFF\xD9"), {}, kJfif), "<refused -2>");
    EXPECT_EQ(trace("RF70TIF6", std::string_view("GIF89a"), {}, kJfif), "<refused -2>");
}

TEST(JfifPictures, LinesOfBlocksAreCutIntoBandsInTheirOrder) {
    if (!decoderAvailable("cjpeg x") || !decoderAvailable(kDjpeg)) GTEST_SKIP() << "skipped: cjpeg is not installed";
    // Lines of 16 rows (sampling 2 x 2) of 6000 bytes are one tile, cut into bands of 8 rows.
    RgbImage picture{2000, 100, {}};
    // Rows differ by 2 per line, so rows 8 apart differ by 16 and a band out of its place shows.
    // The largest value is 99 * 2 + 8 = 206, which still fits a byte.
    for (std::size_t y = 0; y < picture.height; ++y)
        for (std::size_t x = 0; x < 3 * picture.width; ++x) picture.rgb.push_back(static_cast<BYTE>(y * 2 + x % 9));
    const TempFile pnm(writePnm(picture), "picture.ppm");
    // 100 rows make six lines of 16 and a last one of 4, so a short final tile is covered as well.
    const TempFile jpeg(commandOutput("cjpeg -sample 2x2 " + shellQuoted(pnm.path())), "picture.jpg");
    const std::vector<RgbImage> theirs = readPnm(commandOutput(decoderCommand(kDjpeg, jpeg.path())));
    ASSERT_EQ(theirs.size(), 1u);
    const RenderedFile r = renderBitmaps("RF70TIF6", jpeg.path(), kJfif);
    ASSERT_EQ(r.images.size(), 1u);
    EXPECT_EQ(firstDifference(r.images[0], theirs[0]), "");
    for (const std::string& fault : checkChunker("RF70TIF6", jpeg.path(), kJfif)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace vistrel::test
