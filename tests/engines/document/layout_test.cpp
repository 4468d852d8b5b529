// Line layout on the off-screen display: where lines break and where runs stand, asserted from the widths the
// font reports rather than from its exact shapes; and chunks of every odd kind a filter can cause laid out to
// their end.
#include <gtest/gtest.h>

#include <numeric>

#include "engines/document/columns.h"
#include "engines/document/draw.h"
#include "engines/document/layout.h"
#include "tests/support/bytes.h"

namespace vistrel::doc {
namespace {

// A text chunk written token by token.
class ChunkRecipe {
public:
    // Each writer appends to the same buffer and returns the recipe, so the order of a chain is
    // the order of the bytes. Text goes in as it stands, one byte per character, which lets tests
    // count offsets by hand.
    ChunkRecipe& text(std::string_view s) {
        b_.text(s);
        return *this;
    }
    // Writes just the two-byte head of a token. The caller must append the token's operands
    // straight after it, or the following bytes take their place; the test of odd chunks relies on
    // this to make damaged tokens.
    ChunkRecipe& token(Token t) {
        b_.u8(kTokenLead).u8(static_cast<BYTE>(t));
        return *this;
    }
    ChunkRecipe& tab() { return special(SpecialChar::Tab); }
    // Four bytes in all: lead, token, flags, character. A tab therefore moves every later offset
    // on by 4.
    ChunkRecipe& special(SpecialChar c, BYTE flags = 1) {
        token(Token::Special).u8(flags).u8(static_cast<BYTE>(c));
        return *this;
    }
    ChunkRecipe& brk(BreakType type) {
        token(Token::Break).u8(static_cast<BYTE>(type));
        return *this;
    }
    ChunkRecipe& attr(CharAttr a, bool on) {
        token(Token::CharAttr).u8(static_cast<BYTE>(a)).u8(on ? 1 : 0);
        return *this;
    }
    ChunkRecipe& height(WORD halfPoints) {
        token(Token::CharHeight).u16(halfPoints);
        return *this;
    }
    // The count goes before the stops, and each stop takes 10 bytes: three words and a 32-bit
    // position in twips. A list of one stop is thus 2 + 2 + 10 = 14 bytes long.
    ChunkRecipe& tabs(std::initializer_list<TabStop> stops) {
        token(Token::TabStops).u16(static_cast<WORD>(stops.size()));
        for (const TabStop& s : stops)
            u16(static_cast<WORD>(s.type)).u16(s.alignChar).u16(s.leaderChar).u32(s.position);
        return *this;
    }
    ChunkRecipe& align(ParaAlign a) {
        token(Token::ParaAlign).u16(static_cast<WORD>(a));
        return *this;
    }
    // All three indents are in twips and may be negative.
    ChunkRecipe& indents(LONG left, LONG right, LONG first) {
        token(Token::ParaIndents).u32(left).u32(right).u32(first);
        return *this;
    }
    ChunkRecipe& position(DWORD kind, LONG x, LONG y) {
        token(Token::GotoPosition).u32(static_cast<LONG>(kind)).u32(x).u32(y);
        return *this;
    }
    ChunkRecipe& u8(unsigned v) {
        b_.u8(v);
        return *this;
    }
    ChunkRecipe& u16(unsigned v) {
        b_.u16le(v);
        return *this;
    }
    // Takes a signed value because indents and positions can be negative. The cast keeps the bit
    // pattern, so -720 is written as 0xFFFFFD30, low byte first.
    ChunkRecipe& u32(LONG v) {
        b_.u32le(static_cast<std::uint32_t>(v));
        return *this;
    }
    // Leaves the recipe as it was, so a test can lay a recipe out and later take its bytes again
    // to ask for columns.
    ChunkBytes chunk() const { return ChunkBytes(b_.bytes().data(), b_.size(), b_.size()); }

private:
    test::ByteBuilder b_;
};

// Lays chunks out against the screen's device context. Tests change params before they call
// layOut, which reads them at the call; gtest builds a new fixture for each test, so such changes
// do not carry over.
class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        // A fatal failure here keeps gtest from running the test body, which would otherwise
        // measure with a null device context.
        ASSERT_TRUE(dc);
        params.device = dc;
        params.fonts = &fonts;
        params.fontTable = &fontTable;
        // A whole-number division: at 96 dots per inch a unit is 1440 / 96 = 15 twips. Expected
        // places must divide by this same value to round as the layout does.
        params.twipsPerUnit = 1440 / GetDeviceCaps(dc, LOGPIXELSY);
        // With the limit at 410, a line without indents has 400 units of room.
        params.leftMargin = 10;
        params.rightLimit = 410;
    }
    void TearDown() override {
        // The font cache is emptied while the device context it measured with still exists.
        fonts.clear();
        DeleteDC(dc);
    }
    // Starts from a default TextState, so nothing set in one chunk reaches the next.
    ChunkLayout layOut(const ChunkRecipe& r) { return layOutChunk(r.chunk(), TextState{}, params); }
    // Adds up the widths of the single characters in the given font, the default one if none is
    // named. The cast to BYTE keeps characters above 127 from becoming negative. Tests compare
    // against this sum, so they hold for whichever font the system supplies.
    int width(std::string_view s, RunFont f = {}) {
        const FontMetrics& m = fonts.metrics(f, dc);
        int w = 0;
        for (const char c : s) w += m.width(static_cast<BYTE>(c));
        return w;
    }

