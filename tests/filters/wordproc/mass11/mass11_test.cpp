// The Mass 11 filter, through its module, on documents of format lines and text lines.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A document: the header, with the left offset's digits at 115, and word-aligned records after it.
class Document {
public:
    explicit Document(std::string_view leftOffset = "0 ") {
        bytes_.assign(500, '\0');
        bytes_[0] = 0x5a;
        bytes_[92] = bytes_[296] = static_cast<char>(0xc9);
        bytes_.replace(115, 2, leftOffset);
    }
    Document& record(int type, std::string_view data) {
        if (bytes_.size() % 2 != 0) bytes_ += '\0';
        const std::size_t length = data.size() + 1;
        bytes_ += static_cast<char>(length & 0xff);
        bytes_ += static_cast<char>(length >> 8);
        bytes_ += static_cast<char>(type);
        bytes_ += data;
        return *this;
    }
    Document& text(std::string_view data) { return record(1, data); }
    Document& format(std::string_view line) { return record(5, line); }
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

// A control byte with its code bit, then the code.
std::string code(char c) {
    return std::string{'\x85', '\x04', c};
}
const std::string kEnd = code(' ');

std::string mass11(const Document& doc, TraceOptions options = {}) {
    return trace("RF70M11", doc.str(), options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Case {
    std::string text;
    std::string expected;
};

TEST(Mass11Filter, TextLinesCarryCharactersCodesAndAttributes) {
    const Case cases[] = {
        {"one ", "one two\nthree"},  // the first record runs on into the second, with no blank between
        {"a" + code('T') + "b" + code('~') + "c" + code('-') + "d\x03" + "e\x04" + "f" + code('#'),
         "a\tb<nbsp>c<nbhy>d  e f#"},
        {"\x85\x01"
         "bold\x83 plain \x85\x0a"
         "sub\x8b"
         "x",
         "<b>bold</b> plain <u><sub>sub</u></sub>x"},
        {"\x85\x30"
         "#\x83"
         "z",
         "<sup>/</sup>z"},  // 0x30 raises and selects map 2
        {"\x85\x40"
         "!<=>"
         "\x83"
         "<=>",
         "v< ><=>"},  // a mapped '<' opens no command
        {"\x81\x80"
         "d"
         "d",
         "\xc3\xa4"
         "d"},  // one mapped character, then the map is off
        {"\x85\xfe\x20\x20\x20"
         "xa",
         "a"},  // the dropped blanks and the byte after them
        {"a" + code('Q') + "b", "a<hidden Q>b"},
    };
    for (const auto& [line, expected] : cases) {
        Document doc;
        doc.text(line);
        if (line == "one ") doc.text("two" + kEnd).text("three");
        EXPECT_EQ(mass11(doc), expected) << line;
    }
}

// The characters of a command as hidden text.
std::string hidden(std::string_view command) {
    std::string text;
    for (const char c : command) text += std::string("<hidden ") + c + ">";
    return text;
}

TEST(Mass11Filter, CommandsAreHiddenAndOpenAndCloseSubdocuments) {
    const Case cases[] = {
        // The text of a command that opens a sub-document lies in it, the text of one that closes it after it.
        {"a<Bh=1>head" + code('A') + "<EH=1>b", "a" + hidden("<EH=1>") + "b\n"},
        {"<BF=2>foot<EF=1>body", hidden("<EF=1>") + "body"},
        {"<BC=1>block<EC=1>body<EC=x>", hidden("<EC=1>") + "body" + hidden("<EC=x>")},
        {"<Bh=2>" + code('F') + "note" + code('E') + "head<EH=2>body", hidden("<EH=2>") + "body"},
        {"<BC=x>shown", hidden("<BC=x>") + "shown"},  // only a '1' opens a command block
        {"<PI=9>x", hidden("<PI=9>") + "x"},          // the capitals suffice
        {"<bh=1>x", "<bh=1>x"},                       // a lower-case keyword is no command and shows as text
        {"<VE=9>x", "<VE=9>x"},                       // fewer than the capitals of "VERtical"
        {"<PIX=9>x", "<PIX=9>x"},                     // a byte that is not the word's
        {"<EHX=1>x", "<EHX=1>x"},                     // longer than any word it begins
        {"a<b=c d", "a<b=c d"},                       // no '>'
        {"<=1>x", "<=1>x"},                           // no keyword
        {"<" + std::string(38, 'x') + "=1>y", "<" + std::string(38, 'x') + "=1>y"},  // '>' out of reach
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(mass11(Document().text(line)), expected) << line;
}

// The breaks a filter sends, recorded beside the trace.
std::vector<WORD> breaks;
SORoutine traceBreak = nullptr;
WORD recordBreak(WORD type, DWORD information, SOUser user1, SOUser user2) {
    breaks.push_back(type);
    return reinterpret_cast<SlotSignature<Slot::PutBreak>::Fn>(traceBreak)(type, information, user1, user2);
}

std::vector<WORD> breaksOf(const Document& doc) {
    const TempFile file(doc.str());
    FilterRun run("RF70M11", file.path());
    TraceSink sink;
    run.start(sink);
    auto* slots = reinterpret_cast<SOSlotTable*>(run.instance());
    traceBreak = slots->slots[static_cast<int>(Slot::PutBreak)];
    slots->set(static_cast<int>(Slot::PutBreak), slotRoutine<Slot::PutBreak>(recordBreak));
    breaks.clear();
    run.readAll();
    return breaks;
}

TEST(Mass11Filter, TheEndOfTheFileClosesEverySubdocumentOpen) {
    EXPECT_EQ(breaksOf(Document().text("a<Bh=1>head" + code('F') + "note")), (std::vector<WORD>{6, 6, 7, 7, 2}));
    EXPECT_EQ(breaksOf(Document().text("a" + kEnd + "<BF=1>foot<EF=1>")), (std::vector<WORD>{6, 7, 1, 2}));
}

TEST(Mass11Filter, FormatLinesSetSpacingMarginsIndentsJustificationAndTabs) {
    //                    0123456789012345678901
    const std::string line = "  15 L  B  >  ,D,-V_T J<";
    const std::string text = mass11(Document("3 ").format(line).text("x"), kParagraphs);
    EXPECT_EQ(text,
              "<align=left><margins=432,11232><indents=0,0,0><align=justify><margins=432,3600>"
              "<indents=1152,-144,720><spacing=2,360,0,0>"
              "<tabs=2@1584/32 4@2160/46 3@2592/45 1@2880/95>x");
    const Case spacings[] = {{"  12", "<spacing=2,300,0,0>"}, {"  10", "<spacing=2,240,0,0>"}};
    for (const auto& [format, expected] : spacings) {
        EXPECT_NE(mass11(Document().format(format).text("x"), kParagraphs).find(expected), std::string::npos) << format;
    }
}

TEST(Mass11Filter, CentringLastsForItsLine) {
    const std::string text =
        mass11(Document().format("  10    J").text(code('C') + "title" + kEnd).text("body"), kParagraphs);
    EXPECT_NE(text.find("<align=centre>title\n<align=justify>body"), std::string::npos) << text;
}

// Attributes, a character map and the margins of earlier format lines run on across paragraph ends, so a
// chunk restored after one starts with them.
TEST(Mass11Filter, StateCrossingAParagraphEndIsRestored) {
    const std::string dbl = code('"');
    const Document docs[] = {
        Document().text("a" + dbl + "under" + kEnd).text("lined" + dbl + "plain" + kEnd).text("end"),
        Document()
            .text("\x85\x01"
                  "bold" +
                  kEnd)
            .text("still\x83"
                  "plain" +
                  kEnd)
            .text("end"),
        Document()
            .text("\x85\x40"
                  "!#" +
                  kEnd)
            .text("!#\x83"
                  "plain" +
                  kEnd)
            .text("end"),
        Document().format("  10   B   R").text("a" + kEnd).format("  12      J").text("b" + kEnd).text("c"),
    };
    for (const Document& doc : docs) {
        const TempFile file(doc.str());
        const std::vector<std::string> faults = checkResume("RF70M11", file.path());
        EXPECT_TRUE(faults.empty()) << faults.front() << " in " << doc.str().substr(500);
    }
}

TEST(Mass11Filter, DamagedRecordsAreBounded) {
    Document doc;
    doc.record(1, std::string(1100, 'a') + "b");
    EXPECT_EQ(mass11(doc), std::string(1063, 'a'));
    std::string empty = Document().str() + std::string(2, '\0');
    EXPECT_EQ(trace("RF70M11", Document().text("x").str() + std::string("\0\0", 2) + std::string("\x02\x00\x01y", 4)),
              "xy");
    EXPECT_EQ(trace("RF70M11", empty), "");
}

// The memo the filter check reads: two format lines, a header and a footer, centred, bold and underlined text,
// tab stops, a superscript, a footnote, symbols, a date and a page number, and a second page.
TEST(Mass11Filter, FixtureIsItsRecipe) {
    Document doc("3 ");
    doc.format("  12 L    B   T    >    ,D       V    R    <");
    doc.text("<Bh=1>" + code('C') + "Quarterly memo" + code(' ') + "<EH=1>");
    doc.text(std::string() + code('C') +
             "\x85"
             "\x01"
             "TO ALL STAFF\x83" +
             code(' '));
    doc.text(
        "The figures for the quarter are in. Sales rose in \x85"
        "\x02"
        "every\x83"
        " region, ");
    doc.text("and costs held" + code('~') + "steady." + code(' '));
    doc.text("Region" + code('T') + "Target" + code('T') + "Actual" + code('T') + "12.50" + code(' '));
    doc.text("North" + code('T') + "100" + code('T') + "112" + code('T') + "3.75" + code(' '));
    doc.format("  15   B        T          J<");
    doc.text("A " + code('\"') + "double underlined remark" + code(' '));
    doc.text("runs on" + code('\"') +
             " and ends; E = mc\x85"
             "\x10"
             "2\x83"
             "." +
             code('F') + "A note." + code('E') + code(' '));
    doc.text(
        "Symbols: \x85"
        "@!\x83"
        " and \x81"
        "\x80"
        "d. Dated " +
        code('D') + " on page " + code('#') + code(' '));
    doc.text("<BF=2>Page footer" + code(' ') + "<EF=2>");
    doc.text("<Page=1>" + code('B') +
             "Second page, with \x85"
             "\x08"
             "sub\x83"
             " and <xx=1> text." +
             code(' '));
    doc.text("The end.");
    holdFixtureRecipe("RF70M11", "memo.m11", ByteBuilder().text(doc.str()).bytes());
}

}  // namespace
}  // namespace vistrel::test
