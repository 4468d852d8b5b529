// What the spreadsheet filters share: headings, compressed numbers, text pieces and the walk over the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/sheet/common/cells.h"
#include "filters/sheet/common/grid_walk.h"

namespace vistrel::sheet {
namespace {

// A sink that writes what it is given as a line: '.' an empty cell, 'T' a text cell's pieces, '|' a cell break.
struct Sink {
    SOSlotTable slots;
    std::string log;
    WORD first = 0, last = 0xFFFE;
    // With 1, the first break answers 0 and the second answers 1. The decrement then leaves -1, so
    // later breaks answer 0 again.
    int stopAfter = -1;  // breaks until one answers 1

    Sink() {
        // The slot routines are plain functions without captures and find their sink through this
        // pointer. A copied Sink would still log into the original.
        slots.user1 = reinterpret_cast<SOUser>(this);
        slots.set(int(Slot::PutDataCell), slotRoutine<Slot::PutDataCell>([](const DataCell* c, SOUser u, SOUser) {
                      // A null cell and one with empty storage are both logged as '.'.
                      self(u).log += c && c->storage != StorageType::Empty ? "D" : ".";
                  }));
        slots.set(int(Slot::PutTextCell), slotRoutine<Slot::PutTextCell>([](const TextCellHeader*, WORD n, const BYTE*,
                                                                            WORD more, SOUser u, SOUser) {
                      self(u).log += "T" + std::to_string(n) + (more ? "+" : "");
                  }));
        slots.set(int(Slot::PutMoreText),
                  slotRoutine<Slot::PutMoreText>([](WORD n, const BYTE*, WORD more, SOUser u, SOUser) {
                      self(u).log += " " + std::to_string(n) + (more ? "+" : "");
                  }));
        slots.set(int(Slot::PutBreak), slotRoutine<Slot::PutBreak>([](WORD, DWORD, SOUser u, SOUser) -> WORD {
                      Sink& s = self(u);
                      s.log += "|";
                      return s.stopAfter >= 0 && s.stopAfter-- == 0 ? 1 : 0;
                  }));
        slots.set(int(Slot::GetInfo), slotRoutine<Slot::GetInfo>([](WORD, WORD* answer, SOUser u, SOUser) {
                      // The answer is the first and last column wanted; the defaults ask for far
                      // more columns than the test sheets have.
                      answer[0] = self(u).first;
                      answer[1] = self(u).last;
                  }));
    }
    static Sink& self(SOUser u) { return *reinterpret_cast<Sink*>(u); }
};

TEST(SheetCells, ColumnHeadingsRunFromAToIVAndOn) {
    // The letters count without a zero digit: 25 is Z, 26 starts again at AA, and after ZZ (26 +
    // 26 * 26 - 1 = 701) a third letter begins.
    const std::pair<unsigned, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},  {27, "AB"},  {51, "AZ"},
                                                      {52, "BA"}, {255, "IV"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [column, heading] : cases) EXPECT_EQ(columnLetters(column), heading) << column;
}

TEST(SheetCells, RkNumbersDecodeIntegersDoublesAndHundredths) {
    struct Case {
        DWORD rk;
        bool integer;
        double value;
    };
    // Bit 1 marks an integer in the upper 30 bits and bit 0 a division by 100. So 402 is 100 * 4 +
    // 2 and gives 100, and 403 gives 100 / 100 = 1. Without bit 1 the upper bits are the top of a
    // double, as 0x3FF00000 for 1.0.
    const Case cases[] = {
        {402, true, 100},          {403, true, 1},         {0x3FF00000, false, 1.0},
        {0x3FF00001, false, 0.01}, {0xFFFFFFFE, true, -1}, {0xC0000000, false, -2.0},
    };
    for (const Case& c : cases) {
        const RkNumber n = decodeRk(c.rk);
        EXPECT_EQ(n.isInteger, c.integer) << c.rk;
        EXPECT_DOUBLE_EQ(n.value(), c.value) << c.rk;
    }
}

TEST(SheetCells, LongTextsGoInPiecesOfAtMost128) {
    const std::vector<BYTE> text(300, 'x');
    Sink sink;
    const frame::Output out(sink.slots);
    // The last argument bounds the first piece: 80, then 128, then the remaining 92 make up 300.
    // An empty text still produces one text cell, of length 0.
    putText(out, TextCellHeader{}, text, 80);
    putText(out, TextCellHeader{}, std::span(text).first(128));
    putText(out, TextCellHeader{}, {});
    EXPECT_EQ(sink.log, "T80+ 128+ 92T128T0");
}

TEST(GridWalk, WritesOneCellPerColumnOfTheRangeAndStopsWhenABreakAsks) {
    Sink sink;
    sink.first = 2;
    sink.last = 4;
    const frame::Output out(sink.slots);
    GridCursor cursor{1, 0};
    GridWalk walk(out, cursor, 9);
    EXPECT_EQ(walk.range().first, 2);
    EXPECT_FALSE(walk.reachable(1, 1));  // before the range
    EXPECT_FALSE(walk.reachable(0, 3));  // behind the cursor
    // The walk writes columns 2 to 4 of row 1 and column 2 of row 2, four cells, and stops in
    // front of the target without writing it.
    ASSERT_EQ(walk.emptyUntil(2, 3), Flow::Continue);
    EXPECT_EQ(sink.log, ".|.|.|.|");
    EXPECT_TRUE(walk.at(2, 3));
    sink.stopAfter = 1;
    EXPECT_EQ(walk.emptyCell(), Flow::Continue);
    EXPECT_EQ(walk.completeRow(), Flow::Stop);  // the break after the row's last cell asked to stop
    // The cursor has already moved to the next row's start when the stop is reported, so going on
    // from it repeats no cell.
    EXPECT_EQ(cursor.row, 3u);
    EXPECT_EQ(cursor.column, 2);
    EXPECT_EQ(walk.completeRow(), Flow::Continue);  // at a row start: nothing to complete
    EXPECT_EQ(walk.emptyUntil(3, 4), Flow::Continue);
    EXPECT_TRUE(walk.at(3, 4));
    EXPECT_EQ(sink.log, ".|.|.|.|.|.|.|.|");
}

TEST(GridWalk, KeepsTheRangeWithinTheSheet) {
    // The sink's default last column, 0xFFFE, is cut to the sheet's own last column, 2.
    Sink sink;  // the reader names every column it could hold
    const frame::Output out(sink.slots);
    GridCursor cursor;
    GridWalk walk(out, cursor, 2);
    EXPECT_EQ(walk.range().last, 2);
    EXPECT_FALSE(walk.reachable(0, 3));
}

}  // namespace
}  // namespace vistrel::sheet
