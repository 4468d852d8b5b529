// The Mac Word 4 and 5 filter, through its module, on documents built from recipes.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/word/word_test_support.h"

namespace vistrel::test::word {
namespace {

// Character exceptions: byte 1 sets attributes, byte 2 holds presence flags.
const Bytes kBold = {0x80};
// Takes effect from the run that names it until that run's end; a following run with empty
// exceptions brings plain text back.
const Bytes kHidden = {0x01};

WordRecipe plain(const std::string& text) {
    WordRecipe r;
    r.pieces = {{text}};
    return r;
}

TEST(MacWordFilter, ParagraphsEndAtReturnAndCellEnd) {
    EXPECT_EQ(macTrace(plain("One\rTwo\x07Three\tfour\x0b"
                             "five\xca"
                             "six\r")),
              "One\nTwo\nThree\tfour<br>five<nbsp>six\n");
    // Bytes above 0x7F are read as Mac characters: 0x8E is é, and the curly quotes 0xD2 and 0xD3
    // come out straight.
    EXPECT_EQ(macTrace(plain("Caf\x8e \xd2quoted\xd3\r")), "Café \"quoted\"\n");
}

TEST(MacWordFilter, DocumentMayFollowAHeader) {
    WordRecipe r = plain("Behind a header\r");
    r.header128 = true;
    EXPECT_EQ(macTrace(r), "Behind a header\n");
    EXPECT_EQ(trace("RF70MWRD", Bytes(600, 0)), "<refused -2>");
}

TEST(MacWordFilter, TextStoredBehindTheMainTextIsLeftOut) {
    WordRecipe r = plain("Body\rNote\r");
    r.trailingLengths[0] = 4;
    EXPECT_EQ(macTrace(r), "Body\n");
}

TEST(MacWordFilter, HiddenTextIsMarkedHiddenWhateverItsBytes) {
    WordRecipe r = plain(
        "a\xd2"
        "b\xd3\xff\tc\r");
    // Each run gives the position just past its last character. The seven bytes from a to c are
    // hidden, and the return, up to 8, is not, so the paragraph still ends in the output.
    r.chars = {{7, kHidden}, {8, {}}};
    EXPECT_EQ(macTrace(r), "<hidden a><hidden \"><hidden b><hidden \"><hidden <?>><hidden \t><hidden c>\n");
}

TEST(MacWordFilter, ParagraphPropertiesGoOutAsTheyChange) {
    WordRecipe r = plain("Exact\rTabbed\r");
    const Bytes exactly = {20, 0xFE, 0xE8};                              // line spacing -280: exactly 280
    // Operands are stored high byte first, so 0x02 0xD0 is 720. The 5 counts the bytes after it
    // that belong to the tab change: no deletions, one addition, its position and its type.
    const Bytes tabs = {15, 5, 0, 1, 0x02, 0xD0, 0x20, 17, 0x01, 0x68};  // a centred stop at 720; left indent 360
    r.paras = {{6, exactly}, {13, tabs}};
    TraceOptions paragraphs;
    paragraphs.paragraphs = true;
    const std::string t = macTrace(r, paragraphs);
    EXPECT_NE(t.find("<spacing=3,280,0,0><align=left><tabs=>Exact"), std::string::npos) << t;
    // No align tag appears because left still holds, while spacing falls back to 2,240 as the
    // exact 280 ends with the first paragraph.
    EXPECT_NE(t.find("\n<tabs=3@720/32><indents=360,0,360><spacing=2,240,0,0>Tabbed"), std::string::npos) << t;
}

TEST(MacWordFilter, EveryStepStartsWithTheHeight) {
    WordRecipe r = plain("Twelve points\r");
    TraceOptions fonts;
    fonts.fonts = true;
    EXPECT_EQ(macTrace(r, fonts), "<size=24><font=#2>Twelve points\n");
}

TEST(MacWordFilter, FastSavedModifiersAndResumes) {
    WordRecipe r;
    // Modifier 0x8000 selects property list 0, which turns bold on for this piece alone.
    r.pieces = {{"First\r"}, {"bold ", 0x8000}, {"Second\rLast\r"}};
    r.propertyLists = {{60, 1}};
    // Positions run on across pieces: 6 + 5 + 7 = 18, then 5 more make 23. Last is bold through
    // its run, not a modifier.
    r.chars = {{18, {}}, {23, kBold}};
    r.paras = {{6, {5, 1}}, {18, {17, 0x05, 0xA0}}, {23, {5, 2}}};
    EXPECT_EQ(macTrace(r), "First\n<b>bold </b>Second\n<b>Last\n");
    for (const std::string& fault : checkRecipe("RF70MWRD", macWordFile(r), 1073)) ADD_FAILURE() << fault;
}

TEST(MacWordFilter, ParagraphGoesOnThroughTextNoBinCovers) {
    // Fast-saved text stored beyond what the bin tables cover belongs to the paragraph whose mark follows it.
    WordRecipe r;
    r.pieces = {{"Title\r"}, {"middle ", 0, true}, {"text\rLast\r"}};
    // The uncovered piece counts too: 6 + 7 + 5 = 18. Its text must take right alignment from the
    // mark after it, not centring from Title.
    r.paras = {{6, {5, 1}}, {18, {5, 2}}, {23, {}}};
    TraceOptions paragraphs;
    paragraphs.paragraphs = true;
    const std::string t = macTrace(r, paragraphs);
    EXPECT_NE(t.find("<align=right>middle text\n<align=left>Last"), std::string::npos) << t;
    for (const std::string& fault : checkRecipe("RF70MWRD", macWordFile(r), 1073)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace vistrel::test::word
