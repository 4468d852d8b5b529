// The Samna filter, through its module, on documents laid out in blocks as the program writes them.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr std::size_t kBlock = 512;

// A file of index block 0, listing blocks 1 to n in order, and the document's bytes laid into those blocks.
std::string samnaFile(const std::string& document) {
    const std::size_t blocks = (document.size() + kBlock - 1) / kBlock;
    ByteBuilder b;
    b.u16le(0x531A).u16le(0).u16le(3);
    for (std::size_t i = 0; i < 253; ++i) b.u16le(i < blocks ? static_cast<unsigned>(i + 1) : 0);
    b.padTo(kBlock).text(document).padTo(kBlock * (1 + blocks));
    return b.str();
}

std::string record(int type, const std::string& bytes) {
    ByteBuilder b;
    b.u8(0xF5).u8(static_cast<unsigned>(type)).u16le(static_cast<unsigned>(bytes.size() + 2)).text(bytes);
    return b.str();
}

// Characters with one attribute byte each.
std::string pairs(std::string_view text, int attribute = 0) {
    std::string out;
    for (const char c : text) out += std::string{c, static_cast<char>(attribute)};
    return out;
}

// A line of layout 0 with its ruler reference.
std::string line(const std::string& characterPairs, int ruler = 0) {
    return record(1, std::string{static_cast<char>(ruler)} + std::string(12, '\0') + '\0' + characterPairs);
}

// The ruler table with one ruler, which reference 1 names: margins and tab stops in columns.
std::string rulerTable(int left, int right, std::initializer_list<int> tabs) {
    std::string map(60, '\0');
    map[0] = 1;
    std::string ruler =
        std::string(12, '\0') + std::string{'L', static_cast<char>(left), 'R', static_cast<char>(right)};
    for (const int tab : tabs) ruler += std::string{'T', static_cast<char>(tab)};
    ByteBuilder words;
    words.u16le(static_cast<unsigned>(ruler.size() / 2));
    return record(3, map + std::string(96, '\0') + words.str() + ruler);
}

const std::string kStart = record(0xFE, "");
const std::string kEnd = record(0xFF, "");

