// The Word for Windows 1 and 2 filter, through its module, on documents built from recipes.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/word/word_test_support.h"

namespace vistrel::test::word {
namespace {

// Character exceptions of Word 2: byte 0 inverts attributes, byte 1 bit 1 marks special characters.
const Bytes kBold = {0x01};
const Bytes kHidden = {0x80};
const Bytes kSpecial = {0x00, 0x02};

// A piece modifier that holds one property inline.
unsigned inlineModifier(unsigned code, unsigned operand) {
    return (code << 1) | (operand << 8);
}

WordRecipe plain(const std::string& text) {
    WordRecipe r;
    r.pieces = {{text}};
    return r;
}

TEST(WinWordFilter, ParagraphsEndAtCarriageReturnLineFeed) {
    // A lone CR or LF ends nothing; the last paragraph mark ends the document without a break of its own.
    EXPECT_EQ(winTrace(plain("One\r\nTwo\rThree\nFour\r\n")), "One\nTwoThreeFour");
    EXPECT_EQ(winTrace(plain("A\tb\x0b"
                             "c\x0c"
                             "d\x1e"
                             "e\xa0"
                             "f\r\n")),
              "A\tb<br>c<page>d<nbhy>e<nbsp>f");
}

TEST(WinWordFilter, RefusesEncryptedDocuments) {
    WordRecipe r = plain(winParagraph("secret"));
    r.encrypted = true;
    EXPECT_EQ(winTrace(r), "<refused -4>");
}

TEST(WinWordFilter, ReadsADocumentWithoutStyleSheet) {
    // Files written by other programs may leave out the style sheet; their text has the default properties.
    WordRecipe r = plain(winParagraph("No styles"));
    r.styleSheet = false;
    EXPECT_EQ(winTrace(r), "No styles");
}

TEST(WinWordFilter, CharacterExceptionsDifferByVersion) {
    // Bit 2 of byte 0 inverts strikeout in Word 1 only.
    for (const int version : {1, 2}) {
        WordRecipe r = plain(winParagraph("ab"));
        r.version = version;
        r.chars = {{1, {0x05}}, {4, {}}};
        EXPECT_EQ(winTrace(r), version == 1 ? "<b><s>a</b></s>b" : "<b>a</b>b") << version;
    }
}

TEST(WinWordFilter, FastSavedPiecesReadInOrder) {
    WordRecipe r;
    r.pieces = {{"Hello "}, {"fast "}, {winParagraph("world")}};
    r.chars = {{6, {}}, {10, kBold}, {20, {}}};
    EXPECT_EQ(winTrace(r), "Hello <b>fast</b> world");
}

TEST(WinWordFilter, PieceModifierDecidesWhatIsHidden) {
    // Hidden is tested after the piece's modifier: a fast save can hide text or show it again.
    WordRecipe hides;
    hides.pieces = {{"Shown "}, {"gone ", inlineModifier(67, 1)}, {winParagraph("end")}};
    EXPECT_EQ(winTrace(hides), "Shown end");

    WordRecipe shows;
    shows.pieces = {{"Shown "}, {"back ", inlineModifier(67, 0)}, {winParagraph("end")}};
    shows.chars = {{6, {}}, {11, kHidden}, {20, {}}};
    EXPECT_EQ(winTrace(shows), "Shown back end");
}

TEST(WinWordFilter, PieceModifierNamesAPropertyList) {
    WordRecipe r;
    r.pieces = {{"plain "}, {"bold ", 1}, {winParagraph("plain")}};  // bit 0: list 0
    r.propertyLists = {{60, 1}};
    EXPECT_EQ(winTrace(r), "plain <b>bold </b>plain");
}

TEST(WinWordFilter, FieldsShowTheirResults) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Page \x13 PAGE \x14"
         "3\x15.",
         "Page 3."},
        {"\x13 REF x \x14"
         "caf\xe9 \xff\x15",
         "café ÿ"},  // accents in a result
        {"\x13 IF \x13 PAGE \x14"
         "1\x15 = 1 \"yes\" \x14"
         "yes\x15!",
         "yes!"},  // a field inside the instruction
        {"a\x13SYMBOL 183 \\f \"Symbol\"\x15"
         "b",
         "a·b"},
    };
    for (const auto& [text, expected] : cases) {
        WordRecipe r = plain(winParagraph(text));
        r.chars = {{static_cast<unsigned>(text.size() + 2), kSpecial}};
        EXPECT_EQ(winTrace(r), expected) << text;
    }
}

