// The drawing drivers' fonts: a width stretched for non-square pixels, and faces of a double-byte character
// set found among the faces of that script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/drivers/common/fonts.h"
#include "platform/gdi/gdi.h"

namespace vistrel {
namespace {

cairo_matrix_t identity() {
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    return m;
}

TEST(DriverFonts, AnAspectStretchesTheWidthsAndNotTheHeight) {
    drivers::FontMaker maker(identity());
    gdi::FontRequest square;
    square.height = -40;
    square.face = "Arial";
    gdi::FontRequest wide = square;
    wide.aspect = 2.0;
    const auto a = maker.make(square), b = maker.make(wide);
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(b->metrics().advances['M'], 2 * a->metrics().advances['M'], 1);
    EXPECT_EQ(b->metrics().height, a->metrics().height);
}

TEST(DriverFonts, ADoubleByteFaceThatIsNotInstalledIsStoodInForByAFaceOfItsScript) {
    if (std::system("fc-list :lang=zh-cn | grep -q .") != 0) {
        if (std::getenv("CI")) FAIL() << "no face of Chinese script is installed (scripts/deps build)";
        GTEST_SKIP() << "no face of Chinese script is installed";
    }
    drivers::FontMaker maker(identity());
    gdi::FontRequest request;
    request.height = -40;
    request.face = "\xCB\xCE\xCC\xE5";  // a face name in its own script's bytes
    request.charSet = GB2312_CHARSET;
    const auto chinese = std::static_pointer_cast<const drivers::CairoFont>(maker.make(request));
    request.charSet = ANSI_CHARSET;
    const auto latin = std::static_pointer_cast<const drivers::CairoFont>(maker.make(request));
    ASSERT_TRUE(chinese && latin);
    EXPECT_NE(chinese->glyphOf(U'\u6CD5'), 0u);
    EXPECT_GT(chinese->advance(U'\u6CD5'), 30);
    EXPECT_EQ(latin->glyphOf(U'\u6CD5'), 0u) << "the Latin stand-in has no such character";
    EXPECT_NE(chinese->glyphOf(U'A'), 0u) << "ASCII keeps the width table's glyphs";
}

// The bytes of the Symbol face stand for its signs: the width table and the glyphs are the signs', so that text
// is laid out and drawn alike on every path.
TEST(DriverFonts, SymbolBytesStandForTheSignsOfTheFace) {
    drivers::FontMaker maker(identity());
    gdi::FontRequest request;
    request.height = -40;
    request.face = "Symbol";
    const auto symbol = std::static_pointer_cast<const drivers::CairoFont>(maker.make(request));
    ASSERT_TRUE(symbol);
    const std::pair<BYTE, char32_t> signs[] = {{0xB4, U'\u00D7'}, {0xB1, U'\u00B1'}, {'a', U'\u03B1'},
                                               {'D', U'\u0394'},  {0xAE, U'\u2192'}, {0xE5, U'\u2211'},
                                               {0xCE, U'\u2208'}, {'2', U'2'}};
    for (const auto& [byte, sign] : signs) {
        EXPECT_EQ(symbol->character(byte), sign) << int(byte);
        EXPECT_NE(symbol->glyph(byte), 0u) << int(byte) << ": the face has no such sign";
        EXPECT_EQ(symbol->glyph(byte), symbol->glyphOf(sign)) << int(byte);
        EXPECT_EQ(symbol->metrics().advances[byte], symbol->advance(sign)) << int(byte);
    }
    request.face = "Arial";
    const auto latin = std::static_pointer_cast<const drivers::CairoFont>(maker.make(request));
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->character(0xB4), U'\u00B4');
    EXPECT_EQ(latin->glyphOf(U'a'), latin->glyph('a'));
}

// A face is matched once and made at every size asked; a font keeps its face when the maker lets its faces go.
TEST(DriverFonts, FontsOfOneFaceAtManySizesOutliveTheFacesKept) {
    drivers::FontMaker maker(identity());
    gdi::FontRequest request;
    request.face = "Times New Roman";
    request.weight = FW_BOLD;
    request.italic = true;
    request.height = -20;
    const auto small = std::static_pointer_cast<const drivers::CairoFont>(maker.make(request));
    request.height = -40;
    const auto large = std::static_pointer_cast<const drivers::CairoFont>(maker.make(request));
    ASSERT_TRUE(small && large);
    EXPECT_NEAR(large->metrics().advances['M'], 2 * small->metrics().advances['M'], 1);
    request.italic = false;
    const auto upright = std::static_pointer_cast<const drivers::CairoFont>(maker.make(request));
    ASSERT_TRUE(upright);
    // The slant leans the top of a capital I to the right.
    EXPECT_GT(large->mask('I').inkRight, upright->mask('I').inkRight + 256) << "the italic face was taken";
    for (int i = 0; i < 100; ++i) {
        gdi::FontRequest other;
        other.face = "Face " + std::to_string(i);
        other.height = -12;
        ASSERT_TRUE(maker.make(other)) << other.face;
    }
    const drivers::CairoFont::GlyphMask& mask = large->mask('M');
    EXPECT_FALSE(mask.failed);
    EXPECT_GT(mask.width, 0);
    EXPECT_EQ(large->advance(U'M'), large->metrics().advances['M']);
}

TEST(DriverFonts, FontsAreKeptUntilTheirGlyphMasksGrowLarge) {
    drivers::FontMaker maker(identity());
    const auto request = [](int height) {
        gdi::FontRequest r;
        r.height = -height;
        r.face = "Arial";
        return r;
    };
    const auto maskAll = [](const std::shared_ptr<gdi::DeviceFont>& font) {
        for (int c = 0x21; c < 0x7F; ++c)
            static_cast<const drivers::CairoFont&>(*font).mask(static_cast<unsigned char>(c));
    };
    // Small text: every mask made, and the font is the one kept.
    const std::shared_ptr<gdi::DeviceFont> small = maker.make(request(13));
    ASSERT_TRUE(small);
    maskAll(small);
    EXPECT_EQ(maker.make(request(14)), maker.make(request(14)));
    EXPECT_EQ(maker.make(request(13)), small);
    // Large text at thirty sizes, far fewer fonts than are kept: their masks pass what is kept, and the fonts
    // are let go and made again.
    const std::shared_ptr<gdi::DeviceFont> first = maker.make(request(100));
    for (int height = 100; height <= 128; ++height) maskAll(maker.make(request(height)));
    EXPECT_NE(maker.make(request(100)), first);
}

}  // namespace
}  // namespace vistrel
