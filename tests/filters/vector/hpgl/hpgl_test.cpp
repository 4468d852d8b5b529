// The HP-GL filter: the plotter's commands as vector records, and the samples against hp2xx.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"
#include "tests/support/vector_image.h"

namespace vistrel::test {
namespace {

constexpr const char* kModule = "RF67PGL";
constexpr WORD kHpgl = 1522;  // identification knows these files only by their extension

std::string traced(std::string_view plot) {
    return trace(kModule, plot, {}, kHpgl);
}

std::string sample(const std::string& name) {
    return samplesDirectory() + "/vector/hp-gl/" + name;
}

std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The attribute of that name last sent before the record found at `at`.
std::string inForce(const std::string& text, std::size_t at, const std::string& name) {
    const std::size_t from = text.rfind("<" + name + " ", at);
    if (from == std::string::npos) return "";
    return text.substr(from, text.find('>', from) - from + 1);
}

// An HP-GL/2 encoded number in base 64: the sign in the lowest bit, least significant digit first.
std::string encoded(long v) {
    unsigned long n = static_cast<unsigned long>(v < 0 ? -v : v) << 1 | (v < 0 ? 1 : 0);
    std::string s;
    for (; n >= 64; n /= 64) s += static_cast<char>(63 + n % 64);
    return s + static_cast<char>(191 + n);
}

TEST(HpglFilter, PlotsMoveAndDrawThroughTheEnginesPointMode) {
    const struct {
        const char* plot;
        const char* expected;
    } cases[] = {
        // Every relative pen-up pair is a move of its own.
        {"IN;PR;PU10,0,20,0,30,0;", "<pointmode 1><moveto 10,0><moveto 20,0><moveto 30,0><group>"},
        {"IN;PA;PU10,0,20,0,30,5;", "<moveto 30,5><group>"},
        // An arc switches the mode for itself alone.
        {"IN;PR;AA100,100,90;PD10,10;",
         "<pointmode 0><arccentercp 100,100 900><pointmode 1><group>\n<pen 0 w=10 #00000000>"
         "<beginpoly 7 n=0><points 10,10>"},
        {"IN;PD;AR100,0,-45;", "<pointmode 1><arccentercp 100,0 -450><pointmode 0>"},
    };
    for (const auto& c : cases) EXPECT_NE(traced(c.plot).find(c.expected), std::string::npos) << traced(c.plot);
}

TEST(HpglFilter, AnArcWithThePenUpTravelsWithoutDrawing) {
    const std::string text = traced("IN;SP1;PU;AA100,100,90;PD;AA0,0,90;");
    const std::size_t up = text.find("<arccentercp 100,100");
    const std::size_t down = text.find("<arccentercp 0,0");
    ASSERT_NE(down, std::string::npos) << text;
    EXPECT_EQ(inForce(text, up, "pen"), "<pen 5 w=0 #00000000>") << text;
    EXPECT_EQ(inForce(text, down, "pen"), "<pen 0 w=10 #00000000>") << text;
}

TEST(HpglFilter, ALongPolylineGoesOutInRecordsOf128WithABreakAfterEach) {
    std::string plot = "IN;PD";
    for (int k = 0; k < 300; ++k) plot += (k ? "," : "") + std::to_string(k) + "," + std::to_string(k % 9);
    const std::string text = traced(plot + ";");
    EXPECT_EQ(count(text, "<beginpoly 7"), 1u);
    std::vector<std::size_t> sizes;
    for (std::size_t at = text.find("<points "); at != std::string::npos; at = text.find("<points ", at + 1))
        sizes.push_back(count(text.substr(at, text.find('>', at) - at), " "));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{128, 128, 44}));
    EXPECT_EQ(count(text, "><group>"), 3u);
    const TempFile file(plot, "long.plt");
    EXPECT_EQ(checkResume(kModule, file.path(), 100, kHpgl), std::vector<std::string>{});
}

