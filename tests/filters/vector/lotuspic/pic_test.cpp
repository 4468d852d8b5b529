// The Lotus PIC filter: opcodes become records on the fixed page, texts are mapped from the PC's character
// set, and a drawing's chunks are made again alike.
#include <gtest/gtest.h>

#include "tests/filters/vector/chunk_records.h"
#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"

namespace vistrel::test {
namespace {

constexpr WORD kPic = 1509;
constexpr const char* kModule = "RF67PIC";

// The 17 bytes of the header, which the filter does not read, then the opcodes.
Bytes picFile(const ByteBuilder& opcodes) {
    return ByteBuilder().fill(17, 0x01).raw(opcodes.bytes()).u8(0x60).bytes();
}

std::vector<ChunkRecord> records(const ByteBuilder& opcodes) {
    const TempFile file(picFile(opcodes), "chart.pic");
    return sectionRecords(kModule, file.path(), kPic);
}

ByteBuilder& polygon(ByteBuilder& b, BYTE op, unsigned points) {
    b.u8(op).u8(points - 1);
    for (unsigned k = 0; k < points; ++k) b.u16be(k).u16be(2 * k);
    return b;
}

TEST(PicFilter, PolygonKeepsAllItsPointsInBatches) {
    ByteBuilder b;
    polygon(b, 0x30, 200).u8(0xA2).u16be(7).u16be(8);
    const std::vector<ChunkRecord> recs = records(b);
    std::vector<std::size_t> batches;
    WORD count = 0;
    for (const ChunkRecord& r : recs) {
        if (r.id == SOVO_BEGINPOLY) count = static_cast<WORD>(r.word(1));
        if (r.id == SOVO_POINTS) batches.push_back(r.data.size() / 4);
    }
    EXPECT_EQ(count, 200);
    EXPECT_EQ(batches, (std::vector<std::size_t>{128, 72}));
    ASSERT_EQ(countOf(recs, SOVO_LINE), 1u);  // the opcode after the 200th point
    const auto line = std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_LINE; });
    EXPECT_EQ(line->word(2), 7);
    EXPECT_EQ(line->word(3), 8);
}

TEST(PicFilter, WindingPolygonIsOutlinedInBlack) {
    ByteBuilder b;
    b.u8(0xBC);  // light red
    polygon(b, 0xD0, 3);
    std::vector<std::pair<WORD, DWORD>> pens;
    WORD fill = 0;
    for (const ChunkRecord& r : records(b)) {
        if (r.id == SOVA_PEN) pens.emplace_back(SOVA_PEN, static_cast<WORD>(r.word(3)));
        if (r.id == SOVO_BEGINPOLY) pens.emplace_back(SOVO_BEGINPOLY, 0);
        if (r.id == SOVA_POLYFILLMODE) fill = static_cast<WORD>(r.word(0));
    }
    EXPECT_EQ(fill, 2);
    const std::vector<std::pair<WORD, DWORD>> tail(pens.end() - 4, pens.end());
    EXPECT_EQ(tail, (std::vector<std::pair<WORD, DWORD>>{
                        {SOVA_PEN, 0x55FF}, {SOVA_PEN, 0}, {SOVO_BEGINPOLY, 0}, {SOVA_PEN, 0x55FF}}));
}

TEST(PicFilter, TextsStandByTheirCode) {
    struct Case {
        BYTE code;
        WORD align;
        SHORT y, escapement;
    };
    // At (100, 500) with a text height of 240.
    const Case cases[] = {
        {0x01, 8, 380, 0},    {0x03, 10, 380, 0},   {0x07, 8, 500, 0},    {0x08, 10, 500, 0},
        {0x22, 6, 500, 1800}, {0x30, 14, 380, 900}, {0x15, 0, 500, 2700},
    };
    for (const Case& c : cases) {
        ByteBuilder b;
        b.u8(0xA0).u16be(100).u16be(500).u8(0xA8).u8(c.code).cstr("Q");
        const std::vector<ChunkRecord> recs = records(b);
        const auto text =
            std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_TEXTOUT; });
        ASSERT_NE(text, recs.end());
        EXPECT_EQ(text->word(0), 100) << int{c.code};
        EXPECT_EQ(text->word(1), c.y) << int{c.code};
        EXPECT_EQ(text->word(2), c.align) << int{c.code};
        const auto font = std::find_if(std::make_reverse_iterator(text), recs.rend(),
                                       [](const ChunkRecord& r) { return r.id == SOVA_FONT; });
        ASSERT_NE(font, recs.rend());
        EXPECT_EQ(font->word(2), c.escapement) << int{c.code};
    }
}

