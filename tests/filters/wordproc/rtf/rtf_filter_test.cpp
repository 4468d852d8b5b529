// The RTF filter, through its module.
#include <gtest/gtest.h>

#include "platform/kernel/module.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// The input may be a view because the cases pass string literals, which outlive the test. The
// expected trace is a string of its own because some cases build it, as in kStart followed by more
// text.
struct Case {
    std::string_view file;
    std::string expected;
};

// Runs one whole RTF file through the module and gives back what the filter sent, as text. The
// options choose which further kinds of output show in that text; by default formatting such as
// indents, fonts and tables stays out of it.
std::string rtf(std::string_view file, TraceOptions options = {}) {
    return trace("RF70RTF", file, options);
}

// The checks do not stop at the first mismatch, so one run shows each failing input, printed with
// its source text.
void expectAll(std::initializer_list<Case> cases, TraceOptions options = {}) {
    for (const auto& [file, expected] : cases) EXPECT_EQ(rtf(file, options), expected) << file;
}

// Each set switches on one kind of output, so a test of fonts need not spell out indents or table
// rows.
constexpr TraceOptions kParagraphs{.paragraphs = true};
constexpr TraceOptions kFonts{.fonts = true};
constexpr TraceOptions kTables{.tables = true};

// What a read step writes first, before any text, with the paragraph options.
const std::string kStart = "<margins=1800,10440><indents=0,0,0><align=left><spacing=1,240,0,0><tabs=>";

// One blank after a control word belongs to the word; another character that ends it is text. In
// \b0, the comma ends the number and is written, and in \i0_x the underscore is. A line end in the
// file ends \tab or \line too, but writes nothing.
TEST(RtfFilter, ControlWordEndsWithoutEatingText) {
    expectAll({
        {R"({\rtf1\ansi\b a\b0, b})", "<b>a</b>, b"},
        {R"({\rtf1\ansi \'7bx\'7d\'5c})", "{x}\\"},
        {R"({\rtf1\ansi a\par}b)", "a\n"},
        {R"({\rtf1\ansi a\par;b})", "a\n;b"},
        {R"({\rtf1\ansi \b0~\i0_x\par*y})", "~_x\n*y"},
        {"{\\rtf1\\ansi a\\tab\r\nb\\line\nc}", "a\tb<br>c"},
        // A long word matches on its first seven letters only.
        {R"({\rtf1\ansi a{\footnote n}\pardirnatural b})", "ab"},
    });
}

// A hex escape can name a control character: \'09 gives a tab, while \'0d and \'00 give nothing.
// \page, \sect and \column come out as the same page break, and a symbol without a meaning, such
// as \|, is dropped.
TEST(RtfFilter, ControlSymbols) {
    expectAll({
        {R"({\rtf1\ansi \{\}\\})", "{}\\"},
        {R"({\rtf1\ansi a\~b\_c\-d})", "a<nbsp>b<nbhy>c<shy>d"},
        {R"({\rtf1\ansi \'e9\'ff\'09\'0d\'00.})", "éÿ\t."},
        {R"({\rtf1\ansi \chpgn\chdate\chtime\page\sect\column})", "<pagenum><date><time><page><page><page>"},
        {"{\\rtf1\\ansi a\\\rb\\|c}", "a\nbc"},  // a backslash before a line end ends the paragraph
    });
}

// The header is looked for behind leading junk, in either case and with or without its version
// digit. Another letter after rtf, or a missing backslash, makes it no header. An empty file is
// refused with the same -2 as one without braces.
TEST(RtfFilter, DocumentStartsBehindItsHeader) {
    expectAll({
        {R"({\rtf1 Hi})", "Hi"},
        {R"({\RTF1 Hi})", "Hi"},
        {R"(junk{\rtf1{\info{\title T}}Body})", "Body"},
        {R"({\rtf1{\fonttbl{\f0 Times;}}Body})", "Body"},
        {R"({\rtf{\stylesheet{\s1 Normal;}}Body})", "Body"},
        {R"({\rtfx Hi})", "<refused -2>"},
        {R"({rtf1 Hi})", "<refused -2>"},
        {"no braces at all", "<refused -2>"},
        {"", "<refused -2>"},
    });
}