    HDC dc{};
    FontCache fonts;
    FontTable fontTable;
    LayoutParams params;
};

// Run positions count from the start of the line, not from the window: a left stop at 2880 twips
// gives 192 at 15 twips per unit, without the margin of 10.
TEST_F(Layout, RightCentreAndLeftStopsPlaceTheTextAfterTheTab) {
    const int T = params.twipsPerUnit;
    struct Case {
        TabType type;
        const char* after;
        int expectedEnd;  // where the text after the tab ends; -1: check its start instead
        int expectedStart;
    };
    // The two right-aligned cases differ only in the length of the text: its end must stay on the
    // stop while its start moves left.
    const Case cases[] = {
        {TabType::Right, "b", 2880 / T, -1},
        {TabType::Right, "bbb", 2880 / T, -1},
        {TabType::Left, "b", -1, 2880 / T},
    };
    for (const auto& c : cases) {
        const ChunkLayout l =
            layOut(ChunkRecipe().tabs({{c.type, 0, 0, 2880}}).text("a").tab().text(c.after).brk(BreakType::Paragraph));
        ASSERT_EQ(l.lines.size(), 1u);
        ASSERT_EQ(l.lines[0].runs.size(), 2u);
        // Qualified because gtest's Test class, the base of this fixture, has a member named Run
        // that would hide the type.
        const doc::Run& run = l.lines[0].runs[1];
        if (c.expectedEnd >= 0) {
            EXPECT_EQ(run.x + width(c.after), c.expectedEnd) << c.after;
        } else {
            EXPECT_EQ(run.x, c.expectedStart) << c.after;
        }
    }
    // Centred text wider than twice the way to the stop starts at the tab, never left of it.
    const ChunkLayout centred = layOut(ChunkRecipe()
                                           .tabs({{TabType::Centre, 0, 0, 1440}})
                                           .text("abcdefgh")
                                           .tab()
                                           .text("a much wider centred text than the room")
                                           .brk(BreakType::Paragraph));
    ASSERT_EQ(centred.lines[0].runs.size(), 2u);
    EXPECT_EQ(centred.lines[0].runs[1].x, width("abcdefgh"));
}

