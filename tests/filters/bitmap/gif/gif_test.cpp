// The GIF filter, through the chunker and against giftopnm.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/filters/bitmap/sample_agreement.h"
#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A picture whose every pixel differs from its neighbours, in 256 colours.
RgbImage pattern(std::size_t width, std::size_t height) {
    // The pixel list starts empty and is filled row by row, three bytes a pixel, so its order must
    // stay y outside and x inside.
    RgbImage image{width, height, {}};
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // One step in x adds 7 and one step in y adds 13, neither a multiple of 16, so direct
            // neighbours differ: along row 0 the values run 0, 112, 224, 80. With 16 values here
            // and 4 for blue, the colours fit a GIF table without quantising. The pattern repeats
            // every 16 columns and every 16 rows.
            const auto v = static_cast<BYTE>((x * 7 + y * 13) % 16 * 16);
            image.rgb.insert(image.rgb.end(), {v, static_cast<BYTE>(255 - v), static_cast<BYTE>(y % 4 * 64)});
        }
    }
    return image;
}

// The picture as a GIF made by pamtogif with the options; empty without netpbm.
std::string pamtogif(const RgbImage& image, const std::string& options = "") {
    const TempFile pnm(writePnm(image), "picture.ppm");
    return commandOutput("pamtogif " + options + " " + shellQuoted(pnm.path()));
}

// The smallest GIF of one 2 x 1 image with a global table of two colours, its LZW data given.
ByteBuilder twoPixelGif() {
    ByteBuilder b;
    // Flag byte 0x80 announces a global table, and its low three bits of 0 give that table two
    // entries. Signature, screen descriptor and table take 6 + 7 + 6 = 19 bytes, an offset a later
    // test relies on.
    b.text("GIF89a").u16le(2).u16le(1).u8(0x80).u8(0).u8(0);
    b.u8(0).u8(0).u8(0).u8(255).u8(255).u8(255);
    b.u8(',').u16le(0).u16le(0).u16le(2).u16le(1).u8(0);
    // Codes are read from the lowest bit up: 0x44 0x0A yields 4, 0, 1 and 5. No trailer follows,
    // so a caller appends the ';' or another image itself.
    b.u8(2).u8(2).u8(0x44).u8(0x0A).u8(0);  // codes clear, 0, 1, end at 3 bits
    return b;
}

TEST(GifFilter, SamplesAgreeWithGiftopnm) {
    VISTREL_REQUIRE_SAMPLES();
    // The option makes giftopnm print each image of a file, which matters because a differing
    // number of pictures counts as a disagreement.
    expectAgreement({"RF67GIF", {"bitmap/gif/"}, "giftopnm -image=all {}"});
}

TEST(GifFilter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples("RF67GIF", {"bitmap/gif/", "hostile/gif/"});
}

TEST(GifFilter, InterlacedImageEqualsItsTwin) {
    // Only the word before the first space is looked up, so the x is never passed to pamtogif.
    if (!decoderAvailable("pamtogif x")) GTEST_SKIP() << "skipped: pamtogif is not installed";
    // With 29 rows the four interlace passes hold 4, 4, 7 and 14 rows, so the passes do not divide
    // evenly.
    const RgbImage picture = pattern(37, 29);
    const TempFile plain(pamtogif(picture), "plain.gif");
    const TempFile interlaced(pamtogif(picture, "-interlace"), "interlaced.gif");
    const RenderedFile a = renderBitmaps("RF67GIF", plain.path());
    const RenderedFile b = renderBitmaps("RF67GIF", interlaced.path());
    ASSERT_EQ(a.images.size(), 1u);
    ASSERT_EQ(b.images.size(), 1u);
    // Both files are held against the source picture and not against each other, so an error
    // common to both still shows.
    EXPECT_EQ(firstDifference(a.images[0], picture), "");
    EXPECT_EQ(firstDifference(b.images[0], picture), "");
    for (const std::string& fault : checkChunker("RF67GIF", interlaced.path())) ADD_FAILURE() << fault;
}

TEST(GifFilter, WidePictureIsReadWhole) {
    if (!decoderAvailable("pamtogif x")) GTEST_SKIP() << "skipped: pamtogif is not installed";
    const RgbImage picture = pattern(5000, 3);
    const TempFile gif(pamtogif(picture), "wide.gif");
    const RenderedFile r = renderBitmaps("RF67GIF", gif.path());
    ASSERT_EQ(r.images.size(), 1u);
    EXPECT_EQ(firstDifference(r.images[0], picture), "");
}