std::string samna(const std::string& body, TraceOptions options = {}) {
    return trace("RF67SAM", samnaFile(rulerTable(10, 70, {20, 30}) + kStart + body + kEnd), options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

// Every step starts by sending each attribute, off ones too.
const std::string kOff = "</b></u></uu></sup></sub>";

TEST(SamnaFilter, LinesJoinIntoParagraphs) {
    EXPECT_EQ(samna(line(pairs("one")) + line(pairs("two ")) + line(pairs("three\x11"))), kOff + "one two three\n");
    EXPECT_EQ(samna(line(pairs("a\x1a"
                               "b#"))),
              kOff + "a\tb<pagenum> ");
    EXPECT_EQ(samna(line(pairs("ab") + pairs("c", 0x01) + pairs("d"))), kOff + "abd ");  // hidden characters
    std::string cut = samnaFile(kStart + line(pairs("cut short")));
    cut.resize(kBlock + kStart.size() + 26);  // inside the line's fourth character
    EXPECT_EQ(trace("RF67SAM", cut), kOff + "cut ");
}

// Every attribute byte is taken whole: what it holds is on, what it lacks is off.
TEST(SamnaFilter, AttributeBytesAreTakenWhole) {
    const std::string text = samna(line(pairs("A", 0x40) + pairs("B", 0x60) + pairs("C", 0x20)));
    EXPECT_NE(text.find("<b>A<u>B</b>C"), std::string::npos) << text;
}

TEST(SamnaFilter, RulersAndIndentCharacters) {
    const std::string ruled = samna(line(pairs("x"), 1) + line(pairs("y")), kParagraphs);
    EXPECT_NE(ruled.find("<tabs=1@2880 1@4320><margins=1440,10080><indents=1440,0,1440>x"), std::string::npos) << ruled;
    // Three indent characters at the start of a paragraph's first line, with the left margin at column 10.
    const std::string indented = samna(line(pairs("\xaf\xaf\xaftext\x11"), 1), kParagraphs);
    EXPECT_NE(indented.find("text<indents=1872,0,1872>\n"), std::string::npos) << indented;
}

// A document longer than one index block lists: blocks 1 to 253 in index block 0, which says another follows,
// the rest in index block 1, 254 blocks on. Every chunk made again, in any order, is as it was first made.
TEST(SamnaFilter, ADocumentOverTwoIndexBlocksIsMadeAgainAnywhere) {
    std::string document = rulerTable(10, 70, {20}) + kStart;
    int lines = 0;
    for (; document.size() < 300 * kBlock; ++lines) {
        document += line(pairs("Line " + std::to_string(lines) + " of a long document, with words to fill it.\x11"));
    }
    document += kEnd;
    const std::size_t blocks = (document.size() + kBlock - 1) / kBlock;
    ByteBuilder file;
    file.u16le(0x531A).u16le(1).u16le(3);
    for (unsigned b = 1; b <= 253; ++b) file.u16le(b);
    file.padTo(kBlock).text(document.substr(0, 253 * kBlock)).padTo(254 * kBlock);
    file.u16le(0x531A).u16le(0).u16le(3);
    for (unsigned b = 0; b < 253; ++b) file.u16le(b < blocks - 253 ? 255 + b : 0);
    file.padTo(255 * kBlock).text(document.substr(253 * kBlock)).padTo((255 + blocks - 253) * kBlock);
    const TempFile samna(file.str());
    EXPECT_EQ(checkChunker("RF67SAM", samna.path()), std::vector<std::string>{});
    const std::string text = traceFile("RF67SAM", samna.path());
    EXPECT_NE(text.find("Line " + std::to_string(lines - 1) + " of a long"), std::string::npos);
    EXPECT_EQ(text.find("Line 0 of a long"), text.rfind("Line 0 of a long"));
}

// The report the filter check reads: a ruler table of two rulers (margins 10 and 70 with a tab and a decimal
// tab; margins 5 and 75 with one tab), then 120 paragraphs of two lines. The first line, of layout 0, opens with
// two indent characters and holds a bold word; every fifth takes the first ruler and every seventh the second.
// The second line, of layout 1, gives its attributes as runs and ends the paragraph.
TEST(SamnaFilter, FixtureIsItsRecipe) {
    std::string map(60, '\0');
    map[0] = 1;
    map[1] = 2;
    const std::string wide = std::string(12, '\0') + "L\x0aR\x46T\x14N\x28";
    const std::string narrow = std::string(12, '\0') + "L\x05R\x4bT\x0f";
    const auto words = [](const std::string& ruler) {
        return ByteBuilder().u16le(static_cast<unsigned>(ruler.size() / 2)).str();
    };
    std::string document =
        record(3, map + std::string(96, '\0') + words(wide) + wide + words(narrow) + narrow) + kStart;
    const std::string secondLine =
        "and goes on over a second line\x1a"
        "12.5\x11";
    const std::string runs{'\0', '\x0a', '\x20', '\x09', '\0', '\x14'};
    for (int k = 0; k < 120; ++k) {
        const int ruler = k % 5 == 0 ? 1 : k % 7 == 0 ? 2 : 0;
        document += line(std::string("\xaf\0\xaf\0", 4) + pairs("Paragraph " + std::to_string(k) + " starts, ") +
                             pairs("bold", 0x40) + pairs(" then plain"),
                         ruler);
        document +=
            record(1, std::string(13, '\0') + '\x01' +
                          ByteBuilder().u16le(static_cast<unsigned>(secondLine.size())).str() + secondLine + runs);
    }
    holdFixtureRecipe("RF67SAM", "report.sam", ByteBuilder().text(samnaFile(document + kEnd)).bytes());
}

}  // namespace
}  // namespace vistrel::test