TEST_F(Layout, TabsBeyondTheListAdvanceByDefaultStops) {
    const int T = params.twipsPerUnit;
    ChunkRecipe r;
    r.tabs({{TabType::Default, 0, 0, 0}});
    for (int k = 0; k < 24; ++k) r.text("x").tab();
    r.brk(BreakType::Paragraph);
    // The 24 default stops reach 24 * 720 = 17280 twips, 1152 units at 15 twips each, which would
    // wrap at the usual limit of 410.
    params.rightLimit = 30000;
    const ChunkLayout l = layOut(r);
    ASSERT_EQ(l.lines.size(), 1u);
    // The 24 texts and the empty run that follows the last tab.
    ASSERT_EQ(l.lines[0].runs.size(), 25u);
    // Stop k lies at k * 720 twips, so 48, 96, 144 and so on at 15 twips per unit. This holds
    // because one "x" is narrower than the distance between two stops.
    for (std::size_t k = 1; k < 25; ++k) EXPECT_EQ(l.lines[0].runs[k].x, static_cast<int>(k) * (720 / T)) << k;
}

TEST_F(Layout, LinesBreakAtBlanksWhichStayOutsideTheWidth) {
    ChunkRecipe r;
    for (int k = 0; k < 40; ++k) r.text("word ");
    r.brk(BreakType::Paragraph);
    const ChunkLayout l = layOut(r);
    ASSERT_GT(l.lines.size(), 2u);
    const int available = params.rightLimit - params.leftMargin;
    std::size_t next = l.lines[0].start;
    for (const Line& line : l.lines) {
        // The lines join without a gap: the blank at a break belongs to the bytes of the line
        // before it, though not to its width.
        EXPECT_EQ(line.start, next);
        EXPECT_LE(line.width, available);
        // A line of n words measures n - 1 times "word " plus one "word", so the remainder is the
        // bare word. If "word " were 30 wide and "word" 27, three words would give 87, and 87 % 30
        // = 27; a counted trailing blank would leave 0.
        EXPECT_EQ(line.width % width("word "), width("word")) << "trailing blanks are not counted";
        EXPECT_EQ(line.x, params.leftMargin);
        next = line.end;
    }
    EXPECT_TRUE(l.lines.front().flags & kFirstLine);
    EXPECT_TRUE(l.lines.back().flags & kLastLine);
}

TEST_F(Layout, AWordLongerThanTheLineBreaksAfterTheLastCharacterThatFits) {
    // The room equals ten letters exactly, so this also checks that text which just fits is not
    // broken early.
    params.rightLimit = params.leftMargin + width("abcdefghij");
    const ChunkLayout l = layOut(ChunkRecipe().text("abcdefghijklmnopqrstuvwxyz").brk(BreakType::Paragraph));
    ASSERT_GE(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[0].end - l.lines[0].start, 10u);
    EXPECT_EQ(l.lines[0].width, width("abcdefghij"));
    // However narrow the line, it keeps its first three characters.
    params.rightLimit = params.leftMargin;
    // There is no room at all here. Keeping at least three characters makes every line move
    // forward, so the six letters end up as two lines of three.
    const ChunkLayout narrow = layOut(ChunkRecipe().text("abcdef").brk(BreakType::Paragraph));
    ASSERT_EQ(narrow.lines.size(), 2u);
    EXPECT_EQ(narrow.lines[0].end, 3u);
}