TEST(PicFilter, TextIsMappedFromThePcCharacterSet) {
    ByteBuilder b;
    b.u8(0xA8).u8(0x05).u8('r').u8(0x82).u8(0).u8(0xA8).u8(0x09).u8(0);
    std::vector<std::pair<WORD, std::string>> texts;
    for (const ChunkRecord& r : records(b))
        if (r.id == SOVO_TEXTOUT)
            texts.emplace_back(static_cast<WORD>(r.word(2)), std::string(r.data.begin() + 8, r.data.end()));
    // The second text, empty, keeps the first one's alignment.
    EXPECT_EQ(texts, (std::vector<std::pair<WORD, std::string>>{{0, "r\xE9"}, {0, ""}}));
}

TEST(PicFilter, DrawingEndsWithTheFile) {
    const TempFile file(ByteBuilder().fill(17).u8(0xA0).u16be(1).u16be(2).u8(0xA2).u16be(3).bytes(), "cut.pic");
    const std::vector<ChunkRecord> recs = sectionRecords(kModule, file.path(), kPic);
    EXPECT_EQ(countOf(recs, SOVO_LINE), 1u);
}

// Colours change between polygons: every chunk made again out of order is the same, and so is the output
// from every position taken.
TEST(PicFilter, ChunksAreMadeAgainAlike) {
    ByteBuilder b;
    for (unsigned k = 0; k < 400; ++k) {
        b.u8(0xB0 + k % 16);
        polygon(b, k % 3 ? 0x30 : 0xD0, 5 + k % 7);
        if (k % 5 == 0) b.u8(0xAC).u16be(k % 3 ? 0 : 80).u16be(100 + k).u8(0xA8).u8(k % 16 + 16 * (k % 4)).cstr("t");
    }
    const TempFile file(picFile(b), "colours.pic");
    {
        ChunkerRun run(kModule, file.path(), kPic);
        ASSERT_TRUE(run.readAll());
        ASSERT_GT(run.section(0).lastChunk, 8);
    }
    for (const std::string& fault : checkChunker(kModule, file.path(), kPic)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkResume(kModule, file.path(), 300, kPic)) ADD_FAILURE() << fault;
}

// The chart the filter check reads: behind a header of zeros, 120 shapes in the sixteen colours in turn, every
// third polygon filled by winding, each followed by a move and a line; every sixth a text in the PC's character
// set, at a new size and in another direction and alignment.
TEST(PicFilter, FixtureIsItsRecipe) {
    constexpr BYTE kTextCodes[] = {0x00, 0x16, 0x2C, 0x32, 0x08, 0x1E, 0x24, 0x3A};
    ByteBuilder b;
    b.fill(17);
    for (unsigned k = 0; k < 120; ++k) {
        b.u8(0xB0 + k % 16);
        const unsigned points = 4 + k % 5;
        b.u8(k % 3 == 0 ? 0xD0 : 0x30).u8(points - 1);
        for (unsigned j = 0; j < points; ++j) b.u16be(20 * k + 7 * j).u16be(30 * j);
        b.u8(0xA0).u16be(10 * k).u16be(300).u8(0xA2).u16be(10 * k + 50).u16be(900);
        if (k % 6 == 0) {
            b.u8(0xAC).u16be(k / 6 % 2 ? 0 : 60).u16be(120 + k);
            b.u8(0xA8).u8(kTextCodes[k / 6 % 8]).cstr("label \x82");
        }
    }
    holdFixtureRecipe(kModule, "chart.pic", b.u8(0x60).bytes());
}

}  // namespace
}  // namespace vistrel::test
