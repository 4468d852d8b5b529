// The Macintosh PICT filter, through the chunker and against ImageMagick.
#include <gtest/gtest.h>

#include "tests/filters/bitmap/sample_agreement.h"
#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Format ids handed to the filter on opening; a test below holds that either one opens a version 2
// picture.
constexpr WORD kPict = 1510, kPict2 = 1506;

// A version 2 picture of 16 x `rows` indexed 8-bit pixels in one PackBitsRect band per entry of `bands`, each
// band's rows repeating its byte; its colour table gives entry k the red level k.
Bytes indexedPicture(unsigned rows, const std::vector<std::pair<unsigned, BYTE>>& bands) {
    // The counts in `bands` should add up to at most `rows`; when they add up to less, the frame
    // is taller than its bitmaps, which one test uses on purpose.
    ByteBuilder b;
    b.fill(512).u16be(0).u16be(0).u16be(0).u16be(rows).u16be(16);  // size, frame
    // The version opcode and its value, then the header opcode with its 24 bytes of data, left
    // zero.
    b.u16be(0x0011).u16be(0x02FF).u16be(0x0C00).fill(24);
    unsigned top = 0;
    for (const auto& [count, value] : bands) {
        // The top bit of the row bytes marks a pixel map rather than a plain bitmap, and the low
        // bits give 16 bytes a row. The bounds follow as top, left, bottom, right, and each band
        // starts where the previous one ended.
        b.u16be(0x0098).u16be(0x8000 | 16).u16be(top).u16be(0).u16be(top + count).u16be(16);
        // The resolutions are 16.16 fixed point, so 72 << 16 is 72 dots per inch; the last three
        // values say 8 bits a pixel in one component of 8 bits.
        b.u16be(0).u16be(0).u32be(0).u32be(72 << 16).u32be(72 << 16).u16be(0).u16be(8).u16be(1).u16be(8);
        b.u32be(0).u32be(0).u32be(0);
        b.u32be(0).u16be(0).u16be(255);  // the colour table: seed, flags, last entry
        // Colour components are 16 bits wide and their high byte is what counts: entry 3 is stored
        // as 0x0300 and comes out as red 3.
        for (unsigned k = 0; k < 256; ++k) b.u16be(k).u16be(k << 8).u16be(0).u16be(0);
        b.fill(16).u16be(0);  // rectangles and mode
        // Each row is a length byte of 2 and one PackBits run. A control byte c above 128 repeats
        // the next byte 257 - c times, so 241 gives 16 copies, a full row.
        for (unsigned r = 0; r < count; ++r) b.u8(2).u8(257 - 16).u8(value);
        // Version 2 opcodes start at even offsets. A row takes 3 bytes, so a band with an odd
        // number of rows needs this byte, or the next opcode would be read one byte off.
        if (b.size() % 2) b.u8(0);
        top += count;
    }
    b.u16be(0x00FF);
    return b.bytes();
}

TEST(PictFilter, SamplesAgreeWithImageMagick) {
    VISTREL_REQUIRE_SAMPLES();
    // A listed file must go on differing: expectAgreement fails when one of them agrees, so a
    // cause has to be dropped once it no longer holds.
    const std::string vectors = "drawn with vectors, no bitmap: refused (-7); ImageMagick draws the vectors";
    const std::string black = "ImageMagick shows this version 1 picture black throughout";
    Agreement a{"RF67PICT",
                {"bitmap/pict/"},
                "convert {} -depth 8 ppm:-",
                kPict2,
                {{"quickdrawviewer-CanvasGradient.pict", vectors},
                 {"quickdrawviewer-ClarisGradient-2-colors-90_.pict", vectors},
                 {"quickdrawviewer-ClarisGradient2Colors.pict", vectors},
                 {"quickdrawviewer-ClarisGradient45_-3-Colors.pict", vectors},
                 {"quickdrawviewer-Graypatterns.pict", vectors},
                 {"quickdrawviewer-inside_macintosh.pict", vectors},
                 {"twelvemonkeys-5.pict", vectors},
                 {"quickdrawviewer-DiskMode_SCSI.PICT", black},
                 {"twelvemonkeys-FC10.PCT", black},
                 {"quickdrawviewer-demo.pict",
                  "the bitmap is placed at the top left whatever its destination, in a picture as wide as the "
                  "bitmap"}}};
    // The rendered picture may be wider than ImageMagick's, so it is cut to that width first;
    // heights must still match. The field is set by name because byPartition lies between it and
    // the causes.
    a.withinTheirColumns = true;
    expectAgreement(a);
}

TEST(PictFilter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF67PICT", {"bitmap/pict/"}, kPict2);
}

TEST(PictFilter, PicturesWithoutABitmapAreRefused) {
    VISTREL_REQUIRE_SAMPLES();
    for (const char* name : {"lo-clipping-problem.pct", "quickdrawviewer-MacDraft.pict", "twelvemonkeys-7.pict",
                             "quickdrawviewer-CircleShapeBurstClaris.pict", "poi-cow.pict"})
        EXPECT_EQ(traceFile("RF67PICT", samplesDirectory() + "/bitmap/pict/" + name, {}, kPict), "<refused -7>")
            << name;
}

