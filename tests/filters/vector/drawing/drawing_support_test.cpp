// A drawing goes through the vector engine into a picture of the drawing's proportions, survives a PNG file,
// and the ink grid tells a like drawing from an unlike one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/engines/vector/vector_script.h"
#include "tests/support/bytes.h"
#include "tests/support/vector_image.h"

namespace vistrel::test {
namespace {

const std::string kScript = std::string(VISTREL_TEST_MODULE_DIR) + "/RF99VEC";

// A 200 x 100 drawing: a red filled rectangle over its left half.
vec::test::VectorScript halfRed() {
    vec::test::VectorScript script(vec::test::header(0, 0, 200, 100));
    script.pen(0x000000FF).brush(0x000000FF).rectangle(0, 0, 100, 100);
    return script;
}

BYTE red(const RgbImage& p, std::size_t x, std::size_t y) {
    return p.rgb[(y * p.width + x) * 3];
}
BYTE green(const RgbImage& p, std::size_t x, std::size_t y) {
    return p.rgb[(y * p.width + x) * 3 + 1];
}

TEST(VectorDrawing, DrawsTheFirstSectionAtTheDrawingsProportions) {
    const TempFile file(halfRed().bytes());
    const std::optional<RgbImage> image = drawVectorFile(kScript, file.path(), 1599, 120);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 120u);
    EXPECT_EQ(image->height, 60u);
    EXPECT_EQ(red(*image, 20, 30), 255);
    EXPECT_EQ(green(*image, 20, 30), 0);
    EXPECT_EQ(green(*image, 100, 30), 255);  // the right half stays white
}

TEST(VectorDrawing, ThePngFileHoldsThePicture) {
    const TempFile file(halfRed().bytes());
    const std::optional<RgbImage> image = drawVectorFile(kScript, file.path(), 1599, 90);
    ASSERT_TRUE(image);
    const TempFile png(encodePng(*image), "drawing.png");
    const std::optional<RgbImage> back = readImageFile(png.path());
    if (!back) {
        if (std::getenv("CI")) FAIL() << "ImageMagick's convert is needed under CI";
        GTEST_SKIP() << "ImageMagick's convert cannot read the file";
    }
    EXPECT_EQ(*back, *image) << firstDifference(*back, *image);
}

TEST(VectorDrawing, TheHostSavesTheDrawingAsPng) {
    const TempFile file(halfRed().bytes());
    const TempFile out(std::string_view(""), "host.png");
    const std::string command = std::string(VISTREL_ENGINE_HOST) + " --filter " + shellQuoted(kScript) + " QE70MET " +
                                shellQuoted(file.path()) + " png " + shellQuoted(out.path()) + " 80";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::optional<RgbImage> drawn = drawVectorFile(kScript, file.path(), 1599, 80);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(bytes, encodePng(*drawn));
}

TEST(VectorDrawing, TheInkGridTellsLikeFromUnlike) {
    RgbImage left{64, 32, std::vector<BYTE>(64 * 32 * 3, 255)};
    RgbImage right = left, bigger{128, 64, std::vector<BYTE>(128 * 64 * 3, 255)};
    // An L of ink: the left column and the bottom row, the same shape at twice the size, and a diagonal.
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 64; ++x) {
            const bool l = x < 4 || y >= 28;
            if (l) std::fill_n(&left.rgb[(y * 64 + x) * 3], 3, 0);
            if (x / 2 == y) std::fill_n(&right.rgb[(y * 64 + x) * 3], 3, 0);
            for (std::size_t k = 0; k < 4 && l; ++k)
                std::fill_n(&bigger.rgb[((2 * y + k / 2) * 128 + 2 * x + k % 2) * 3], 3, 0);
        }
    }
    EXPECT_EQ(inkAgreement(left, bigger), 1.0);
    EXPECT_LT(inkAgreement(left, right), 0.9);
    EXPECT_EQ(inkAgreement(RgbImage{8, 8, std::vector<BYTE>(192, 255)}, left), 0.0);
}

}  // namespace
}  // namespace vistrel::test