TEST(HpglFilter, LabelAndFillSettingsLeaveTheLinePenAlone) {
    // CF is about labels: the lines after it stay visible.
    const std::string cf = traced("IN;SP2;CF;PD100,100;");
    EXPECT_EQ(inForce(cf, cf.find("<beginpoly"), "pen"), "<pen 0 w=10 #000000ff>") << cf;
    // PW without a pen sets the width of the current one, never its colour.
    const std::string pw = traced("IN;SP1;PW0.35;PD100,100;PW25,3;SP3;PD0,0;");
    EXPECT_EQ(inForce(pw, pw.find("<beginpoly"), "pen"), "<pen 0 w=0 #00000000>") << pw;
    EXPECT_EQ(inForce(pw, pw.rfind("<beginpoly"), "pen"), "<pen 0 w=25 #0000ff00>") << pw;
    // WU with a unit keeps the widths; WU alone sets every pen back to the default.
    const std::string wu = traced("IN;SP1;PW25;PW30,2;WU1;PD100,100;WU;PD0,0;SP2;PD5,5;");
    const std::size_t first = wu.find("<beginpoly"), second = wu.find("<beginpoly", first + 1);
    EXPECT_EQ(inForce(wu, first, "pen"), "<pen 0 w=25 #00000000>") << wu;
    EXPECT_EQ(inForce(wu, second, "pen"), "<pen 0 w=10 #00000000>") << wu;
    EXPECT_EQ(inForce(wu, wu.rfind("<beginpoly"), "pen"), "<pen 0 w=10 #000000ff>") << wu;
}

TEST(HpglFilter, EdgeShapesDoNotTakeTheFillTypeAway) {
    const std::string text = traced("IN;SP1;FT3,50,45;RA100,100;EA200,200;RA300,300;WG50,0,90;EW50,0,90;");
    std::vector<std::string> brushes;
    for (const char* shape : {"<rectcp 100,100>", "<rectcp 200,200>", "<rectcp 300,300>", "<piecp 50,50 0 900>"})
        brushes.push_back(inForce(text, text.find(shape), "brush"));
    const std::string hatched = "<brush 2 #00000000 hatch=2>";
    EXPECT_EQ(brushes, (std::vector<std::string>{hatched, "<brush 1 #00000000 hatch=0>", hatched, hatched})) << text;
    EXPECT_EQ(inForce(text, text.rfind("<piecp"), "brush"), "<brush 1 #00000000 hatch=0>");
}

TEST(HpglFilter, PenColoursStayInTheirTable) {
    // Sixteen pens announced, nine kept: the reset of every pen stays within them.
    const std::string text = traced("IN;NP16;PC2,0,0,255;PC;SP2;PD1,1;CR0,0,0,0,0,0;PC3,10,20,30;SP3;PD2,2;");
    EXPECT_EQ(inForce(text, text.find("<beginpoly"), "pen"), "<pen 0 w=10 #000000ff>") << text;
    // A colour range of nothing keeps the pen's colour.
    EXPECT_EQ(inForce(text, text.rfind("<beginpoly"), "pen"), "<pen 0 w=10 #0000ff00>") << text;
    EXPECT_NE(traced("IN;CR0,100,0,100,0,100;PC1,50,100,0;PD1,1;").find("<pen 0 w=10 #0000ff7f>"), std::string::npos);
}

TEST(HpglFilter, ScalingMapsTheUserRangeOntoP1P2) {
    const std::string text = traced("IN;IP1000,2000,5000,4000;SC0,100,0,50;PA50,25;");
    EXPECT_NE(text.find("<transforms 1 [60 o=0,0 d=1000,2000 xx=4000/100 yy=2000/50"), std::string::npos) << text;
    // A range of nothing leaves the scale as it was.
    EXPECT_EQ(count(traced("IN;SC5,5,0,10;"), "<transforms "), 1u);
}

TEST(HpglFilter, LabelsEndWhereTheTextEndsBeforeTheirBreak) {
    const std::string text = traced("IN;PA0,0;LBHELLO\x03PD100,0;DT@;LBA;B@LB\r\nX\x03");
    EXPECT_NE(text.find("<textcp 8 \"HELLO\"><pointmode 1><moveto 550,0><pointmode 0><group>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<textcp 8 \"A;B\">"), std::string::npos) << text;
    // The terminator is '@' now; a line feed moves down a line, and other control bytes are not drawn.
    EXPECT_NE(text.find("<moveto 0,-215><textcp 8 \"X\">"), std::string::npos) << text;
    // The pen ends behind the text as placed: a right-aligned text ends at the pen, a centred one half on; a
    // carriage return still goes back to where the label began.
    const struct {
        const char* plot;
        const char* expected;
    } aligned[] = {
        {"IN;LO18;LBHELLO\x03", "<textcp 10 \"HELLO\"><group>"},
        {"IN;LO9;LBHELLO\r\x03", "<textcp 2 \"HELLO\"><group>"},
        {"IN;LO15;LBHELLO\x03", "<textcp 14 \"HELLO\"><pointmode 1><moveto 275,0><pointmode 0><group>"},
        {"IN;LO14;LBHELLO\r\x03", "<moveto 275,0><moveto -275,0><pointmode 0><group>"},
    };
    for (const auto& c : aligned) {
        const std::string t = traced(c.plot);
        EXPECT_NE(t.find(c.expected), std::string::npos) << c.plot << "\n" << t;
    }
}

