// The Ami Pro filter, through its module: the shared samples against what they are known to hold and against
// another reader's import of their text, and documents made from a header recipe for codes, tables and pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/kernel/module.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr const char* kModule = "RF70AMI";
constexpr TraceOptions kParagraphs{.paragraphs = true};
constexpr TraceOptions kFonts{.fonts = true};
constexpr TraceOptions kTables{.tables = true};
const std::string kCrLf = "\r\n";

std::string sample(const std::string& name) {
    return samplesDirectory() + "/wordproc/ami-pro/" + name;
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Header lines as the writer indents them.
std::string lines(std::initializer_list<std::string> items, const std::string& indent = "\t\t") {
    std::string out;
    for (const std::string& item : items) out += indent + item + kCrLf;
    return out;
}

// A style section: its font (face, height in twips, flags), alignment flags and indents, spacing flags, number
// format, and a tab block of (code, position) pairs.
struct StyleRecipe {
    std::string name = "Body Text";
    std::string face = "Arial";
    std::string height = "240";
    std::string fontFlags = "49152";
    std::string alignFlags = "1";
    std::string spacingFlags = "33";
    std::string numberFlags = "280";
    std::string numberKind = "1";
    std::string currency = "$";
    std::vector<std::pair<int, int>> tabs;
};

std::string style(const StyleRecipe& s) {
    std::string out = "[tag]\r\n\t" + s.name + "\r\n\t2\r\n\t[fnt]\r\n" + lines({s.face, s.height, "0", s.fontFlags}) +
                      "\t[algn]\r\n" + lines({s.alignFlags, "1", "0", "0", "0"}) + "\t[spc]\r\n" +
                      lines({s.spacingFlags, "288", "1", "0", "0"}) + "\t[nfmt]\r\n" +
                      lines({s.numberFlags, s.numberKind, "2", ".", ",", s.currency}) + "\t" + s.name + kCrLf + "\t" +
                      std::to_string(s.tabs.size()) + kCrLf;
    for (const auto& [code, position] : s.tabs) out += lines({std::to_string(code), std::to_string(position)}, "\t");
    return out + "\t0\r\n";
}

// A layout named Standard with its margins and tab stops.
std::string layout(int left, int right, const std::vector<std::pair<int, int>>& tabs = {}) {
    std::string out = "[lay]\r\n\tStandard\r\n\t516\r\n\t[rght]\r\n";
    for (int i = 0; i < 14; ++i) out += "\t\t1\r\n";
    out += lines({"1", std::to_string(left), std::to_string(right), std::to_string(tabs.size())});
    for (const auto& [code, position] : tabs) out += lines({std::to_string(code), std::to_string(position)});
    return out + "[elay]\r\n";
}

std::string document(const std::string& header, const std::string& body) {
    return "[ver]\r\n\t4\r\n" + header + "[edoc]\r\n" + body + "\r\n\r\n>\r\n";
}

std::string plainDocument(const std::string& body) {
    return document(style({}) + layout(1440, 10800), body);
}

std::string ami(const std::string& file, TraceOptions options = {}) {
    return trace(kModule, file, options);
}

struct Case {
    std::string body;
    std::string expected;
};

TEST(AmiProFilter, SamplesHoldTheirKnownText) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string umlaut = traceFile(kModule, sample("koffice-umlaut.sam"), kFonts);
    EXPECT_TRUE(holds(umlaut, "<b>Umlaut Test</b>")) << umlaut;
    // Each letter in its own font change, and back to the style's.
    const std::string font = "<size=20><font=Times New Roman/" + std::to_string(18 | 0x1000) + ">";
    EXPECT_TRUE(holds(umlaut, "This is A with umlaut: " + font + "\xc3\xa4<size=24>")) << umlaut;
    EXPECT_TRUE(holds(umlaut, " and " + font + "\xc3\x84<size=24>")) << umlaut;

    const std::string align = traceFile(kModule, sample("koffice-align.sam"), kParagraphs);
    EXPECT_TRUE(holds(align, "<margins=1440,10465>")) << align;
    std::string defaults = "<tabs=";
    for (int k = 1; k <= 20; ++k) defaults += (k > 1 ? " 1@" : "1@") + std::to_string(720 * k) + "/32";
    EXPECT_TRUE(holds(align, defaults + ">Paragraph align test")) << align;
    std::size_t at = 0;
    for (const char* paragraph :
         {"LEFT:", "<align=right>RIGHT:", "<align=centre>CENTER:", "<align=justify>JUSTIFIED:"}) {
        at = align.find(paragraph, at);
        EXPECT_NE(at, std::string::npos) << paragraph;
    }

    // Wrapped lines join into one paragraph.
    const std::string plain = traceFile(kModule, sample("koffice-plain.sam"));
    EXPECT_TRUE(holds(plain, "lazy dog the quick brown fox jumps over the lazy dog the quick")) << plain;
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 3) << plain;
}

