// The OfficeWriter filter, through its module, on documents whose text starts in the second 512-byte block.
#include <gtest/gtest.h>

#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr std::size_t kBlock = 512;

// A block of one part, ended by 0xDE and padded.
std::string part(const std::string& text) {
    std::string block = text + "\xde";
    block.resize(kBlock, '\0');
    return block;
}

// The text in the fourth block, behind the version block and an empty header and footer.
std::string document(const std::string& text) {
    return std::string(kBlock, '\0') + part("") + part("") + text;
}

std::string officeWriter(const std::string& text, TraceOptions options = {}) {
    return trace("RF67OW", document(text), options);
}

// Every step starts by sending each attribute, off ones too.
const std::string kOff = "</b></u></sup></sub>";
constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Case {
    std::string text;
    std::string expected;
};

TEST(OfficeWriterFilter, CharactersAndControlBytes) {
    const Case cases[] = {
        {"one\x11two\x7fthree", "one\ntwo\nthree"},
        {"a\x13"
         "b\x13 \xfe"
         "u\xfe",
         "a<b>b</b> <u>u</u>"},
        {"x\x18"
         "2\x18\x19"
         "3\x19",
         "x<sup>2</sup><sub>3</sub>"},
        {std::string("a\0\0\0b\xfa\xfa"
                     "c",
                     8),
         "abc"},                        // runs of 00 and FA are passed over
        {"\x01\x80\xf0!", "Ç<nbsp>!"},  // 01 makes the next byte a character
        {"a\xc1"
         "b",
         "a\n<page>b"},
        {"a\x10"
         "b\x1e"
         "c",
         "a\tb\tc"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(officeWriter(text), kOff + expected) << text;
}

TEST(OfficeWriterFilter, HeaderAndFooterBlocksAreNotText) {
    const std::string file = std::string(kBlock, '\0') + part("header") + part("footer") + "body\xdeignored";
    EXPECT_EQ(trace("RF67OW", file), kOff + "body");
}

TEST(OfficeWriterFilter, RulersGiveSpacingTabsAndTheRightMargin) {
    const std::string ruled = officeWriter("\xb3W     \x10   \x11text", kParagraphs);
    EXPECT_NE(ruled.find("<spacing=3,360,0,0><margins=0,1728><tabs=1@864>text"), std::string::npos) << ruled;
    // With a stop at column 10 and the column at 4, an indent tab hangs the paragraph at column 11.
    const std::string hanging = officeWriter(
        "\xb3-123456789\x10\x11"
        "abcd\x1a"
        "ef\x11next",
        kParagraphs);
    EXPECT_NE(hanging.find("ef<indents=1584,0,0>\n<indents=0,0,0>next"), std::string::npos) << hanging;
    const std::string font = officeWriter(
        "\x9f"
        "3x",
        {.fonts = true});
    EXPECT_NE(font.find("x"), std::string::npos) << font;
}

// A footer whose block has no 0xDE is closed before the document ends; a centred line's end ends the centring.
TEST(OfficeWriterFilter, FooterClosesAndCentringEndsWithItsLine) {
    const std::string file = std::string(kBlock, '\0') + part("header") + "footer without its end";
    EXPECT_EQ(trace("RF67OW", file), kOff);
    const std::string centred = officeWriter("\x04title\x7fnext", kParagraphs);
    EXPECT_NE(centred.find("title\n<align=left>next"), std::string::npos) << centred;
}

// The report the filter check reads: the version block, a header and a footer, then a bold title and forty
// items that hang from an indent tab with underlined words and a line end, and every eighth a line in font two
// under a narrower ruler.
TEST(OfficeWriterFilter, FixtureIsItsRecipe) {
    const std::string ruler = "\xb3W----\x10-----\x10" + std::string(51, '-') + "\x11";
    const std::string narrower = "\xb3Q--\x10" + std::string(32, '-') + "\x11";
    std::string version = "5.0";
    version.resize(kBlock, '\0');
    std::string text = ruler +
                       "\x04\x13"
                       "Annual report\x13\x11";
    for (int k = 0; k < 40; ++k) {
        text += "Item " + std::to_string(k) +
                ":\x1a"
                "a line that hangs from its indent tab, with \xfeunderlined\xfe words,\x7f"
                "and a second line.\x11";
        if (k % 8 == 0)
            text +=
                "\x9f"
                "2Font two here.\x11" +
                narrower;
    }
    const std::string report =
        version + part(ruler + "\x04Report header") + part(ruler + "Page footer") + text + "\xde";
    holdFixtureRecipe("RF67OW", "report.ow", Bytes(report.begin(), report.end()));
}

}  // namespace
}  // namespace vistrel::test
