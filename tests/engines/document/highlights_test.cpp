// The highlight list and its walk along the text, without a window.
#include <gtest/gtest.h>

#include "engines/document/highlights.h"

namespace vistrel::doc {
namespace {

HighlightRecord record(DWORD id, WORD from, WORD to, DWORD look = 0, WORD chunk = 0) {
    return HighlightRecord{id, from, chunk, to, chunk, 0, 0, look};
}

// The ids of the highlights that cover each place, as a walk from the start sees them step by step.
TEST(Highlights, WalkCrossesEachBoundaryOnceInOrder) {
    HighlightList list;
    list.add(1, record(1, 10, 20, 9 | (12 << 4)));                  // red on blue
    list.add(1, record(2, 10, 15, kNoTextColour | kNoBackground));  // same start: walked after the first
    list.add(2, record(3, 25, 99, 7));                              // an icon: a point
    list.add(3, record(4, 30, 40));
    list.add(1, record(5, 35, 50, 0));  // starts inside hidden text, which is walked first
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].record.endOffset, 25) << "an icon's end is its start";
    const auto id = [&](std::size_t k) { return list[list.chain()[k]].record.id; };
    EXPECT_EQ((std::vector<DWORD>{id(0), id(1), id(2), id(3), id(4)}), (std::vector<DWORD>{1, 2, 3, 4, 5}));

    HighlightWalk walk;
    ASSERT_TRUE(walk.start(&list, highlightKey(0, 0)));
    struct Step {
        WORD at;
        unsigned crossed;
        bool hidden;
        bool textOn;
    };
    const Step steps[] = {{5, 0, false, false},
                          {10, kCrossedColour, false, true},
                          {12, 0, false, true},
                          {20, kCrossedColour, false, false},
                          {25, kIconHere, false, false},
                          {26, 0, false, false},
                          {30, kCrossedHidden, true, false},
                          {40, kCrossedHidden, false, false},
                          {45, 0, false, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(walk.step(highlightKey(0, s.at)), s.crossed);
        EXPECT_EQ(walk.hidden, s.hidden);
        EXPECT_EQ(walk.textOn, s.textOn);
    }
    EXPECT_EQ(walk.icon, 7);

    // Started inside a highlight, the first step enters it; past every end there is nothing to walk.
    ASSERT_TRUE(walk.start(&list, highlightKey(0, 12)));
    EXPECT_EQ(walk.step(highlightKey(0, 12)), kCrossedColour);
    EXPECT_EQ(walk.text, RGB(255, 0, 0));
    EXPECT_EQ(walk.background, RGB(0, 0, 255));
    EXPECT_EQ(walk.colourSlot, 0);
    EXPECT_FALSE(walk.start(&list, highlightKey(1, 0)));
    EXPECT_EQ(walk.step(highlightKey(1, 5)), 0u);
}

TEST(Highlights, ColourWithNeitherColourIsCrossedButChangesNothing) {
    HighlightList list;
    list.add(1, record(1, 0, 10, kNoTextColour | kNoBackground | 0xFF));
    HighlightWalk walk;
    ASSERT_TRUE(walk.start(&list, 0));
    EXPECT_EQ(walk.step(highlightKey(0, 0)), kCrossedColour);
    EXPECT_FALSE(walk.textOn);
    EXPECT_FALSE(walk.backgroundOn);
}

TEST(Highlights, GoToChoosesByModeAndId) {
    HighlightList list;
    list.add(1, record(0x11, 100, 200));
    list.add(1, record(0x21, 10, 20));
    list.add(1, record(0x30, 300, 400));
    const HighlightKey inSecond = highlightKey(0, 150);
    struct Case {
        WORD how;
        DWORD id;
        std::optional<DWORD> found;
    };
    const Case cases[] = {
        {0x1001, 0, 0x21},             // every id matches the mask 0
        {0x1002, 0x01, 0x11},          // the last whose id has bit 0x01
        {0x2001, 0x30, 0x30},          // exactly
        {0x0001, 0x30, std::nullopt},  // neither way of matching: none
        {0x1004, 0, 0x30},             // next from inside a highlight: the one after it
        {0x1003, 0, 0x21},             // previous from inside: the one before it
        {0x1005, 0, std::nullopt},     // no such mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto slot = list.find(c.how, c.id, inSecond, inSecond);
        ASSERT_EQ(slot.has_value(), c.found.has_value());
        if (slot) {
            EXPECT_EQ(list[*slot].record.id, *c.found);
        }
    }
}

TEST(Highlights, ListHoldsAtMost2520) {
    HighlightList list;
    for (DWORD k = 0; k < 2521; ++k) list.add(1, record(k, static_cast<WORD>(k), static_cast<WORD>(k + 1)));
    EXPECT_EQ(list.size(), HighlightList::kMaxHighlights);
    EXPECT_TRUE(list.full());
    EXPECT_FALSE(list.add(1, record(9999, 0, 1)));
    list.clear();
    EXPECT_TRUE(list.add(1, record(1, 0, 1))) << "a cleared list takes highlights again";
}

}  // namespace
}  // namespace vistrel::doc