// The words of the document as another reader imports the file's lines as plain text: the lines after the
// header's end up to the lone ">" that ends the text, without the codes between angle brackets.
std::vector<std::string> otherReadersWords(const std::string& path) {
    const TempFile copy(readFile(path), "document.sam");
    const std::string command = "soffice -env:UserInstallation=file://" + copy.directory() +
                                "profile --headless --infilter='Text - txt - csv (StarCalc):9,,1,1' --convert-to "
                                "'csv:Text - txt - csv (StarCalc):9,,76,1' --outdir '" +
                                copy.directory() + "' '" + copy.path() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream csv(copy.directory() + "document.csv");
    std::vector<std::string> words;
    bool body = false;
    for (std::string line; std::getline(csv, line);) {
        while (!line.empty() && (line.back() == '\t' || line.back() == '\r')) line.pop_back();
        if (!body) {
            body = line == "[edoc]";
            continue;
        }
        if (line == ">") break;
        std::string text;
        int depth = 0;
        for (char c : line) {
            if (c == '<') ++depth;
            if (depth == 0) text += c;
            if (c == '>' && depth > 0) --depth;
        }
        std::istringstream split(text);
        for (std::string word; split >> word;) words.push_back(word);
    }
    return words;
}

TEST(AmiProFilter, SamplesGiveEveryWordOfAnotherReadersImport) {
    VISTREL_REQUIRE_SAMPLES();
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "LibreOffice is absent under CI";
        GTEST_SKIP() << "skipped: LibreOffice is absent";
    }
    for (const char* name : {"koffice-align.sam", "koffice-plain.sam", "koffice-umlaut.sam"}) {
        const std::vector<std::string> theirs = otherReadersWords(sample(name));
        const std::optional<std::string> ours = textReaderText(sample(name));
        ASSERT_TRUE(ours) << name;
        EXPECT_GT(theirs.size(), 5u) << name;
        std::size_t at = 0;
        for (const std::string& word : theirs) {
            const std::size_t found = ours->find(word, at);
            EXPECT_NE(found, std::string::npos) << name << ": \"" << word << "\" after offset " << at;
            if (found == std::string::npos) break;
            at = found + word.size();
        }
    }
}

TEST(AmiProFilter, OpenAndHeader) {
    {
        const TempFile file(std::string("[encrypt]\r\n") + plainDocument("x"), "locked.sam");
        FilterRun run(kModule, file.path());
        EXPECT_EQ(run.openResult(), -4);
    }
    {
        // A header that never ends is no document.
        const TempFile file(std::string("[ver]\r\n\t4\r\n") + style({}), "cut.sam");
        FilterRun run(kModule, file.path());
        EXPECT_EQ(run.openResult(), -2);
    }
    // Without a layout the page has the default margins and no tab stops until the style's come.
    const std::string noLayout = ami(document(style({}), "text"), kParagraphs);
    EXPECT_TRUE(holds(noLayout, "<margins=1440,10800><indents=0,0,0><align=left><spacing=1,240,0,0><tabs=>"))
        << noLayout;
    // The layout's margins and stops; the style's own stops, with a blank in its name, at the first paragraph.
    StyleRecipe tabbed;
    tabbed.tabs = {{1, 1000}, {4, 2000}};
    const std::string laidOut = ami(document(style(tabbed) + layout(1800, 9000, {{1, 500}}), "text"), kParagraphs);
    EXPECT_TRUE(holds(laidOut, "<margins=1800,9000><indents=0,0,0><align=left><spacing=1,240,0,0><tabs=1@500/32>"))
        << laidOut;
    EXPECT_TRUE(holds(laidOut, "<tabs=1@1000/32 4@2000/32>text")) << laidOut;
}