TEST(PictFilter, BandsMakeOneImage) {
    // The bands of 3 rows and 1 row have odd lengths, so the padding byte is exercised both
    // between bands and before the end opcode.
    const TempFile file(indexedPicture(6, {{2, 1}, {3, 2}, {1, 3}}), "bands.pict");
    const RenderedFile r = renderBitmaps("RF67PICT", file.path(), kPict2);
    ASSERT_EQ(r.images.size(), 1u);
    const RgbImage& image = r.images[0];
    ASSERT_EQ(image.height, 6u);
    const BYTE expected[] = {1, 1, 2, 2, 2, 3};
    // The last column is read, at index 15 of 16, so a run that stopped short would show. The red
    // byte equals the colour index.
    for (std::size_t y = 0; y < 6; ++y) EXPECT_EQ(image.rgb[3 * (y * 16 + 15)], expected[y]) << y;
    for (const std::string& fault : checkChunker("RF67PICT", file.path(), kPict2)) ADD_FAILURE() << fault;
    // Bitmaps that end before the frame does leave blank rows.
    const std::string text = trace("RF67PICT", indexedPicture(4, {{2, 1}}), {}, kPict2);
    // The bitmap covers 2 of the frame's 4 rows; the other two must come out as 16 bytes of index
    // 0 each.
    EXPECT_NE(text.find("<row 00000000000000000000000000000000><row 00000000000000000000000000000000>"),
              std::string::npos)
        << text.substr(text.size() - 200);
}

TEST(PictFilter, PlainBitmapInAVersion2Picture) {
    // Bit 15 of the row bytes clear: a 1-bit bitmap without a pixel map, its rows stored (below 8 bytes).
    ByteBuilder b;
    b.fill(512).u16be(0).u16be(0).u16be(0).u16be(2).u16be(16);
    b.u16be(0x0011).u16be(0x02FF).u16be(0x0C00).fill(24);
    // With row bytes of 2 no pixel map or colour table follows the bounds, just the two rectangles
    // and the mode. The rows then stand without length bytes, and their 4 bytes need no padding.
    b.u16be(0x0090).u16be(2).u16be(0).u16be(0).u16be(2).u16be(16).fill(16).u16be(0);
    b.u8(0xF0).u8(0x0F).u8(0x81).u8(0x18).u16be(0x00FF);
    EXPECT_EQ(trace("RF67PICT", b.bytes(), {}, kPict2), "<bitmap 16x2x1 flags=68 tile=16x1>\n<row f00f><row 8118>");
}

// Both versions open under the one name, whichever id identification gave.
TEST(PictFilter, BothVersionsOpenAsMacintoshPict) {
    const TempFile file(indexedPicture(2, {{2, 1}}), "named.pict");
    for (const WORD id : {kPict, kPict2}) {
        // Each id gets a run of its own, and the name is read only once opening has succeeded.
        const FilterRun run("RF67PICT", file.path(), id);
        ASSERT_TRUE(run.opened()) << id;
        EXPECT_STREQ(run.openInfo().name, "Macintosh PICT") << id;
    }
}

TEST(PictFilter, PpmtopictPictureEqualsItsSource) {
    if (!decoderAvailable("ppmtopict x")) GTEST_SKIP() << "skipped: ppmtopict is not installed";
    RgbImage picture{23, 9, {}};
    for (std::size_t k = 0; k < 23 * 9; ++k) {
        // The five values repeat along the whole pixel list, and as 23 is no multiple of 5, each
        // row starts 3 steps further on, so rows next to each other differ.
        const auto v = static_cast<BYTE>(k % 5 * 60);
        picture.rgb.insert(picture.rgb.end(), {v, static_cast<BYTE>(255 - v), v});
    }
    const TempFile pnm(writePnm(picture), "picture.ppm");
    const TempFile file(commandOutput("ppmtopict " + shellQuoted(pnm.path())), "picture.pict");
    const RenderedFile r = renderBitmaps("RF67PICT", file.path(), kPict2);
    ASSERT_EQ(r.images.size(), 1u);
    // Columns beyond the source's 23 are left out of the comparison, since the rendered picture
    // may be wider.
    EXPECT_EQ(firstDifference(leftColumns(r.images[0], 23), picture), "");
    for (const std::string& fault : checkDamage("RF67PICT", file.path(), {0, 40, 20, 20, kPict2}))
        ADD_FAILURE() << fault;

    // In MacBinary, after its 128-byte header, the picture reads the same.
    ByteBuilder wrapped;
    // A MacBinary header has a zero byte, the name's length (11 for picture.pct) and the name,
    // then file type and creator from offset 65. The picture itself has to start at exactly 128.
    wrapped.u8(0).u8(11).text("picture.pct").padTo(65).text("PICTttxt").padTo(128).raw(readFile(file.path()));
    const TempFile macBinary(wrapped.bytes(), "picture.bin");
    const RenderedFile m = renderBitmaps("RF67PICT", macBinary.path(), kPict2);
    ASSERT_EQ(m.images.size(), 1u);
    // This compares the whole picture, with any columns past the 23, because both come from the
    // same filter.
    EXPECT_EQ(m.images[0], r.images[0]);
}

}  // namespace
}  // namespace vistrel::test