TEST_F(Layout, AlignmentAndIndentsPlaceTheLine) {
    const int T = params.twipsPerUnit;
    // The recipe is taken by value because text and brk add to it. The plain auto return copies
    // the line out of the layout, which is gone when the lambda returns.
    const auto lineOf = [&](ChunkRecipe r) { return layOut(r.text("abc").brk(BreakType::Paragraph)).lines.at(0); };
    EXPECT_EQ(lineOf(ChunkRecipe().align(ParaAlign::Right)).x, params.rightLimit - width("abc"));
    EXPECT_EQ(lineOf(ChunkRecipe().align(ParaAlign::Right).indents(0, 1440, 0)).x,
              params.rightLimit - 1440 / T - width("abc"));
    const int centre = lineOf(ChunkRecipe().align(ParaAlign::Centre)).x;
    // Halving the spare room may round by one unit either way.
    EXPECT_NEAR(centre, params.leftMargin + (params.rightLimit - params.leftMargin - width("abc")) / 2.0, 1);
    // A negative first-line indent becomes 0: the first line starts at the margin.
    EXPECT_EQ(lineOf(ChunkRecipe().indents(720, 0, -720)).x, params.leftMargin);
    // The first-line indent counts from the margin and replaces the left indent: 1440 twips give
    // 96 units at 15 twips each, where adding the two would give 2160 twips, or 144 units.
    EXPECT_EQ(lineOf(ChunkRecipe().indents(720, 0, 1440)).x, params.leftMargin + 1440 / T);
}

TEST_F(Layout, HeightsFollowTheLargestFontOfTheLine) {
    const ChunkLayout small = layOut(ChunkRecipe().text("abc").brk(BreakType::Paragraph));
    const ChunkLayout mixed =
        layOut(ChunkRecipe().text("a").height(48).text("b").height(20).text("c").brk(BreakType::Paragraph));
    // Sizes are in half points, so 48 is 24 points. The largest run stands in the middle of the
    // line, so neither the first nor the last font can give the right height by chance.
    RunFont big;
    big.halfPoints = 48;
    EXPECT_EQ(mixed.lines[0].height, fonts.metrics(big, dc).height);
    EXPECT_GT(mixed.lines[0].height, small.lines[0].height);
}

// Whatever a filter writes, the chunk is laid out to its end.
TEST_F(Layout, OddChunksAreLaidOutToTheirEnd) {
    ChunkRecipe manyRuns;
    for (int k = 0; k < 1500; ++k) manyRuns.text("r").tab();
    ChunkRecipe sizes;
    sizes.height(0).text("zero").height(65535).text("huge").brk(BreakType::Paragraph);
    ChunkRecipe unknownFont;
    unknownFont.token(Token::Font).u32(12345).text("text").brk(BreakType::Paragraph);
    ChunkRecipe unknownTokens;
    // Ends with two lead bytes in a row, the second standing where a token's number is expected.
    unknownTokens.token(static_cast<Token>(0x42))
        .text("a")
        .token(static_cast<Token>(0x09))
        .u8(kTokenLead)
        .u8(kTokenLead);
    ChunkRecipe cutToken;
    // Announces 5000 tab stops and then ends, so the count promises far more bytes than the chunk
    // holds.
    cutToken.text("a").token(Token::TabStops).u16(5000);
    ChunkRecipe rowWithoutEnd;
    rowWithoutEnd.token(Token::TableBegin).u32(0);
    for (int k = 0; k < 300; ++k) rowWithoutEnd.text("cell").brk(BreakType::TableCell);
    ChunkRecipe tokensOnly;
    tokensOnly.align(ParaAlign::Centre).attr(CharAttr::Bold, true);
    const ChunkRecipe* recipes[] = {&manyRuns, &sizes,         &unknownFont, &unknownTokens,
                                    &cutToken, &rowWithoutEnd, &tokensOnly};
    // No row format is available, so the unfinished row has to be laid out without one.
    params.rowFormat = [](DWORD, DWORD) -> std::optional<RowFormat> { return std::nullopt; };
    for (const ChunkRecipe* r : recipes) {
        const ChunkBytes chunk = r->chunk();
        const ChunkLayout l = layOutChunk(chunk, TextState{}, params);
        std::size_t end = 0;
        for (const Line& line : l.lines) {
            // Bytes may be left out between two lines but never covered twice, and the next check
            // wants each line to hold at least one byte. Together they show that the layout always
            // moves forward.
            EXPECT_GE(line.start, end);
            EXPECT_GT(line.end, line.start);
            EXPECT_GT(line.height, 0);
            end = line.end;
        }
        EXPECT_LE(end, chunk.size() - 2);
    }
    // Tokens without any text or break make no line.
    EXPECT_TRUE(layOutChunk(tokensOnly.chunk(), TextState{}, params).lines.empty());
}