// BRACKETBOY, the module's first ordinal, passes over the rest of the code it is in and every code nested in
// it, from the read position: "<<" is a character and opens nothing.
TEST(AmiProFilter, BracketBoyPassesOverNestedCodes) {
    const TempFile file(plainDocument("skip<<me<x>z>kept"), "nested.sam");
    FilterRun run(kModule, file.path());
    ASSERT_TRUE(run.opened());
    const HINSTANCE module = LoadLibrary("RF70AMI.DLL");
    using BracketBoy = WORD (*)(HFILE, WORD, VwInstance*);
    const auto bracketBoy = ProcAs<BracketBoy>(GetProcAddress(module, WORD{1}));
    ASSERT_NE(bracketBoy, nullptr);
    EXPECT_EQ(bracketBoy(run.file(), 1, run.instance()), 0);
    TraceSink sink;
    run.start(sink);
    run.readAll();
    EXPECT_EQ(sink.text().rfind("kept", 0), 0u) << sink.text();
    EXPECT_NE(GetProcAddress(module, WORD{2}), nullptr);  // VWBLOCKOPEN
    FreeLibrary(module);
}

TEST(AmiProFilter, StylesSetTheCharacterAndParagraphFormats) {
    StyleRecipe heading;
    heading.name = "Heading";
    heading.face = "Courier";
    heading.height = "360";
    heading.fontFlags = "3";     // bold and italic, not a serif face
    heading.alignFlags = "4";    // centred
    heading.spacingFlags = "4";  // double
    const std::string file =
        document(style({}) + layout(1440, 10800) + style(heading), "@Heading@Title\r\n\r\nbody\r\n\r\n@Heading@Again");
    const std::string out = ami(file, {.paragraphs = true, .fonts = true});
    EXPECT_TRUE(holds(out, "<b><i><size=36><font=Courier/" + std::to_string(17 | 0x1000) +
                               "><align=centre><spacing=2,480,0,0>Title</b></i>"))
        << out;
    EXPECT_TRUE(
        holds(out, "\n<size=24><font=Arial/" + std::to_string(18 | 0x1000) + "><align=left><spacing=1,240,0,0><tabs="))
        << out;
    EXPECT_TRUE(holds(out, "<b><i><size=36><font=Courier/4113><align=centre><spacing=2,480,0,0>Again")) << out;
}

TEST(AmiProFilter, CharactersAndCodes) {
    const Case cases[] = {
        {"one \r\ntwo\r\n\r\nthree", "one two\nthree"},
        {"a\r\n\r\n\r\nb", "a\n\nb"},  // an empty line at a paragraph's start is a paragraph of its own
        {"<+!>bold<-!> <+!><+!>x<-!>", "<b>bold</b> <b>x</b>"},
        {"<+\">i<+#>u<+ >plain", "<i>i<u>u</u></i>plain"},
        {"<<x>> <;> <[> a</`>b c<**>d e<*7>f <\\d>", "<x> > [ a<nbsp>b c<br>d e<shy>f \xc3\xa4"},
        {"<:Xunknown <+!> nested>kept", "kept"},
        {"x<:R0>y", "xy"},  // a ruler code without a ruler number passes over the whole code
        {"<:D> <:P>", "<date> <pagenum>"},
        {"code<+!>\r\nnext<-!>", "code<b>next</b>"},  // a CR LF right after a code ends no paragraph
        {"a@b @@c", "a@b @@c"},
        {"@@c", "@c"},
        {"@Nowhere@text", "text"},       // a style the header does not hold changes nothing
        {"lost\r\n\r\n>never", "lost"},  // a lone ">" ends the text
        {"before<:p>after", "before<page>after"},
    };
    for (const auto& [body, expected] : cases) {
        const std::string out = ami(document(style({}) + layout(1440, 10800), body));
        EXPECT_EQ(out, expected + "\n") << body;
    }
}

TEST(AmiProFilter, RulersIndentsSpacingAndAlignment) {
    const std::string out = ami(plainDocument("<:R1,3,2,4680,3,9360,16388,6000>a\r\n\r\n<:R>b\r\n\r\n"
                                              "<:I100,50,200,300>c<:S+-2>d<:S+300>e<+B>f\r\n\r\ng"),
                                kParagraphs);
    // Kind 2 is the writer's centre stop and 3 its right one; the top bits give a leader.
    EXPECT_TRUE(holds(out, "<tabs=3@4680/32 2@9360/32 4@6000/45>")) << out;
    EXPECT_TRUE(holds(out, "b")) << out;
    std::string defaults = "<tabs=";
    for (int k = 1; k <= 20; ++k) defaults += (k > 1 ? " 1@" : "1@") + std::to_string(720 * k) + "/32";
    EXPECT_TRUE(holds(out, defaults + ">")) << out;
    EXPECT_TRUE(holds(out,
                      "<indents=300,300,150>c<spacing=2,360,0,0>d<spacing=3,300,0,0>e<align=centre>f\n"
                      "<align=left>"))
        << out;
}