TEST(WinWordFilter, SymbolFieldNamesItsFont) {
    const std::string text = "\x13SYMBOL 183 \\f \"Wingdings\"\x15\x13SYMBOL 65\x15";
    WordRecipe r = plain(winParagraph(text));
    r.chars = {{static_cast<unsigned>(text.size() + 2), kSpecial}};
    TraceOptions fonts;
    fonts.fonts = true;
    const std::string t = winTrace(r, fonts);
    EXPECT_NE(t.find("<font=Wingdings/4097>·<font=#0>"), std::string::npos) << t;
    EXPECT_NE(t.find("<font=SYMBOL/4103>A<font=#0>"), std::string::npos) << t;
}

TEST(WinWordFilter, StandardStylesTakeBuiltInDefaults) {
    // Three standard styles (codes 253 to 255) are stored without exceptions; code 0 is the plain style.
    WordRecipe r = plain(winParagraph("Heading") + winParagraph("Body"));
    r.standardStyles = 3;
    r.styles = {{0}, {0}, {0}, {}};
    r.paras = {{9, {}, 253}, {15, {}, 0}};
    EXPECT_EQ(winTrace(r), "<b>Heading\n</b>Body");
}

TEST(WinWordFilter, StylesBasedOnEachOtherEndTheirChain) {
    WordRecipe r = plain(winParagraph("x"));
    r.styles = {{1, Bytes{0x02}}, {0, Bytes{0x01}}};  // code 0 on code 1, code 1 on code 0
    r.paras = {{3, {}, 1}};
    EXPECT_EQ(winTrace(r), "<b>x");
}

TEST(WinWordFilter, TableRowsWithMergedCells) {
    // Cells end with 7; the row ends with a 7 in a paragraph that defines the row: three cells, all merged.
    Bytes row = {24, 1, 25, 1, 152, 41, 0, 3};
    for (const unsigned edge : {0u, 1000u, 2000u, 3000u}) row.insert(row.end(), {BYTE(edge), BYTE(edge >> 8)});
    for (const unsigned flags : {1u, 2u, 2u}) {
        row.insert(row.end(), {BYTE(flags), 0});
        row.insert(row.end(), 8, 0);
    }
    WordRecipe r = plain(std::string("A\x07"
                                     "B\x07"
                                     "C\x07\x07") +
                         winParagraph("After"));
    r.paras = {{2, {24, 1}}, {4, {24, 1}}, {6, {24, 1}}, {7, row}, {14, {}}};
    TraceOptions tables;
    tables.tables = true;
    EXPECT_EQ(winTrace(r, tables),
              "<table>A<cell>B<cell>C<cell><row left=0 height=0/1 gap=0 align=1 cells=3><cellinfo width=1000 merge=2>"
              "<cellinfo width=1000 merge=3><cellinfo width=1000 merge=1><row>\n</table>After");
}

// The codes that edit a defined row name their cells as a first cell and the cell past the last, in that order.
TEST(WinWordFilter, CellEditsReachTheCellsTheyName) {
    // Four cells 1000, 2000, 3000 and 4000 wide, none merged; the edits follow the definition.
    Bytes define = {152, 53, 0, 4};
    for (const unsigned edge : {0u, 1000u, 3000u, 6000u, 10000u}) {
        define.insert(define.end(), {BYTE(edge), BYTE(edge >> 8)});
    }
    define.insert(define.end(), 4 * 10, 0);
    const struct {
        Bytes edits;
        std::string cells;
    } cases[] = {
        {{159, 0, 1}, "<cellinfo width=2000 merge=0><cellinfo width=3000 merge=0><cellinfo width=4000 merge=0>"},
        {{161, 1, 3},
         "<cellinfo width=1000 merge=0><cellinfo width=2000 merge=2><cellinfo width=3000 merge=1>"
         "<cellinfo width=4000 merge=0>"},
        {{161, 0, 4, 162, 1, 3},
         "<cellinfo width=1000 merge=2><cellinfo width=2000 merge=0><cellinfo width=3000 merge=0>"
         "<cellinfo width=4000 merge=1>"},
    };
    for (const auto& [edits, cells] : cases) {
        Bytes row = {24, 1, 25, 1};
        row.insert(row.end(), define.begin(), define.end());
        row.insert(row.end(), edits.begin(), edits.end());
        WordRecipe r = plain(std::string("A\x07"
                                         "B\x07"
                                         "C\x07"
                                         "D\x07\x07") +
                             winParagraph("After"));
        r.paras = {{2, {24, 1}}, {4, {24, 1}}, {6, {24, 1}}, {8, {24, 1}}, {9, row}, {16, {}}};
        const std::string t = winTrace(r, {.tables = true});
        const std::size_t first = t.find("<cellinfo");
        ASSERT_NE(first, std::string::npos) << t;
        EXPECT_EQ(t.substr(first, t.rfind("<row>") - first), cells) << t;
    }
}