TEST(HpglFilter, EncodedPolylinesAreDecoded) {
    const std::string plot = "IN;PE<=" + encoded(100) + encoded(200) + encoded(50) + encoded(-50) + ";PA;";
    const std::string text = traced(plot);
    EXPECT_NE(text.find("<moveto 100,200><pointmode 1><lineto 50,-50><pointmode 0><group>"), std::string::npos) << text;
    // Data that never terminates a number ends with the file.
    EXPECT_EQ(traced("PE:???").find("<bailout>"), std::string::npos);
}

TEST(HpglFilter, PolygonModeFillsAndStrokesTheLastPolygon) {
    const std::string text = traced("IN;PA0,0;EP;PM0;PD100,0,100,100;PM1;PD20,20,40,20,40,40;PM2;FP;EP;");
    EXPECT_EQ(text.find("<drawpath 1><group>\n<beginpath"), std::string::npos) << text;  // nothing before PM
    EXPECT_NE(text.find("<closesubpath><moveto 20,20><beginpoly 7 n=0><points 40,20 40,40>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<endpath><brush 0 #00000000 hatch=0><drawpath 2><group>\n<brush 1 #00000000 "
                        "hatch=0><drawpath 1>"),
              std::string::npos)
        << text;
    // FP1 fills by non-zero winding, FP and FP0 even-odd.
    const std::string rules = traced("IN;PM0;PD100,0,100,100;PM2;FP;FP1;FP1;FP0;");
    EXPECT_NE(rules.find("<drawpath 2><group>\n<fillmode 2><drawpath 2><group>\n<drawpath 2><group>\n<fillmode 1>"),
              std::string::npos)
        << rules;
    // A pen-up move after PM1 is where the next sub-polygon starts; the points drawn after it are its edges.
    const std::string moved = traced("IN;PA0,0;PM0;PD100,0,100,100;PM1;PU20,20;PD40,20,40,40;PM2;EP;");
    EXPECT_NE(moved.find("<closesubpath><moveto 20,20><group>\n<beginpoly 7 n=0><points 40,20 40,40>"),
              std::string::npos)
        << moved;
}

// A window holds over every chunk of the plot, though each chunk begins by sending its clip mode again and the
// polygon drawn last is a path too: every square inside the window is drawn, and none beyond it. The window
// ends halfway between two columns of squares: its own edges are drawn, so what lies within a pixel of them
// would show.
TEST(HpglFilter, AWindowClipsEveryChunkOfPolygonsAfterIt) {
    constexpr int kColumns = 10, kRows = 16, kInside = 4, kPitch = 500, kSide = 250;
    const int windowRight = kInside * kPitch - (kPitch - kSide) / 2;
    std::string plot = "IN;IW0,0," + std::to_string(windowRight) + "," + std::to_string(kRows * kPitch) + ";";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const std::string x = std::to_string(c * kPitch), y = std::to_string(r * kPitch);
            const std::string x2 = std::to_string(c * kPitch + kSide), y2 = std::to_string(r * kPitch + kSide);
            plot += "PU" + x + "," + y + ";PM0;PD" + x2 + "," + y + "," + x2 + "," + y2 + "," + x + "," + y2 + "," + x +
                    "," + y + ";PM2;FP;";
        }
    }
    const TempFile file(plot, "window.plt");
    ChunkerRun run(kModule, file.path(), kHpgl);
    ASSERT_TRUE(run.readAll());
    ASSERT_GE(run.section(0).lastChunk, 2) << "the squares span several chunks";
    const std::optional<RgbImage> ink = drawVectorFileInk(kModule, file.path(), kHpgl, 200);
    ASSERT_TRUE(ink);
    // The inked part is the window's columns of squares alone.
    const double width = (kInside - 1) * kPitch + kSide, height = (kRows - 1) * kPitch + kSide;
    EXPECT_NEAR(double(ink->width) / double(ink->height), width / height, 0.02) << "ink beyond the window";
    const auto inked = [&](double x, double y) {
        const std::size_t px = std::min<std::size_t>(ink->width - 1, std::size_t(x / width * double(ink->width)));
        const std::size_t py =
            std::min<std::size_t>(ink->height - 1, std::size_t((1 - y / height) * double(ink->height)));
        const BYTE* p = &ink->rgb[(py * ink->width + px) * 3];
        return std::min({p[0], p[1], p[2]}) < 160;
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kInside; ++c)
            EXPECT_TRUE(inked(c * kPitch + kSide / 2.0, r * kPitch + kSide / 2.0)) << "square " << c << "," << r;
}