TEST_F(Layout, ATableRowIsOneLineWithItsCellsSideBySide) {
    const int T = params.twipsPerUnit;
    RowFormat format;
    format.gap = 100;
    // The left edges are running sums of these widths: 0, 1440 and 4320 twips, or 0, 96 and 288
    // units at 15 twips each.
    for (const WORD w : {1440, 2880, 1440}) format.cells.push_back(TableCellInfo{w, 0, 0, {}, {}, {}, {}});
    // The lambda refers to the local format, so layouts that use it must be made before the test
    // returns.
    params.rowFormat = [&](DWORD, DWORD) -> std::optional<RowFormat> { return format; };
    params.rightLimit = 2000;
    ChunkRecipe r;
    r.token(Token::TableBegin).u32(0);
    for (int row = 0; row < 2; ++row) {
        r.text("one")
            .brk(BreakType::TableCell)
            .text("two words that wrap inside the cell and more")
            .brk(BreakType::TableCell);
        r.text("three").brk(BreakType::TableCell).brk(BreakType::TableRow);
    }
    r.token(Token::TableEnd).text("after").brk(BreakType::Paragraph);
    const ChunkLayout l = layOut(r);
    ASSERT_EQ(l.lines.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        const Line& row = l.lines[k];
        EXPECT_TRUE(row.flags & kTableRow);
        ASSERT_EQ(row.cells.size(), 3u);
        EXPECT_EQ(row.cells[1].left, 1440 / T);
        EXPECT_EQ(row.cells[2].left, 4320 / T);
        EXPECT_GT(row.cells[1].lines.size(), 1u);
        // The wrapped cell is the tallest and sets the height of the whole row.
        EXPECT_EQ(row.height, row.cells[1].height);
        // Text must stop one gap short of the cell's right edge: 288 - 6 = 282 at 15 twips per
        // unit. Each term is divided on its own, so the rounding matches.
        for (const Line& line : row.cells[1].lines) EXPECT_LE(line.x + line.width, 4320 / T - 100 / T);
        EXPECT_EQ(row.state.table.row, k);
    }
    EXPECT_FALSE(l.lines[2].flags & kTableRow);
}

// A row format whose cells together are wider than 32 bits of twips, as a damaged file can give it, still places
// the row and its cells.
TEST_F(Layout, ARowWiderThanThirtyTwoBitsOfTwipsIsLaidOut) {
    RowFormat format;
    // The widths sum to 40000 * 65535 = 2621400000 twips, past the signed 32-bit limit of
    // 2147483647. Only two cells of each row are filled, so the format describes far more cells
    // than the text has.
    format.cells.assign(40000, TableCellInfo{65535, 0, 0, {}, {}, {}, {}});
    params.rowFormat = [&](DWORD, DWORD) -> std::optional<RowFormat> { return format; };
    ChunkRecipe r;
    r.token(Token::TableBegin).u32(0);
    for (int row = 0; row < 2; ++row)
        r.text("a").brk(BreakType::TableCell).text("b").brk(BreakType::TableCell).brk(BreakType::TableRow);
    r.token(Token::TableEnd).text("after").brk(BreakType::Paragraph);
    const ChunkLayout l = layOut(r);
    ASSERT_EQ(l.lines.size(), 3u);
    const Line& second = l.lines[1];
    ASSERT_EQ(second.cells.size(), 2u);
    EXPECT_EQ(second.cells[1].left, 65535 / params.twipsPerUnit);
    // Both rows share one format, so the second must find the first at its own left edge.
    EXPECT_EQ(second.previousRowX, second.x);
}

