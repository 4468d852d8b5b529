// The fixtures that the filter check runs the WordPerfect filters on, each from its recipe here. A fixture that
// differs from its recipe fails; VISTREL_WRITE_FIXTURES=1 writes them again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/filters/wordproc/wordperfect/wordperfect_files.h"

namespace vistrel::test {
namespace {

// Text, attributes, tabs, a tab set, a page end, hidden text and a table with a spanning cell.
Bytes wp6Sampler() {
    Wp6File f;
    f.function(0xD3, 0x05, {2}).text("Title").hardReturn();
    f.function(0xD3, 0x04, Bytes{1} + words({0}) + Bytes{2, 0} + words({1200}) + Bytes{0x13} + words({2400}));
    f.function(0xE0, 0x10);
    f.attribute(12, true).text("bold").attribute(12, false).byte(0x80).attribute(0, true).text("big");
    f.hardReturn().function(0xD4, 0x42).text("hidden").hardReturn().function(0xD4, 0x43);
    f.text("page").byte(0xC7).extended(26, 1).text("x").hardReturn();
    f.function(0xD4, 0x2A, Bytes(12));
    for (int i = 0; i < 2; ++i) f.function(0xD4, 0x2C, Bytes{0} + words({1200, 100, 100, 0, 0}) + Bytes{2});
    f.function(0xD4, 0x2B).function(0xD0, 0x0B).text("a").byte(0xC6).text("b");
    f.function(0xD0, 0x0E, words({0}) + Bytes{0x85, 2, 1, 0x85}).text("wide").function(0xD0, 0x11);
    f.text("after").hardReturn().text("end");
    return f.build();
}

// Text, attributes, margins, a header, a page break and a table with a spanning cell.
Bytes wp5Sampler() {
    Wp5File f;
    f.function(0xD0, 0x06, {0, 2}).text("Title").hardReturn();
    f.function(0xD0, 0x01, words({1200, 1200, 1800, 1500}) + Bytes{0, 0});
    f.attribute(12, true).text("bold").attribute(12, false).byte(0x0D).attribute(0, true).text("big");
    ByteBuilder header;
    header.fill(7).text("head").fill(4);
    f.hardReturn().function(0xD9, 0x02, header.bytes()).text("page").byte(0x0C).text("next").hardReturn();
    ByteBuilder layout;
    layout.u8(0).u8(10).u16le(2).u16le(0).u16le(1200).u16le(84).u16le(84).fill(12);
    layout.u16le(1200).u16le(1200).u16le(0).u16le(0).u8(2).u8(3);
    f.function(0xD2, 0x0B, layout.bytes() + layout.bytes());
    f.function(0xDC, 0x01, Bytes(8)).function(0xDC, 0x00, {0, 0, 1, 1}).text("a");
    f.function(0xDC, 0x00, {0, 1, 1, 1}).text("b");
    f.function(0xDD, 0x01, Bytes(8)).function(0xDC, 0x00, {0, 0, 2, 1}).text("wide");
    f.function(0xDC, 0x02).text("after").hardReturn().text("end");
    return f.build();
}

void holdsRecipe(const std::string& path, const Bytes& recipe) {
    if (std::getenv("VISTREL_WRITE_FIXTURES")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
    }
    EXPECT_EQ(readFile(path), recipe) << path << " differs from its recipe";
}

TEST(WordPerfectFixtures, MatchTheirRecipes) {
    const std::string fixtures = std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/";
    holdsRecipe(fixtures + "RF70WP6/sampler.wpd", wp6Sampler());
    holdsRecipe(fixtures + "RF70WP5/sampler.wp", wp5Sampler());
}

}  // namespace
}  // namespace vistrel::test