// The same letter has a different byte in each set: é is E9 in ANSI, 8E in Macintosh and 82 in the
// PC set. With no set named, E9 still gives é, so ANSI is the default.
TEST(RtfFilter, CharacterSetComesFromTheWordAfterTheHeader) {
    expectAll({
        {R"({\rtf1\ansi \'e9\'93})", "é“"},
        {R"({\rtf1\mac \'8e\'d0})", "é–"},
        {R"({\rtf1\pc \'82})", "é"},
        {R"({\rtf1 {\mac}\'e9})", "é"},  // only a word right behind the header names the set
    });
}

// The doubled blanks are needed: the first ends the control word and the second is the blank that
// shows in the result. The PC set has neither curly quotes nor long dashes, so both dashes become
// a plain hyphen there.
TEST(RtfFilter, TypographicKeywordsAreCharactersOfTheSet) {
    expectAll({
        {R"({\rtf1\ansi don\rquote t \lquote x\rquote  \ldblquote y\rdblquote  a\endash b\emdash c\bullet})",
         "don’t ‘x’ “y” a–b—c•"},
        // The Macintosh set's quotes reach ANSI as straight quotes.
        {R"({\rtf1\mac don\rquote t \ldblquote y\rdblquote  a\endash b\emdash c\bullet})", "don't \"y\" a–b—c•"},
        {R"({\rtf1\pc don\rquote t \ldblquote y\rdblquote  a\endash b\emdash c})", "don't \"y\" a-b-c"},
    });
}

// Closing a group sends just the changes that lead back to the outer state. In the deep case the
// document's own brace is level one, so \b stands in level six and is kept with level five.
// Closing six leaves b bold; closing five ends it before c.
TEST(RtfFilter, GroupsUndoTheirFormatting) {
    expectAll({
        {R"({\rtf1\ansi {\b a}b{\i\ul c}d})", "<b>a</b>b<i><u>c</i></u>d"},
        {R"({\rtf1\ansi \b\b a\b0\b0 b\plain c})", "<b>a</b>bc"},
        // Groups nested deeper than five levels share the fifth: formatting stays until it closes.
        {R"({\rtf1\ansi {{{{{\b a}b}c}}}d})", "<b>ab</b>cd"},
        // The document ends with its own group; what follows is not read.
        {R"({\rtf1\ansi a}b{c})", "a"},
    });
}

TEST(RtfFilter, AttributesFollowTheirFixedRules) {
    expectAll({
        {R"({\rtf1\ansi \ul a\uldb b\ulw c\uld d\ulnone e})", "<u>a</u><uu>b</uu><wu>c</wu><du>d</du>e"},
        {R"({\rtf1\ansi \ul a\ul b\ul0 c})", "<u>ab</u>c"},
        {R"({\rtf1\ansi \up6 a\up0 b\dn4 c\dn0 d})", "<sup>a</sup>b<sub>c</sub>d"},
        {R"({\rtf1\ansi \strike\scaps\caps\outl\shad a\plain b})",
         "<s><sc><caps><outline><shadow>a</sc></caps></outline></shadow></s>b"},
    });
    // Size 24 and font 0 are sent before any text and are what \plain goes back to. The second
    // \f2\fs20 changes nothing, so a and b stand together; closing the group brings back font 2
    // but sends no size, as that never changed.
    EXPECT_EQ(rtf(R"({\rtf1\ansi \f2\fs20 a\f2\fs20 b{\f3 c}\plain d})", kFonts),
              "<size=24><font=#0><font=#2><size=20>ab<font=#3>c<font=#2><font=#0><size=24>d");
}

// Skipping counts nested groups, so {b} inside an unknown destination does not end it, and an
// escaped brace is not counted as a closing one. A skipped group still open at the end of the file
// just ends the text.
TEST(RtfFilter, DestinationsItDoesNotShowAreSkipped) {
    expectAll({
        {R"({\rtf1\ansi {\*\generator x;}a{\*\unknown {b}c}d})", "ad"},
        {R"({\rtf1\ansi {\header h}{\footer f}{\footnote n}a{\info{\author x}}b})", "ab"},
        {R"({\rtf1\ansi {\colortbl;\red255;}{\stylesheet{\s0 Normal;}}a})", "a"},
        {R"({\rtf1\ansi {\*\x \} still skipped}a})", "a"},
        {R"({\rtf1\ansi a{\info b)", "a"},
    });
}