TEST(GifFilter, BandsAreMadeAgainFromKeptDecoderStates) {
    if (!decoderAvailable("pamtogif x")) GTEST_SKIP() << "skipped: pamtogif is not installed";
    // Rows of 2000 bytes make bands of 19 rows; the decoder's state is kept every 64 rows.
    const RgbImage picture = pattern(2000, 300);
    // By those figures 300 rows make 16 bands, the last of 15 rows, and a band start such as row
    // 95 falls between two multiples of 64. Interlaced rows are stored out of order, hence the
    // second round.
    for (const char* options : {"", "-interlace"}) {
        const TempFile gif(pamtogif(picture, options), "tall.gif");
        const RenderedFile r = renderBitmaps("RF67GIF", gif.path());
        ASSERT_EQ(r.images.size(), 1u) << options;
        EXPECT_EQ(firstDifference(r.images[0], picture), "") << options;
        for (const std::string& fault : checkChunker("RF67GIF", gif.path())) ADD_FAILURE() << fault;
    }
}

TEST(GifFilter, TestHostWritesTheFirstPictureOfAnIdentifiedFile) {
    const TempFile gif(ByteBuilder(twoPixelGif()).u8(';').bytes(), "two.gif");
    const TempFile text(std::string_view("Not a picture at all.\r\n"), "note.txt");
    const TempFile out(std::string_view(), "out.pnm");
    // No filter or format is named here, unlike in hostPicture, so the host has to find the module
    // from the file itself. The result is the shell's status, 0 for success.
    const auto host = [&](const TempFile& file) {
        return std::system((shellQuoted(VISTREL_ENGINE_HOST) + " - " + shellQuoted(file.path()) + " pnm " +
                            shellQuoted(out.path()) + " 2>/dev/null")
                               .c_str());
    };
    ASSERT_EQ(host(gif), 0);
    // The output is read before the host runs again, because both runs are given the same output
    // path.
    const Bytes bytes = readFile(out.path());
    const std::vector<RgbImage> pictures = readPnm(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0], (RgbImage{2, 1, {0, 0, 0, 255, 255, 255}}));
    EXPECT_NE(host(text), 0) << "a file without a bitmap section";
}

TEST(GifFilter, FileEndsAndOddTables) {
    // Two colours need one bit a pixel, so the indices 0 and 1 are packed from the top bit as
    // 01000000, which is 0x40.
    const std::string image = "<bitmap 2x1x1 flags=8 tile=2x1>\n<palette 000000 ffffff>\n<row 40>";
    EXPECT_EQ(trace("RF67GIF", ByteBuilder(twoPixelGif()).u8(';').bytes()), image);
    EXPECT_EQ(trace("RF67GIF", twoPixelGif().bytes()), image);  // no trailer: the file's end ends it
    const Bytes one = twoPixelGif().bytes();
    ByteBuilder twice = twoPixelGif();
    // Skipping 19 bytes leaves out the signature, screen descriptor and global table, so the
    // second image must take its palette from the first header.
    twice.raw(Bytes(one.begin() + 19, one.end())).u8(';');  // the image again after the first
    EXPECT_EQ(trace("RF67GIF", twice.bytes()), image + "<section end>\n" + image);

    ByteBuilder noImage;
    // The block is a comment extension holding one byte, followed directly by the trailer: a
    // well-formed GIF with nothing to show.
    noImage.text("GIF89a").u16le(1).u16le(1).u8(0).u8(0).u8(0).u8('!').u8(0xFE).u8(1).u8('x').u8(0).u8(';');
    EXPECT_EQ(trace("RF67GIF", noImage.bytes()), "<refused -2>");

    // Without any colour table the image gets greys for its code size; a local table is the palette in use.
    ByteBuilder noTable;
    noTable.text("GIF89a").u16le(2).u16le(1).u8(0).u8(0).u8(0);
    noTable.u8(',').u16le(0).u16le(0).u16le(2).u16le(1).u8(0).u8(2).u8(2).u8(0x44).u8(0x0A).u8(0).u8(';');
    // Code size 2 means four entries, so the greys are 255 / 3 = 85 (0x55) apart. Pixels are now
    // four bits wide, and indices 0 and 1 share the byte 01.
    EXPECT_EQ(trace("RF67GIF", noTable.bytes()),
              "<bitmap 2x1x4 flags=8 tile=2x1>\n<palette 000000 555555 aaaaaa ffffff>\n<row 01>");
    ByteBuilder local;
    local.text("GIF89a").u16le(2).u16le(1).u8(0).u8(0).u8(0);
    // Here 0x80 stands in the image descriptor, so the two entries that follow it, red and blue,
    // belong to this image alone.
    local.u8(',').u16le(0).u16le(0).u16le(2).u16le(1).u8(0x80).u8(255).u8(0).u8(0).u8(0).u8(0).u8(255);
    local.u8(2).u8(2).u8(0x44).u8(0x0A).u8(0).u8(';');
    EXPECT_EQ(trace("RF67GIF", local.bytes()), "<bitmap 2x1x1 flags=8 tile=2x1>\n<palette ff0000 0000ff>\n<row 40>");
}

}  // namespace
}  // namespace vistrel::test