// The edges of a window are inside it: lines drawn across the plot along them show on all four sides, and
// only within the window.
TEST(HpglFilter, LinesAlongAWindowsEdgesAreDrawn) {
    const TempFile file(std::string("IN;PS10000,10000;IW2000,2000,8000,8000;SP1;PU1000,2000;PD9000,2000;PU1000,8000;"
                                    "PD9000,8000;PU2000,1000;PD2000,9000;PU8000,1000;PD8000,9000;"),
                        "edges.plt");
    const std::optional<RgbImage> image = drawVectorFile(kModule, file.path(), kHpgl, 250);
    ASSERT_TRUE(image);
    const auto inked = [&](std::size_t x, std::size_t y) { return image->rgb[(y * image->width + x) * 3] < 128; };
    // Counted over a band of three pixels about each edge: at 40 units a pixel the window runs from pixel 50 to
    // pixel 200 both ways, y from the top, and each line is 150 pixels long inside it.
    const auto row = [&](std::size_t edge) {
        std::size_t n = 0;
        for (std::size_t x = 0; x < image->width; ++x) n += inked(x, edge - 1) || inked(x, edge) || inked(x, edge + 1);
        return n;
    };
    const auto column = [&](std::size_t edge) {
        std::size_t n = 0;
        for (std::size_t y = 0; y < image->height; ++y) n += inked(edge - 1, y) || inked(edge, y) || inked(edge + 1, y);
        return n;
    };
    for (const std::size_t edge : {50u, 200u}) {
        EXPECT_NEAR(double(row(edge)), 151, 2) << "row " << edge;
        EXPECT_NEAR(double(column(edge)), 151, 2) << "column " << edge;
    }
}

TEST(HpglFilter, ChunksMadeAgainKeepLateTerminatorsAndColours) {
    std::string plot = "IN;SP1;";
    for (int k = 0; k < 12; ++k) plot += "PU" + std::to_string(k * 100) + ",0;PD0,100;LBtext" + "\x03";
    plot += "DT#;PC1,255,0,0;PR;";
    for (int k = 0; k < 12; ++k) plot += "PU10,0;PD0,100;LBmore#";
    const TempFile file(plot, "late.plt");
    EXPECT_EQ(checkResume(kModule, file.path(), 100, kHpgl), std::vector<std::string>{});
    EXPECT_EQ(checkChunker(kModule, file.path(), kHpgl), std::vector<std::string>{});
}

// A turned plot is moved back onto the paper, the frame, whether P1-P2 was given before the turn or after it.
TEST(HpglFilter, TurnedPlotsStandOnTheFrame) {
    const struct {
        const char* plot;
        const char* rotation;
    } cases[] = {
        {"PS2000,1000;RO90;IP0,0,1000,2000;PA0,0;", "[14 o=0,0 d=2000,0 xx=1/1 yy=1/1 xy=0/1 yx=0/1 a=900]"},
        {"IN;IP0,0,2000,1000;RO90;PA0,0;", "[14 o=0,0 d=2000,0 xx=1/1 yy=1/1 xy=0/1 yx=0/1 a=900]"},
        {"IN;RO90;IP0,0,1000,2000;PA0,0;", "[14 o=0,0 d=2000,0 xx=1/1 yy=1/1 xy=0/1 yx=0/1 a=900]"},
        {"PS2000,1000;RO180;PA0,0;", "[14 o=0,0 d=2000,1000 xx=1/1 yy=1/1 xy=0/1 yx=0/1 a=1800]"},
        {"PS2000,1000;RO270;PA0,0;", "[14 o=0,0 d=0,1000 xx=1/1 yy=1/1 xy=0/1 yx=0/1 a=2700]"},
    };
    for (const auto& c : cases) {
        const std::string text = traced(c.plot);
        EXPECT_NE(text.find(c.rotation), std::string::npos) << c.plot << "\n" << text;
    }
}