// A fontdef holds the number, the family and the name; the families run from 1 for \fnil to 6 for
// \fdecor. Entries may stand in braces or follow one another. Inner groups add nothing to the
// name, so Wing and dings join up. A name also ends at a closing brace, and its \'e9 stays the raw
// byte E9.
TEST(RtfFilter, FontTableIsReadWithTheLexer) {
    expectAll(
        {
            {R"({\rtf1{\fonttbl{\f1\fswiss Arial;}{\f2\fscript Brush;}}x})",
             "<size=24><font=#0><fontdef 1 3 Arial><fontdef 2 5 Brush>x"},
            {R"({\rtf1{\fonttbl{\f0\froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}}x})",
             "<size=24><font=#0><fontdef 0 2 Times New Roman>x"},
            {R"({\rtf1{\fonttbl\f0\fmodern Courier;\f1\fdecor\fcharset2 Wing{\*\falt }dings;}x})",
             "<size=24><font=#0><fontdef 0 4 Courier><fontdef 1 6 Wingdings>x"},
            {R"({\rtf1{\fonttbl{\f0\fnil Tim\'e9s;}{\f1 Left open}}x})",
             "<size=24><font=#0><fontdef 0 1 Tim\xe9s><fontdef 1 1 Left open>x"},
            {R"({\rtf1{\fonttbl{\f0\fswiss Arial;})", "<size=24><font=#0><fontdef 0 3 Arial>"},
        },
        kFonts);
}

// Making the first chunk again must not send the font table again: the reader still holds the first.
TEST(RtfFilter, FontTableIsSentOnceWhenAChunkIsMadeAgain) {
    const TempFile file(std::string_view(R"({\rtf1{\fonttbl{\f0\froman Times;}}a\par b\par})"));
    FilterRun run("RF70RTF", file.path());
    ASSERT_TRUE(run.opened());
    TraceSink first(kFonts);
    run.start(first);
    // The state is taken after the start and before the reading, so going back to it makes the
    // whole text come again.
    const std::vector<BYTE> start = run.saveData();
    ASSERT_TRUE(run.readAll());
    EXPECT_EQ(first.text(), "<size=24><font=#0><fontdef 0 2 Times>a\nb\n<eof>");

    TraceSink again(kFonts);
    run.start(again);
    // The restore follows the second start, so that reading goes on from the saved state. The text
    // and the starting size and font come as before, but no fontdef.
    run.restore(start);
    ASSERT_TRUE(run.readAll());
    EXPECT_EQ(again.text(), "<size=24><font=#0>a\nb\n<eof>");
}

// Hex digits would pass for ordinary letters and figures, so they must be dropped even where a
// line end splits them. The picture's own \picw and \pich win over the object's size: 30x40, not
// 500x400. An object with neither a size nor a picture counts as 1440x1440.
TEST(RtfFilter, PictureDataIsNeverText) {
    expectAll({
        {"{\\rtf1\\ansi a{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1440\\pichgoal720 0102ff\r\n0304}b}",
         "a<graphic format=0 100x50>b"},
        {R"({\rtf1\ansi a{\pict\picw20\pich10 0102ff}b})", "a<graphic format=0 20x10>b"},
        {R"({\rtf1\ansi a{\objdata 0102ff}b})", "ab"},
        // An object whose result holds a picture gives that one picture.
        {"{\\rtf1\\ansi {\\object\\objw500\\objh400{\\*\\objdata 01\r\n02}{\\result{\\pict\\picw30\\pich40 ff\r\n}}}z}",
         "<graphic format=0 30x40>z"},
        // An object's result text is text, line ends and all.
        {"{\\rtf1\\ansi {\\object{\\*\\objdata 01}{\\result x\r\n+y}}z}", "x+y<graphic format=0 1440x1440>z"},
        {"{\\rtf1\\ansi {\\pict 0102", ""},
    });
}