// A frame holding a table: its numbers, then the table's size, default row and column, and its cell lines.
struct CellRecipe {
    int row, column, flags, rowSpan, columnSpan, borders;
    std::string text;  // empty: no text
};

std::string tableFrame(int number, int rows, int columns, const std::vector<CellRecipe>& cells,
                       const std::string& extra = "") {
    std::string out = "[frm]\r\n" + lines({"0", "1048576", "0", "0", "5000", "2000", "0", "0", "0 0 0", "0", "0", "0",
                                           std::to_string(number), "0", "0", "0"});
    out += "[tbl]\r\n" + lines({std::to_string(rows), std::to_string(columns), "300", "0", "2000", "100", "0"});
    out += extra + "[data]\r\n";
    for (const CellRecipe& c : cells) {
        out += std::to_string(c.row) + "," + std::to_string(c.column) + "," + std::to_string(c.flags) + "," +
               std::to_string(c.rowSpan) + "," + std::to_string(c.columnSpan) + ",0," + std::to_string(c.borders) +
               "," + (c.text.empty() ? "0" : "1") + kCrLf;
        if (!c.text.empty()) out += c.text + "\r\n>\r\n";
    }
    return out + "[tble]\r\n";
}

std::string tableDocument(const std::string& frames, const std::string& body, const StyleRecipe& tableText = {}) {
    StyleRecipe t = tableText;
    t.name = "Table Text";
    return document(style({}) + style(t) + layout(1440, 10800) + frames, body);
}

TEST(AmiProFilter, TablesSendTheirCellsAndRows) {
    const std::string frames =
        tableFrame(1, 2, 3, {{0, 0, 0, 1, 1, 0x1111, "A"}, {0, 2, 0, 1, 1, 0, "C"}, {1, 1, 0, 1, 1, 0, "E\r\nF"}},
                   "[w]\r\n1,1500,100\r\n-1,0,0\r\n[h]\r\n1,600\r\n-1,0\r\n");
    const std::string out = ami(tableDocument(frames, "before<:t1>\r\nafter"), kTables);
    EXPECT_EQ(out,
              "before\n<table>A<cell><cell>C<row left=0 height=300/3 gap=50 align=1 cells=3>"
              "<cellinfo width=2100 merge=0><cellinfo width=1600 merge=0><cellinfo width=2100 merge=0><cell><row>\n"
              "<cell>EF<cell><row left=0 height=600/3 gap=50 align=1 cells=3>"
              "<cellinfo width=2100 merge=0><cellinfo width=1600 merge=0><cellinfo width=2100 merge=0><cell><row>\n"
              "</table>after\n")
        << out;
}

TEST(AmiProFilter, MergedCellsContinueTheirNeighbours) {
    const std::string frames = tableFrame(1, 2, 2, {{0, 0, 0x100, 2, 2, 0x4321, "merged"}, {0, 1, 0, 1, 1, 0, "lost"}});
    const std::string out = ami(tableDocument(frames, "<:t1>\r\nafter"), kTables);
    EXPECT_TRUE(holds(out,
                      "<table>merged<cell><row left=0 height=300/3 gap=50 align=1 cells=2>"
                      "<cellinfo width=2100 merge=10><cellinfo width=2100 merge=9><cell><row>\n"
                      "<cell><row left=0 height=300/3 gap=50 align=1 cells=2>"
                      "<cellinfo width=2100 merge=6><cellinfo width=2100 merge=5><cell><row>\n</table>after"))
        << out;
}