TEST(HpglFilter, SamplesKeepTheirPensWindowsAndScale) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string la = traceFile(kModule, sample("hp2xx-la.hp"), {}, kHpgl);
    EXPECT_EQ(la.find("#00ffffff>"), la.find("bg=#00ffffff>") + 3) << "a white pen or brush in hp2xx-la.hp";
    const std::string window = traceFile(kModule, sample("hp2xx-win_1.hp"), {}, kHpgl);
    EXPECT_EQ(count(window, "<clipmode 1>"), 3u);
    const std::string spectrum = traceFile(kModule, sample("hp2xx-spectrum.plt"), {}, kHpgl);
    EXPECT_NE(spectrum.find("xx=13216/3304 yy=8128/2032"), std::string::npos);
    for (const std::string& path : samplesUnder({"vector/hp-gl/"})) {
        for (const std::string& fault : checkChunker(kModule, path, kHpgl)) ADD_FAILURE() << fault;
    }
}

// The colours of the pens that lines are drawn with, as #00bbggrr. The pens are found once, in order, and each
// object takes the last one before it.
std::set<std::string> drawingColours(const std::string& text) {
    std::vector<std::size_t> pens;
    for (std::size_t at = text.find("<pen "); at != std::string::npos; at = text.find("<pen ", at + 1)) {
        pens.push_back(at);
    }
    std::set<std::string> colours;
    for (const char* object : {"<beginpoly ", "<rectcp ", "<arccentercp ", "<arccp ", "<ellipsecp ", "<piecp "}) {
        for (std::size_t at = text.find(object); at != std::string::npos; at = text.find(object, at + 1)) {
            const auto after = std::upper_bound(pens.begin(), pens.end(), at);
            if (after == pens.begin()) continue;  // no pen yet
            const std::size_t from = *std::prev(after);
            const std::string pen = text.substr(from, text.find('>', from) - from + 1);
            if (pen.rfind("<pen 5 ", 0) == 0) continue;  // a null pen draws nothing
            colours.insert(pen.substr(pen.rfind('#'), 9));
        }
    }
    return colours;
}

// The stroke colours of hp2xx's SVG, as #00bbggrr: each "stroke:rgb(R,G,B)", read by hand, as a regular
// expression over a large plot takes minutes in the sanitizer build.
std::set<std::string> strokeColours(const std::string& svg) {
    std::set<std::string> colours;
    const std::string mark = "stroke:rgb(";
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        std::size_t next = at + mark.size();
        std::array<int, 3> rgb{};
        bool whole = true;
        for (std::size_t k = 0; k < rgb.size() && whole; ++k) {
            const std::size_t digits = next;
            while (next < svg.size() && std::isdigit(static_cast<unsigned char>(svg[next]))) {
                rgb[k] = std::min(rgb[k] * 10 + (svg[next++] - '0'), 99999);
            }
            whole = next > digits && next < svg.size() && svg[next++] == (k + 1 < rgb.size() ? ',' : ')');
        }
        if (!whole) continue;
        char text[16];
        std::snprintf(text, sizeof text, "#00%02x%02x%02x", rgb[2], rgb[1], rgb[0]);
        colours.insert(text);
    }
    return colours;
}

// Every pen colour a line is drawn in is one hp2xx strokes with, but where the pen tables differ: pens 4, 5 and
// 7 are yellow, blue and cyan here and blue, cyan and yellow to hp2xx.
TEST(HpglFilter, SamplesDrawInThePenColoursOfHp2xx) {
    VISTREL_REQUIRE_SAMPLES();
    if (commandOutput("command -v hp2xx").empty()) {
        if (std::getenv("CI")) FAIL() << "hp2xx is needed under CI";
        GTEST_SKIP() << "skipped: hp2xx is not installed";
    }
    const std::set<std::string> otherTable = {"hp2xx-spectrum.plt"};
    const TempFile svg(std::string_view(""), "plot.svg");
    for (const std::string& path : samplesUnder({"vector/hp-gl/"})) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (otherTable.count(name)) continue;
        commandOutput("timeout 30 hp2xx -q -m svg -f " + shellQuoted(svg.path()) + " " + shellQuoted(path));
        const std::set<std::string> theirs = strokeColours(readFileText(svg.path()));
        if (theirs.empty()) continue;
        for (const std::string& colour : drawingColours(traceFile(kModule, path, {}, kHpgl)))
            EXPECT_TRUE(theirs.count(colour)) << name << " draws in " << colour;
    }
}