// Each keyword sends its whole record again, so three indent words give three records. The third
// indent is the first line's, left plus \fi: 720 - 360 = 360. The right margin is an edge on a
// page 12240 wide, so \margr1000 gives 11240. A negative \sl gives kind 3 with the height made
// positive.
TEST(RtfFilter, ParagraphFormatting) {
    expectAll(
        {
            {R"({\rtf1\ansi \li720\ri360\fi-360\qc a\par\pard b})",
             kStart + "<indents=720,0,720><indents=720,360,720><indents=720,360,360>"
                      "<align=centre>a\n<indents=0,0,0><align=left>b"},
            {R"({\rtf1\ansi \sb120\sa60\sl-300 a})",
             kStart + "<spacing=1,240,120,0><spacing=1,240,120,60><spacing=3,300,120,60>a"},
            {R"({\rtf1\ansi \margl1440\margr1000 a})",
             kStart + "<margins=1440,10440><indents=0,0,0><margins=1440,11240><indents=0,0,0>a"},
            // Closing a group writes the restored paragraph state.
            {R"({\rtf1\ansi {\qr a}b})", kStart + "<align=right>a<align=left><indents=0,0,0>"
                                                  "<spacing=1,240,0,0>b"},
        },
        kParagraphs);
}

// Kind and leader hold for the next \tx alone: after the right tab at 5760, the one at 7200 is
// plain again. The leader is a character code, 32 for a blank and 46 for a dot. Ten stops are
// kept, so the eleventh does not appear.
TEST(RtfFilter, TabStopsAreWrittenAtTheParagraphEnd) {
    expectAll(
        {
            {R"({\rtf1\ansi \tqr\tx5760\tx7200\tldot\tqdec\tx9000 a\par\pard b\par})",
             kStart + "a<tabs=2@5760/32 1@7200/32 4@9000/46>\n<tabs=>b\n"},
            {R"({\rtf1\ansi \tx1\tx2\tx3\tx4\tx5\tx6\tx7\tx8\tx9\tx10\tx11 a\par})",
             kStart + "a<tabs=1@1/32 1@2/32 1@3/32 1@4/32 1@5/32 1@6/32 1@7/32 1@8/32 1@9/32 "
                      "1@10/32>\n"},
        },
        kParagraphs);
}

// A cell's width is its edge less the one before: 5000 - 2000 = 3000, and 50 - (-108) = 158.
// \trrh300 gives height 300/2, and \trrh-400 gives 400/3. Merge is 2 for the first cell, 3 for one
// with more to follow and 1 for the last. \pard ends the table unless \intbl follows it.
TEST(RtfFilter, TableRows) {
    expectAll(
        {
            // The first cell is as wide as its edge less the row's left position.
            {R"({\rtf1\ansi \trowd\trleft500\trgaph108\trqc\cellx2000\cellx5000\pard\intbl A\cell B\cell\row\pard after})",
             "<table>A<cell>B<cell><row left=500 height=0/1 gap=108 align=3 cells=2><cellinfo width=1500 merge=0>"
             "<cellinfo width=3000 merge=0><row>\n</table>after"},
            {R"({\rtf1\ansi \trowd\trleft-108\cellx50\pard\intbl A\cell\row})",
             "<table>A<cell><row left=-108 height=0/1 gap=0 align=1 cells=1><cellinfo width=158 merge=0><row>\n"},
            // A definition repeated just before \row keeps the cells seen.
            {R"({\rtf1\ansi \trowd\cellx1000\pard\intbl A\cell\trowd\trrh-400\cellx1000\row\pard})",
             "<table>A<cell><row left=0 height=400/3 gap=0 align=1 cells=1><cellinfo width=1000 merge=0><row>\n"
             "</table>"},
            // Fewer cells than edges, and a second row without a new definition.
            {R"({\rtf1\ansi \trowd\trrh300\cellx1000\cellx2000\pard\intbl A\cell\row\intbl B\cell\row\pard x})",
             "<table>A<cell><row left=0 height=300/2 gap=0 align=1 cells=1><cellinfo width=1000 merge=0><row>\n"
             "B<cell><row>\n</table>x"},
            {R"({\rtf1\ansi \trowd\clmgf\cellx1000\clmrg\cellx2000\clmrg\cellx3000\cellx4000)"
             R"(\pard\intbl a\cell b\cell c\cell d\cell\row\pard})",
             "<table>a<cell>b<cell>c<cell>d<cell><row left=0 height=0/1 gap=0 align=1 cells=4>"
             "<cellinfo width=1000 merge=2><cellinfo width=1000 merge=3><cellinfo width=1000 merge=1>"
             "<cellinfo width=1000 merge=0><row>\n</table>"},
            // The next row continues the table; \par inside a cell is a paragraph of the cell.
            {R"({\rtf1\ansi \trowd\cellx1000\pard\intbl A\par B\cell\row\trowd\cellx1000\pard\intbl C\cell\row\pard})",
             "<table>A\nB<cell><row left=0 height=0/1 gap=0 align=1 cells=1><cellinfo width=1000 merge=0><row>\n"
             "C<cell><row left=0 height=0/1 gap=0 align=1 cells=1><cellinfo width=1000 merge=0><row>\n</table>"},
            // \intbl with no cells defined is no table, and rows that were never in a table end none.
            {R"({\rtf1\ansi \intbl A\cell})", "A<cell>"},
            {R"({\rtf1\ansi \trowd\cellx1000 A\cell\row B})",
             "A<cell><row left=0 height=0/1 gap=0 align=1 cells=1><cellinfo width=1000 merge=0><row>\nB"},
        },
        kTables);
}