TEST_F(Layout, PositionTokensPlaceTheFirstLineOfTheirParagraph) {
    const int T = params.twipsPerUnit;
    struct Case {
        std::vector<std::pair<DWORD, LONG>> positions;  // kind, vertical
        WORD flags;
        int y;
    };
    const Case cases[] = {
        {{{2, 2880}}, kPlacedOnPage, 2880 / T},
        {{{4, 1440}}, kPlacedFromHere, 1440 / T},
        {{{0, 1440}}, 0, 0},
        {{{1, 0}}, 0, 0},
        // A horizontal position after a vertical one leaves the line where the vertical one put it.
        {{{2, 2880}, {1, 0}}, kPlacedOnPage, 2880 / T},
    };
    for (const Case& c : cases) {
        ChunkRecipe r;
        for (const auto& [kind, y] : c.positions) r.position(kind, 720, y);
        // Enough words to wrap, since the check on the second line needs one.
        for (int k = 0; k < 30; ++k) r.text("word ");
        const ChunkLayout l = layOut(r.brk(BreakType::Paragraph));
        ASSERT_GT(l.lines.size(), 1u);
        // The mask drops the other flags a first line carries. Of the kinds tried here, 2 places
        // the line on the page and 4 from the current place, while 0 and 1 set no vertical
        // position.
        EXPECT_EQ(l.lines[0].flags & (kPlacedOnPage | kPlacedFromHere), c.flags) << c.positions.size();
        EXPECT_EQ(l.lines[0].y, c.y);
        EXPECT_EQ(l.lines[1].flags & (kPlacedOnPage | kPlacedFromHere), 0) << "only the first line";
    }
    // Inside the text a position token takes no room and places nothing.
    const ChunkLayout inside =
        layOut(ChunkRecipe().text("ab").position(2, 0, 2880).text("cd").brk(BreakType::Paragraph));
    ASSERT_EQ(inside.lines.size(), 1u);
    EXPECT_EQ(inside.lines[0].flags & kPlacedOnPage, 0);
    EXPECT_EQ(inside.lines[0].width, width("abcd"));
}

TEST_F(Layout, ColumnsAreTheDrawnItemsAndTheLinesEnd) {
    // a b [bold] [tab] c [paragraph end]: offsets 0, 1, 2, 6, 10, 11.
    const ChunkRecipe r = ChunkRecipe().text("ab").attr(CharAttr::Bold, true).tab().text("c").brk(BreakType::Paragraph);
    const ChunkBytes chunk = r.chunk();
    const ChunkLayout l = layOutChunk(chunk, TextState{}, params);
    ASSERT_EQ(l.lines.size(), 1u);
    const std::vector<std::size_t> columns = lineColumns(chunk, l.lines[0]);
    // Offset 2 is missing because the bold token draws nothing; the tab is an item of its own at
    // 6. The last column, 11, is the paragraph end, where the line stops.
    EXPECT_EQ(columns, (std::vector<std::size_t>{0, 1, 6, 10, 11}));
    EXPECT_EQ(columnOf(columns, 2), 2u) << "a token stands before the next column";
    // An offset past the line gives the last column.
    EXPECT_EQ(columnOf(columns, 4000), 4u);

    // A wrapped line ends where the next begins.
    ChunkRecipe words;
    for (int k = 0; k < 30; ++k) words.text("word ");
    const ChunkBytes wordsChunk = words.brk(BreakType::Paragraph).chunk();
    const ChunkLayout wrapped = layOutChunk(wordsChunk, TextState{}, params);
    ASSERT_GT(wrapped.lines.size(), 1u);
    EXPECT_EQ(lineColumns(wordsChunk, wrapped.lines[0]).back(), wrapped.lines[1].start);
}

