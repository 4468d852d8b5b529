// The MultiMate 4.0 filter, through its module, on documents made from their pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/fileid/recognisers.h"
#include "tests/core/fileid/ask.h"
#include "tests/filters/wordproc/multimate/mm_files.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr TraceOptions kParagraphs{.paragraphs = true};

std::string mm4(const std::vector<MmPage>& pages, TraceOptions options = {}) {
    return trace("RF67MM4", mm4Document(pages), options);
}

std::string mm4Text(const std::string& text, TraceOptions options = {}) {
    return mm4({{mmFirstFormatLine() + text}}, options);
}

const std::string kEndOfPage = "\x00"s;

struct Case {
    std::string text;
    std::string expected;
};

TEST(MultiMate4Filter, CharactersAndAttributes) {
    const Case cases[] = {
        {"a\xb2"
         "b\xb2"
         "c\xae"
         "d",
         "a<b>b</b>c\nd"},
        {"\x17"
         "du\x17 \xc5"
         "s\xc5 \xc7"
         "sh\xc7",
         "<uu>du</uu> <s>s</s> <shadow>sh</shadow>"},
        // Raising ends lowered text and lowering raised text; either ends with its paragraph.
        {"x\x18"
         "2\x19"
         "y\x19"
         "i\xae"
         "z",
         "x<sup>2</sup>y<sub>i</sub>\nz"},
        {"\xe6"
         "065\xe6"
         "7x\xed\xf7"
         "b",
         "Ax<nbsp><shy>b"},  // numbers below 32 show nothing
        {"a\xaf"
         "b\xfe"
         "1.5",
         "a\tb\t1.5"},
        {"\xff\x01"
         "u\xff\x03"
         "v",
         "<u>u</u>v"},  // character mode 1 underlines
        {"\xff\x13"
         "hidden\xff\x03"
         "shown",
         "shown"},
        {"a\xd7"
         "head\xd7"
         "b\x9f"
         "2foot\x9f"
         "c",
         "abc"},  // headers and footers are not body text
        // The body's attributes come back after a header that changed them; a column advance in it stays there.
        {"\xb2"
         "a\xd7\xb2"
         "h\x11"
         "i\xd7"
         "b",
         "<b>a<b>b"},
        {"\xff\x23"
         "\x15\x0a\xff\x03"
         "x",
         "++x"},  // line drawing, shown as the sink can
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(mm4Text(text), expected) << text;
}

// Pages whose index entry is empty hold no text and are passed over; the pages after them are read.
TEST(MultiMate4Filter, PagesAfterAnEmptyPageAreRead) {
    const std::string text =
        mm4({{mmFirstFormatLine() + "one" + kEndOfPage}, {"", true}, {"two" + kEndOfPage}, {"three\xc1"}, {"four"}});
    EXPECT_EQ(text, "one\ntwo\nthree<page>\nfour");
}

// A page's text runs across its blocks.
TEST(MultiMate4Filter, TextRunsAcrossBlocks) {
    const std::string body = std::string(600, 'x') + "\xae" + "end";
    EXPECT_EQ(mm4Text(body), std::string(600, 'x') + "\nend");
    // A page holds twelve blocks at most.
    const std::string thirteenBlocks = mm4Text(std::string(13 * 510, 'x'));
    EXPECT_EQ(thirteenBlocks, std::string(12 * 510 - mmFirstFormatLine().size(), 'x'));
}

// "]3" makes three columns as wide as the first, the margin and the line's rest apart, with the tabs repeated.
TEST(MultiMate4Filter, EqualColumnsFromTheFormatLine) {
    std::string line =
        "\xff\x03\xb3"
        "1" +
        std::string(8, '-') + "[" + std::string(9, '-') + "\xaf";
    line += std::string(19, '-') + "]3\xae";  // column 10-40, tab 20
    const std::string text = mm4({{line + "a\x11"
                                          "b\x11"
                                          "c\x11"
                                          "d"}},
                                 kParagraphs);
    EXPECT_NE(text.find("<tabs=1@2880 1@9072 1@15264>"), std::string::npos) << text;
    EXPECT_NE(text.find("a\n<margins=0,11952><spacing=2,240,0,0><indents=7632,0,7632>"), std::string::npos) << text;
    EXPECT_NE(text.find("b\n<margins=0,18144><spacing=2,240,0,0><indents=13824,0,13824>"), std::string::npos) << text;
    EXPECT_NE(text.find("c\n<margins=0,5760><spacing=2,240,0,0><indents=1440,0,1440>"), std::string::npos) << text;
}

// An indent tab indents its paragraph only: on an empty line the whole paragraph, after text the lines that
// follow; the next paragraph goes back to the line indent.
TEST(MultiMate4Filter, IndentTabLastsForItsParagraph) {
    const std::string empty = mm4Text(
        "\x1a"
        "one\x04"
        "more",
        kParagraphs);
    EXPECT_NE(empty.find("<indents=2880,0,2880>one\n<margins=0,10080><spacing=2,240,0,0><indents=1440,0,1440>"),
              std::string::npos)
        << empty;
    const std::string afterText = mm4Text(
        "one\x1a"
        "two\xae"
        "three",
        kParagraphs);
    EXPECT_NE(afterText.find("one\t<indents=2880,0,1440>two\n<indents=1440,0,1440>three"), std::string::npos)
        << afterText;
}

TEST(MultiMate4Filter, RefusesWhatIsNoDocument) {
    Bytes noFirstBlock = mm4Document({{mmFirstFormatLine() + "x"}});
    noFirstBlock[512] = 1;
    EXPECT_EQ(trace("RF67MM4", noFirstBlock).rfind("<refused", 0), 0u);
    Bytes noFormatLine = mm4Document({{mmFirstFormatLine() + "x"}});
    noFormatLine[3 * 512 + 4] = 'x';
    EXPECT_EQ(trace("RF67MM4", noFormatLine).rfind("<refused", 0), 0u);
}

// The fixture of the filter check: format line, attributes, tabs, a header and a footer, a text of two blocks,
// an empty page and columns.
Bytes sampler() {
    std::string first = mmFirstFormatLine();
    first +=
        "\xd7"
        "Report\xd7\xae"
        "\x9f"
        "1Page\x9f";
    first +=
        "Plain \xb2"
        "bold\xb2 and \x17"
        "double\x17.\xae";
    first +=
        "Item\xaf"
        "one\xfe"
        "12.50\xae";
    first +=
        "\x1a"
        "Indented paragraph that goes on.\xae";
    first += std::string(520, 'w') + "\xae" + kEndOfPage;
    std::string columns =
        "\xff\x03\xb3"
        "2" +
        std::string(8, '-') + "[" + std::string(19, '-') + "]2\xae";
    columns +=
        "left\x11"
        "right\xae";
    return mm4Document({{first},
                        {"", true},
                        {columns + kEndOfPage},
                        {"\x9e"
                         "3Last page.\xc1"},
                        {"end"}});
}

TEST(MultiMate4Filter, FixtureIsItsRecipeAndIdentified) {
    const std::string path = std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/RF67MM4/report.mm4";
    const Bytes recipe = sampler();
    if (std::getenv("VISTREL_WRITE_FIXTURES")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
    }
    EXPECT_EQ(readFile(path), recipe) << path << " differs from its recipe";
    EXPECT_EQ(ask(fileid::multiMate, recipe), FormatId::MultiMate40);
    const std::string text = traceFile("RF67MM4", path);
    EXPECT_NE(text.find("Plain <b>bold</b> and <uu>double</uu>."), std::string::npos) << text;
    EXPECT_NE(text.find("left\nright\n\nLast page.<page>\nend"), std::string::npos) << text;
}

}  // namespace
}  // namespace vistrel::test
