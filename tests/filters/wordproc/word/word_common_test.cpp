// The layer the Word filters share: the piece table, the bin table, the property-page cursor and tab changes.
#include <gtest/gtest.h>

#include "filters/frame/filter.h"
#include "filters/wordproc/word/common/bin_table.h"
#include "filters/wordproc/word/common/piece_table.h"
#include "filters/wordproc/word/common/property_page.h"
#include "filters/wordproc/word/common/tab_change.h"
#include "tests/support/bytes.h"

namespace vistrel::word {
namespace {

using test::ByteBuilder;

class MemorySource : public ByteSource {
public:
    explicit MemorySource(test::Bytes bytes) : bytes_(std::move(bytes)) {}
    std::size_t readAt(long offset, std::span<BYTE> out) override {
        if (offset < 0 || static_cast<std::size_t>(offset) >= bytes_.size()) return 0;
        const std::size_t n = std::min(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
        std::copy_n(bytes_.begin() + offset, n, out.begin());
        return n;
    }
    long size() override { return static_cast<long>(bytes_.size()); }

private:
    test::Bytes bytes_;
};

// A complex part: one property list, then a piece table of two pieces whose boundaries are given.
test::Bytes complexPart(DWORD middle, DWORD end) {
    ByteBuilder b;
    b.u8(1).u16le(2).u8(60).u8(1);
    b.u8(2).u16le(28).u32le(0).u32le(middle).u32le(end);
    b.u16le(0).u32le(900).u16le(0).u16le(0).u32le(800).u16le(3);
    return b.bytes();
}

TEST(PieceTable, ReadsListsAndPieces) {
    MemorySource source(complexPart(5, 9));
    PieceTable pieces;
    pieces.read(source, {}, 0, static_cast<DWORD>(complexPart(5, 9).size()));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1].cpStart, 5u);
    EXPECT_EQ(pieces[1].length, 4u);
    EXPECT_EQ(pieces[1].textPosition, 800u);
    EXPECT_EQ(pieces[1].modifier, 3u);
    EXPECT_EQ(pieces.propertyListCount(), 1u);
    EXPECT_EQ(pieces.propertyList(0).u8(0), 60);
    EXPECT_EQ(pieces.propertyList(1).size(), 0u);
    EXPECT_EQ(pieces.mainTextPieces(5), 1u);
    EXPECT_EQ(pieces.mainTextPieces(7), 2u);  // no boundary equals it: every piece is main text
}

TEST(PieceTable, DamageIsRefused) {
    const test::Bytes whole = complexPart(5, 9);
    const auto read = [](const test::Bytes& part) {
        MemorySource source(part);
        PieceTable pieces;
        pieces.read(source, {}, 0, static_cast<DWORD>(part.size()));
    };
    EXPECT_THROW(read(test::Bytes(whole.begin(), whole.end() - 3)), frame::FileDamaged);  // cut short
    EXPECT_THROW(read(complexPart(9, 5)), frame::FileDamaged);                            // boundaries run back
    EXPECT_THROW(read({1, 0xFF, 0xFF}), frame::FileDamaged);                              // a list past the end
}

TEST(BinTable, FindsThePageOfAPosition) {
    ByteBuilder b;
    b.u32be(100).u32be(200).u32be(300).u16be(7).u16be(8);
    MemorySource source(b.bytes());
    BinTable bins;
    bins.read(source, ByteOrder::Big, 0, 0, static_cast<DWORD>(b.size()));
    EXPECT_EQ(bins.pageFor(150), 7);
    EXPECT_EQ(bins.pageFor(200), 8);
    EXPECT_EQ(bins.pageFor(300), std::nullopt);
    EXPECT_EQ(bins.firstPage(), 7);
}

// Two pages of runs: page 1 covers 100 to 300, page 2 covers 300 to 400.
test::Bytes twoPages() {
    ByteBuilder b;
    b.padTo(512).u32le(100).u32le(200).u32le(300).u8(0).u8(128).padTo(1023).u8(2);
    b.u32le(300).u32le(400).u8(5).padTo(1535).u8(1);
    return b.bytes();
}

TEST(PropertyPageCursor, FindsTheRunOnThisPageOrTheNext) {
    MemorySource source(twoPages());
    PropertyPageCursor cursor;
    cursor.wanted = 1;
    cursor.seek(source, 250);
    EXPECT_EQ(cursor.runEnd(), 300u);
    EXPECT_EQ(cursor.entry(), 128);
    cursor.seek(source, 300);  // the page's last position belongs to the next page
    EXPECT_EQ(cursor.wanted, 2);
    EXPECT_EQ(cursor.runEnd(), 400u);
    EXPECT_EQ(cursor.lastApplied, PropertyPageCursor::kNoneApplied);
    EXPECT_FALSE(cursor.next());
}

TEST(PropertyPageCursor, RunCountThatDoesNotFitIsDamage) {
    test::Bytes bytes(1024, 0);
    bytes[1023] = 200;
    MemorySource source(bytes);
    PropertyPageCursor cursor;
    cursor.wanted = 1;
    EXPECT_THROW(cursor.seek(source, 0), frame::FileDamaged);
}

bool isBar(BYTE type) {
    return type == 4;
}

std::vector<LONG> positions(const std::vector<TabEntry>& tabs) {
    std::vector<LONG> p;
    for (const TabEntry& t : tabs) p.push_back(t.position);
    return p;
}

TEST(TabChange, DeletesWithToleranceAndMergesAdditions) {
    const struct {
        std::vector<LONG> stops;
        TabChange change;
        std::vector<LONG> expected;
    } cases[] = {
        {{1440, 1448, 1452}, {{1440}, {20}, {}}, {1452}},             // a tolerance of 20 reaches 10 either side
        {{720, 2160}, {{}, {}, {{1440, 0}}}, {720, 1440, 2160}},      // merged in order
        {{720, 2160}, {{}, {}, {{720, 2}, {1000, 4}}}, {720, 2160}},  // one replaces a stop; a bar is dropped
        {{720, 2160}, {{500, 720}, {}, {}}, {720, 2160}},             // a position with no stop stops the walk
        {{0, 720}, {{}, {}, {{1440, 0}}}, {720, 1440}},               // a stop at 0 is dropped by a merge
    };
    for (const auto& [stops, change, expected] : cases) {
        std::vector<TabEntry> tabs;
        for (const LONG p : stops) tabs.push_back({p, 0});
        applyTabChange(tabs, change, &isBar, 50);
        EXPECT_EQ(positions(tabs), expected);
    }
}

}  // namespace
}  // namespace vistrel::word