TEST(AmiProFilter, TablesThatCannotLoopOrBeRead) {
    // A table code in a cell's text would send the reader back into that cell for ever.
    const std::string nested = tableFrame(1, 1, 1, {{0, 0, 0, 1, 1, 0, "in<:t1>\r\nside"}});
    const auto start = std::chrono::steady_clock::now();
    const std::string out = ami(tableDocument(nested, "<:t1>\r\nafter"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(out, "<table>inside<cell><row>\n</table>after\n");
    // A table code naming no table frame, and a frame whose table has no size, are passed over.
    EXPECT_EQ(ami(tableDocument(nested, "a<:t7>\r\nb")), "ab\n");
    EXPECT_EQ(ami(tableDocument(tableFrame(1, 0, 2, {}), "a<:t1>\r\nb")), "ab\n");
}

TEST(AmiProFilter, NumbersInCellsTakeTheirStylesFormat) {
    const struct {
        std::string kind, flags, text, expected;
    } cases[] = {
        {"1", "0", "1234.500", "1234.5"}, {"1", "0", "1,234.50", "1,234.50"},  // a grouped number keeps its zeros
        {"3", "320", "-12", "-($12)"},  // 0x40 brackets a negative, 0x100 puts the symbol first
        {"3", "0", "12", "12$"},          {"4", "32", "-5", "5-%"},
        {"1", "0", "12ab", "12ab"},                                            // not a number: the text as it stands
        {"1", "0", "1.2.3", "1.2.3"},     {"2", "0", "1234.500", "1234.500"},  // a text format leaves numbers alone
    };
    for (const auto& c : cases) {
        StyleRecipe tableText;
        tableText.numberKind = c.kind;
        tableText.numberFlags = c.flags;
        const std::string frames = tableFrame(1, 1, 1, {{0, 0, 0, 1, 1, 0, c.text}});
        EXPECT_EQ(ami(tableDocument(frames, "<:t1>\r\n", tableText)),
                  "<table>" + c.expected + "<cell><row>\n</table>\n\n")
            << c.kind << " " << c.text;
    }
}

// A picture frame, its image block (natural width and crop) and the index entry that says where its data lies.
std::string pictureDocument(const std::string& indexLine, int sides = 0, const std::string& natural = "2990",
                            const std::string& crop = "0") {
    const std::string frame = "[frm]\r\n" + lines({"0", "1", "100", "200", "3100", "2200", std::to_string(sides), "0",
                                                   "3 0 0", "0", "0", "7", "2", "0", "1 1"});
    const std::string image =
        "[isd]\r\n" + lines({"x", "x", "x", "0", "0", "0", "0", natural, "1990", "0", "0", "0", "x", crop, crop});
    std::string file = document(style({}) + layout(1440, 10800) + frame + image, "see <:A2> here");
    const std::string index = "[Embedded]\r\n" + indexLine + "\r\n";
    const std::size_t at = file.size();
    file += index;
    char pointer[16];
    std::snprintf(pointer, sizeof pointer, "%08zu\r\n", at);
    return file + pointer;
}

TEST(AmiProFilter, PicturesGiveTheirObjects) {
    const TraceOptions options{.objectData = true};
    const Case cases[] = {
        {"7,pic.bmp 500 40 0 0", "<graphic format=1500 3000x2000 crop=0,0,0,0 kind=1 data=500+40 object=0+0>"},
        {"7,obj.ole 600 50 700 60", "<graphic format=5002 3000x2000 crop=0,0,0,0 kind=3 data=700+60 object=600+50>"},
        {"7,obj.ole 600 50 0 0", "<graphic format=0 3000x2000 crop=0,0,0,0 kind=2 data=0+0 object=600+50>"},
        {"7,pic.wmf 0 0 0 0 linked.wmf",
         "<graphic format=0 3000x2000 crop=0,0,0,0 kind=1 data=0+0 object=0+0 file=linked.wmf>"},
        {"7,pic.tex 0 0 0 0", ""},     // no data and no name: nothing
        {"8,pic.bmp 500 40 0 0", ""},  // no entry for the frame's object
    };
    for (const auto& [entry, expected] : cases) {
        EXPECT_EQ(ami(pictureDocument(entry), options), "see " + expected + " here\n") << entry;
    }
    // A natural size of 0 takes the frame's, and crops nothing; a crop scales to the frame.
    const std::string entry = "7,pic.bmp 500 40 0 0";
    EXPECT_EQ(ami(pictureDocument(entry, 0, "0", "100"), options),
              "see <graphic format=1500 3000x2000 crop=100,-100,-100,100 kind=1 data=500+40 object=0+0> here\n");
    EXPECT_EQ(ami(pictureDocument(entry, 0, "4000", "100"), options),
              "see <graphic format=1500 3000x2000 crop=100,-75,-100,825 kind=1 data=500+40 object=0+0> here\n");
}

}  // namespace
}  // namespace vistrel::test