// A picture's size on the page is its goal size less its crops, scaled per mille. The widest fields a header
// can hold multiply past 32 bits and must still come out whole. The header follows the main text.
TEST(WinWordFilter, PictureSizeIsItsGoalLessItsCropsScaled) {
    struct Case {
        unsigned goal, scale;
        int crop;  // at both ends
        const char* expected;
    };
    const Case cases[] = {
        {2880, 500, 0, "<graphic format=5000 2880x2880 scaled=1440x1440>"},
        {2880, 1000, 720, "<graphic format=5000 2880x2880 scaled=1440x1440>"},
        {65535, 65535, -32768, "<graphic format=5000 65535x65535 scaled=8589737x8589737>"},
    };
    for (const auto& [goal, scale, crop, expected] : cases) {
        ByteBuilder header;
        header.u32le(64).u16le(46).u16le(8).padTo(28).u16le(goal).u16le(goal).u16le(scale).u16le(scale);
        for (int side = 0; side < 4; ++side) header.u16le(static_cast<unsigned>(crop) & 0xFFFF);
        header.padTo(64);
        const std::string text = "\x01\r\n";
        WordRecipe r = plain(text + header.str());
        r.mainTextLength = static_cast<unsigned>(text.size());
        const unsigned position = 512 + r.mainTextLength;  // where the recipe stores the text
        ByteBuilder picture;
        picture.u8(0).u8(0x02).padTo(14).u16le(position).u8(0);
        r.chars = {{1, picture.bytes()}, {r.mainTextLength, {}}};
        EXPECT_NE(winTrace(r, {.pictures = true}).find(expected), std::string::npos) << winTrace(r, {.pictures = true});
    }
}

TEST(WinWordFilter, WordOneHasThreeBuiltInFonts) {
    WordRecipe r = plain(winParagraph("x"));
    r.version = 1;
    r.fonts = {"Courier", "A name longer than twenty bytes"};
    TraceOptions fonts;
    fonts.fonts = true;
    const std::string t = winTrace(r, fonts);
    EXPECT_EQ(t.substr(0, t.find("<size")),
              "<fontdef 0 2 Tms Rmn><fontdef 1 7 Symbol><fontdef 2 3 Helv><fontdef 3 4130 Courier>"
              "<fontdef 4 4130 A name longer than t>");
}

TEST(WinWordFilter, ResumesAnywhereInAFastSavedDocument) {
    // Steps that start in any piece, the last one too, take the formatting of the runs they start in.
    WordRecipe r;
    r.pieces = {{winParagraph("First")}, {"Second "}, {winParagraph("part") + winParagraph("Last")}};
    r.chars = {{7, {}}, {14, kBold}, {30, {}}};
    r.paras = {{7, {5, 1}}, {20, {17, 0xA0, 0x05}}, {26, {5, 2}}};
    for (const std::string& fault : checkRecipe("RF70WIND", winWordFile(r), 1065)) ADD_FAILURE() << fault;
    WordRecipe lastPieceBold = r;
    lastPieceBold.chars = {{20, {}}, {26, kBold}};
    for (const std::string& fault : checkRecipe("RF70WIND", winWordFile(lastPieceBold), 1065)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace vistrel::test::word