TEST(RtfFilter, TableBordersAndLimits) {
    // More than fifty edges: the further ones change nothing and their cells are not written.
    std::string many = R"({\rtf1\ansi \trowd)";
    for (int i = 1; i <= 52; ++i) many += "\\cellx" + std::to_string(i * 100);
    many += R"(\pard\intbl )";
    // As many cell ends as edges, so the two beyond fifty must be dropped as well.
    for (int i = 1; i <= 52; ++i) many += "\\cell";
    many += R"(\row})";
    const std::string traced = rtf(many, kTables);
    EXPECT_NE(traced.find("cells=50>"), std::string::npos) << traced;

    // Borders and shading are checked with a sink of their own: the trace shows only widths and merges. Shading
    // comes in hundredths of a percent; 5019 is what a shading of 128 is saved as.
    const TempFile file(std::string_view(
        R"({\rtf1\ansi \trowd\clbrdrl\brdrs\clbrdrr\brdrdb\clbrdrt\brdrth\brdrw30\clbrdrb\brdrdot\clshdng5019)"
        R"(\cellx1000\pard\intbl a\cell\row})"));
    FilterRun run("RF70RTF", file.path());
    ASSERT_TRUE(run.opened());
    TraceSink sink;
    run.start(sink);
    // Static because the routine below captures nothing and could not reach a local variable
    // otherwise. It keeps a copy of the cell for the checks after the read.
    static TableCellInfo seen;
    // Puts a routine of the test's own in one slot, leaving the sink's others in place. It must be
    // set before readAll, during which the cell is sent.
    run.routines().VWSETSORTN(
        static_cast<WORD>(Slot::PutTableCellInfo),
        slotRoutine<Slot::PutTableCellInfo>([](const TableCellInfo* cell, SOUser, SOUser) { seen = *cell; }),
        run.instance());
    ASSERT_TRUE(run.readAll());
    EXPECT_EQ(seen.left.kind, kBorderSingle);
    // No width is given for the left and right borders, so these are the defaults: 15 for a single
    // line and 45 for a double one.
    EXPECT_EQ(seen.left.width, 15);
    EXPECT_EQ(seen.right.kind, kBorderDouble);
    EXPECT_EQ(seen.right.width, 45);
    EXPECT_EQ(seen.top.kind, kBorderThick);
    // The file says \brdrw30; a thick border carries twice that.
    EXPECT_EQ(seen.top.width, 60);
    EXPECT_EQ(seen.bottom.kind, kBorderDotted);
    // 5019 * 255 / 10000 is 127.98, so the value has to be rounded: cutting it off would give 127.
    EXPECT_EQ(seen.shading, 128);
}