TEST_F(Layout, TheDocumentReachesPastItsWidestLine) {
    // The least reach is a quarter more than the right limit: 410 * 5 / 4 = 512 in whole numbers.
    EXPECT_EQ(layOut(ChunkRecipe().text("short").brk(BreakType::Paragraph)).widest, params.rightLimit * 5 / 4);
    // A row wider than the window reaches as far as the row.
    RowFormat format;
    // Together 8640 twips, or 576 units at 15 twips each, which is beyond 512, so here the row
    // decides the reach.
    for (const WORD w : {2880, 2880, 2880}) format.cells.push_back(TableCellInfo{w, 0, 0, {}, {}, {}, {}});
    params.rowFormat = [&](DWORD, DWORD) -> std::optional<RowFormat> { return format; };
    ChunkRecipe r;
    r.token(Token::TableBegin).u32(0);
    for (int k = 0; k < 3; ++k) r.text("cell").brk(BreakType::TableCell);
    r.brk(BreakType::TableRow).token(Token::TableEnd);
    const ChunkLayout wide = layOut(r);
    ASSERT_FALSE(wide.lines.empty());
    const Line& row = wide.lines[0];
    const std::vector<std::size_t> columns = lineColumns(r.chunk(), row);
    EXPECT_EQ(columns.size(), 4u) << "the cells' starts and the row's end";
    EXPECT_GT(row.x + row.width, params.rightLimit * 5 / 4);
    EXPECT_EQ(wide.widest, row.x + row.width);
}

// A drawn-line token fills its rectangle on paper, from the page's top edge, shaded; on screen it draws nothing.
TEST_F(Layout, DrawnLinesFillOnPaperOnly) {
    const HDC memory = CreateCompatibleDC(dc);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
    // compatible with that would lose the colours checked below.
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 100);
    const HBITMAP old = SelectObject(memory, bitmap);
    // One logical unit is now a twip and y grows upwards, hence the target's scale of 1, its
    // downward step of -1 and the negative heights below.
    SetMapMode(memory, MM_TWIPS);
    const int twips = 1440 / GetDeviceCaps(dc, LOGPIXELSY);  // per pixel
    const auto rule = [](COLORREF colour, WORD shade) {
        ChunkRecipe r;
        r.token(Token::DrawLine).u32(3).u32(150).u32(300).u32(static_cast<LONG>(colour)).u16(shade).u32(1500).u32(300);
        return r.brk(BreakType::Paragraph).chunk();
    };
    DrawTarget t;
    t.dc = memory;
    t.fonts = &fonts;
    t.measure = dc;
    t.fontTable = &fontTable;
    t.twipsPerUnit = 1;
    t.down = -1;
    struct Case {
        COLORREF colour;
        WORD shade;
        bool paper;
        COLORREF expected;
    };
    // Black is thinned towards white, 255 - 64 = 191 in each channel, while blue is darkened, 255
    // * 128 / 255 = 128, with red and green staying 0.
    const Case cases[] = {
        {RGB(0, 0, 0), 255, true, RGB(0, 0, 0)},
        {RGB(0, 0, 0), 64, true, RGB(191, 191, 191)},
        {RGB(0, 0, 255), 128, true, RGB(0, 0, 128)},
        {RGB(0, 0, 0), 255, false, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const RECT all{0, 0, 200 * twips, -100 * twips};
        // Painted white again for each case, so that a rectangle from an earlier case cannot pass
        // for this one's.
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const ChunkBytes chunk = rule(c.colour, c.shade);
        const ChunkLayout l = layOutChunk(chunk, TextState{}, params);
        ASSERT_FALSE(l.lines.empty());
        // A page origin marks the target as paper; without one the same token must leave the
        // bitmap white.
        t.page = c.paper ? std::optional<POINT>(POINT{0, 0}) : std::nullopt;
        drawLine(t, chunk, l.lines[0], 0, 0);
        // Inside: 150 to 1650 twips across, 300 to 600 down; outside: just above it.
        EXPECT_EQ(GetPixel(memory, 900, -450), c.expected) << c.shade;
        EXPECT_EQ(GetPixel(memory, 900, -300 + 2 * twips), RGB(255, 255, 255));
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace
}  // namespace vistrel::doc