// Drawn through the vector engine and held against hp2xx's PNG on the ink grid. Files where hp2xx and this
// reader differ by design are named with the cause.
TEST(HpglFilter, SamplesAgreeWithHp2xxOnAnInkGrid) {
    VISTREL_REQUIRE_SAMPLES();
    if (commandOutput("command -v hp2xx").empty()) {
        if (std::getenv("CI")) FAIL() << "hp2xx is needed under CI";
        GTEST_SKIP() << "skipped: hp2xx is not installed";
    }
    const std::string frame = "the frame is P1-P2 or the plot size, and this plot draws outside it";
    const std::string widths = "pen widths are whole plotter units here, millimetres to hp2xx";
    const std::map<std::string, std::string> known = {
        {"hp2xx-la.hp", widths},
        {"hp2xx-thick.hp", widths},
        {"hp2xx-pm.hp", "a polygon fills with its holes here, as alternate filling has it; hp2xx fills over them"},
        {"hp2xx-lo.hp", frame},
        {"hp2xx-cp.hp", "labels of no set size space their lines by the engine's default font, not hp2xx's"},
        {"uniconvertor-1152.plt", frame},
        {"uniconvertor-1152_rects14.plt", frame},
        {"uniconvertor-test.plt", frame},
    };
    namespace fs = std::filesystem;
    const TempFile scratch(std::string_view(""), "scratch");
    const fs::path folder = fs::path(scratch.path()).parent_path();
    const char* keep = std::getenv("VISTREL_KEEP_RENDERS");
    double total = 0;
    int files = 0;
    for (const std::string& path : samplesUnder({"vector/hp-gl/"})) {
        const std::string name = fs::path(path).filename().string();
        const fs::path png = folder / (name + ".png");
        commandOutput("timeout 30 hp2xx -q -m png -f " + shellQuoted(png.string()) + " " + shellQuoted(path));
        const std::optional<RgbImage> theirs = readImageFile(png.string());
        if (!theirs) {
            std::printf("  --    %s (no reference)\n", name.c_str());
            continue;
        }
        const std::optional<RgbImage> ours = drawVectorFileInk(kModule, path, kHpgl, int(theirs->width));
        ASSERT_TRUE(ours) << name;
        const double share = inkAgreement(*ours, *theirs);
        const auto cause = known.find(name);
        std::printf("%5.1f%%  %s%s\n", share * 100, name.c_str(),
                    cause == known.end() ? "" : (" (" + cause->second + ")").c_str());
        if (keep) {
            const std::string stem = std::string(keep) + "/" + name;
            fs::copy_file(png, stem + ".reference.png", fs::copy_options::overwrite_existing);
            const std::string bytes = encodePng(*ours);
            if (std::FILE* f = std::fopen((stem + ".ours.png").c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
        if (cause == known.end()) {
            EXPECT_GE(share, 0.9) << name;
        }
        total += share;
        ++files;
    }
    ASSERT_GT(files, 10);
    std::printf("mean agreement %.1f%% over %d files\n", total / files * 100, files);
}

// The plot the filter check reads: ten labels, then settings that change late (a label terminator, a pen colour,
// a fill type, relative moves) before ten more labels, pen widths and a polygon filled and edged.
TEST(HpglFilter, FixtureIsItsRecipe) {
    std::string plot = "IN;SP1;";
    for (int k = 0; k < 10; ++k) plot += "PU" + std::to_string(k * 100) + ",0;PD0,100;LBtext\x03";
    plot += "DT#;PC1,255,0,0;FT3,50,45;PR;";
    for (int k = 0; k < 10; ++k) plot += "PU10,0;PD0,100;RR20,20;LBmore#";
    plot += "SP2;PW3;PA;PM0;PD100,0,100,100;PM1;PD20,20,40,20,40,40;PM2;FP;EP;";
    holdFixtureRecipe(kModule, "late-settings.plt", ByteBuilder().text(plot).bytes());
}

}  // namespace
}  // namespace vistrel::test