TEST(RtfFilter, GetNumReadsDigitsFromTheReadBlock) {
    const TempFile file(std::string_view("{\\rtf1 123x70000}"));
    FilterRun run("RF70RTF", file.path());
    ASSERT_TRUE(run.opened());
    const HINSTANCE module = LoadLibrary("RF70RTF.DLL");
    using GetNum = WORD (*)(HFILE, VwInstance*);
    // Fetched by its export name and called directly, on the file and instance of the run opened
    // above.
    const auto getNum = ProcAs<GetNum>(GetProcAddress(module, "GETNUM"));
    ASSERT_NE(getNum, nullptr);
    // Opening has already passed the header and its blank, so the digits come first. The second
    // call meets x at once, gives 0 and never gets to 70000, which would not fit a WORD.
    EXPECT_EQ(getNum(run.file(), run.instance()), 123);
    EXPECT_EQ(getNum(run.file(), run.instance()), 0);  // the 'x' was left unread
    FreeLibrary(module);
}

// The files the filter check reads: formatting of every kind, pictures and objects, and tables.
TEST(RtfFilter, FixturesAreTheirRecipes) {
    holdFixtureRecipe(
        "RF70RTF", "formatting.rtf",
        textLines(
            {R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fswiss\fcharset0{\*\panose 020b0604020202020204}Arial;}})",
             R"({\colortbl;\red0\green0\blue0;\red255\green0\blue0;})",
             R"({\stylesheet{\s0\f0\fs24 Normal;}{\s1\b\fs32 heading 1;}})",
             R"({\info{\title A letter}{\author Somebody}}\margl1440\margr1440)",
             R"({\header \pard\plain Page \chpgn\par})", R"(\pard\plain\s1\qc\b\fs32 A Letter\par)",
             R"(\pard\plain\f0\fs24\li720\fi-360\tx720\tqr\tldot\tx8640 First\tab line\tab 1\par)",
             R"(Second line with {\b bold}, {\i italic}, {\ul under}{\uldb lined} and {\f1\fs20 small Arial} text.\par)",
             R"({\pard\qr\sb240\sa120\sl-300 Right aligned in its own group\par})",
             R"(Back to the left, don\rquote t you think? \ldblquote Quoted\rdblquote\emdash yes.\par)",
             R"(\pard {\*\bkmkstart here}Deep {{{{{\b nest}ed}}}} groups{\footnote\pard\plain A note} end.\par)",
             R"(Caf\'e9 \{braces\} and a back\\slash, a\~hard space and a soft\-hyphen.\line Next line.\par)",
             R"(})"}));
    // The hex data is cut by line ends on purpose, and the two objects differ in their result: one
    // holds a picture, the other text.
    holdFixtureRecipe(
        "RF70RTF", "pictures.rtf",
        textLines({R"({\rtf1\ansi Text {\pict\wmetafile8\picw100\pich50\picwgoal1440\pichgoal720 010009000003)",
                   R"(5e0000000000)", R"(}and more.\par)",
                   R"({\object\objemb\objw2000\objh1000{\*\objclass Paint}{\*\objdata 0105000002000000)",
                   R"(0000}{\result {\pict\picw2000\pich1000 ffd8)", R"(}}}after the object.\par)",
                   R"({\object{\*\objdata 01}{\result An equation}} done.\par})"},
                  "\r\n"));
    // Both rows of the first table have a \pard\intbl between the last cell and \row, which must
    // not end the table. The paragraph after it does, so the centred rows are a second table.
    holdFixtureRecipe(
        "RF70RTF", "tables.rtf",
        textLines(
            {R"({\rtf1\ansi{\fonttbl{\f0\froman Times;}}\f0\fs24)", R"(Before the table.\par)",
             R"(\trowd\trgaph108\trleft-108\clbrdrt\brdrs\clbrdrl\brdrs\cellx2000\clbrdrt\brdrdb\cellx5000\clmgf\cellx7000\clmrg\cellx9000)",
             R"(\pard\intbl First\par second paragraph\cell Two\cell Three\cell Four\cell\pard\intbl\row)",
             R"(\trowd\trgaph108\trleft-108\trrh-400\cellx2000\cellx5000\cellx7000\cellx9000)",
             R"(\pard\intbl A\cell {\b B}\cell C\par D\cell E\cell\pard\intbl\row)", R"(\pard After the table.\par)",
             R"(\trowd\trqc\cellx3000\cellx6000\pard\intbl x\cell y\cell\row)", R"(\pard Last.\par)", R"(})"}));
}

}  // namespace
}  // namespace vistrel::test
