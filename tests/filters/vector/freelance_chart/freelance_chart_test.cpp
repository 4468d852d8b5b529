// The Freelance chart renderer and plots, driven through the chart host RF99FLCH: the bars, lines, areas, pies
// and tables drawn where their values put them, the legend and table laid out, labels written from the file's
// numbers, charts with nothing to divide by or no room ending, and every chunk made again alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "tests/filters/vector/freelance_chart/chart_file.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"
#include "tests/support/vector_image.h"

namespace vistrel::test {
namespace {

const std::string kHost = std::string(VISTREL_TEST_MODULE_DIR) + "/RF99FLCH";

// The file chart type codes.
enum Code { kBars = 1, kLines = 5, kPies = 6, kMarkers = 7, kAreas = 9, kBarsLines = 10, kTable = 11, kOnePie = 13 };

std::string traceOf(const ChartFile& f) {
    return trace(kHost, f.bytes(), {}, kChartPage);
}

// The values of every record of that name, in order: "rectangle" gives "1666,4000,2999,1500".
std::vector<std::string> records(const std::string& t, const std::string& name) {
    std::vector<std::string> found;
    const std::regex record("<" + name + " ([^>]*)>");
    for (auto it = std::sregex_iterator(t.begin(), t.end(), record); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

std::size_t count(const std::string& t, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
}

// A plain chart in the rectangle 1000,6500 - 9000,1500 (height 5000), with the value axis 0 to 100.
ChartFile chart(Code code, const std::vector<std::vector<double>>& series, ChartRect r = {}) {
    ChartFile f;
    f.begin(code, r);
    for (std::size_t k = 0; k < series.size(); ++k) f.series(static_cast<unsigned>(k), series[k]);
    f.valueAxis(0, 100, 20, 20);
    return f;
}

TEST(FreelanceChart, BarsStandWhereTheirValuesPutThem) {
    // Plot 1000..9000 by 1500..6500: a group of 4000 per category, bars 4000 / 3 = 1333 wide.
    const std::string flat = traceOf(chart(kBars, {{50, 10}, {20, 100}}).end());
    const std::vector<std::string> bars = records(flat, "rectangle");
    ASSERT_EQ(bars.size(), 4u) << flat;
    EXPECT_EQ(bars[0], "1666,4000,2999,1500");  // offset 1333 / 2, top 50 x 5000 / 100 above the bottom
    EXPECT_EQ(bars[3], "6999,6500,8332,1500");  // series 1, category 1: one bar width further, in group 2
    EXPECT_EQ(count(flat, "<beginpoly"), 0u);

    // Category ticks stand at the group middles, as long as half the depth: none on a flat chart.
    for (const auto& [flags, tick] : {std::pair{0u, "3000,1500 3000,1500"}, {0x80000000u, "3000,1500 3000,1633"}}) {
        ChartFile f = chart(kBars, {{50, 10}, {20, 100}});
        const std::string t = traceOf(f.dword(88, flags).dword(2136, 2).end());
        EXPECT_NE(t.find(std::string("<line ") + tick + ">"), std::string::npos) << t;
    }
    // Flags are a DWORD read unsigned: only bit 31 asks for depth, a low word of 0x8000 does not.
    for (const auto& [flags, deep] : {std::pair{0x00008000u, false}, {0x80000000u, true}}) {
        ChartFile f = chart(kBars, {{50, 10}, {20, 100}});
        const std::string t = traceOf(f.dword(88, flags).end());
        EXPECT_EQ(count(t, "<beginpoly 2 n=4>"), deep ? 8u : 0u) << std::hex << flags;
        if (deep) {
            // depth 1333 / 5 = 266 off the width; the first bar starts at 3 x 1333 / 5
            EXPECT_EQ(records(t, "rectangle")[0], "1799,4000,2866,1500");
        }
    }
}

TEST(FreelanceChart, ValueLabelsAreTheFilesNumbers) {
    struct Case {
        double maximum, value;
        const char* label;
    };
    for (const Case& c : {Case{200000, 150000, "150000"}, Case{10, 2.5, "2.5"}, Case{10, 0.5, "0.5"},
                          Case{100, 33.333, "33.33"}, Case{1000, 40.10, "40.1"}, Case{100, -0.001, "0"},
                          Case{1e300, 1e100, "10000000000000000159028911097599180468360"}}) {
        ChartFile f;
        f.begin(kBars).series(0, {c.value}).valueAxis(0, c.maximum, c.maximum / 2, c.maximum / 2).word(1880, 1);
        const std::vector<std::string> labels = records(traceOf(f.end()), "textout");
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels[0].substr(labels[0].find('"')), std::string("\"") + c.label + "\"") << c.value;
    }
}

TEST(FreelanceChart, TheLegendStandsWhereTheFileSaysBesideThePlot) {
    // Font 5000 / 25 = 200, margin e = 250; two names of 5 letters.
    struct Case {
        int place;  // as the file numbers it; 0: no place item
        const char* box;
    };
    for (const Case& c : {Case{0, "1550,6350,2500,5700"}, Case{1, "7625,6150,8575,5500"},
                          Case{2, "4200,5850,5800,5400"}, Case{3, "4200,2600,5800,2150"}}) {
        ChartFile f = chart(kBars, {{50}, {20}});
        f.word(1112, 1).names(1025, {"North", "South"});
        if (c.place) f.legendPlace(20, static_cast<unsigned>(c.place), false);
        const std::string t = traceOf(f.end());
        EXPECT_EQ(records(t, "rectangle")[0], c.box) << "place " << c.place;
        EXPECT_NE(t.find("\"North\""), std::string::npos);
    }
}

TEST(FreelanceChart, LayoutLegendAndTitlesSendNoBreak) {
    ChartFile f = chart(kBars, {{50, 10}, {20, 100}, {30, 30}});
    f.word(1112, 1).names(1025, {"A", "B", "C"}).texts(512, {"Title", "Subtitle"}).texts(1281, {"Bottom"});
    const std::string t = traceOf(f.end());
    // One break after each series and one at the end.
    EXPECT_EQ(count(t, "<group>"), 4u);
    const std::size_t firstBreak = t.find("<group>");
    for (const char* text : {"\"C\"", "\"Title\"", "\"Subtitle\"", "\"Bottom\""})
        EXPECT_LT(t.find(text), firstBreak) << text;
    // Before it: the legend box, the three keys and series 0's two bars.
    EXPECT_EQ(count(t.substr(0, firstBreak), "<rectangle"), 6u);
}

TEST(FreelanceChart, LineStyleCodesGiveOnePenForTheKeyAndTheLine) {
    ChartFile f = chart(kLines, {{10, 20, 30}});
    f.word(1112, 1).names(1025, {"Dashed"}).styles(68, {5}).styles(69, {4});
    const std::string t = traceOf(f.end());
    EXPECT_EQ(count(t, "<pen 1 w=10"), 2u) << t;  // the legend key's and the series' line, both dashed
    EXPECT_EQ(count(t, "<pen 3"), 0u);
    // A hollow square marker at each of the three points and in the key.
    EXPECT_EQ(count(t, "<brush 1 #01000000"), 4u);
}

TEST(FreelanceChart, ChartsWithoutRoomEndWithoutLegendOrTable) {
    const ChartRect flat{1000, 4000, 9000, 4000}, backwards{9000, 6500, 1000, 1500}, none{5000, 4000, 5000, 4000};
    for (const ChartRect& r : {flat, backwards, none}) {
        for (int layout = 0; layout < 3; ++layout) {
            ChartFile f = chart(kBars, {{50, 10}, {20, 100}}, r);
            f.names(1025, {"A", "B"}).texts(1537, {"one", "two"});
            if (layout == 0) f.tableFlags(false, true);
            if (layout == 1) f.word(1112, 1);
            if (layout == 2) f.word(1112, 1).legendPlace(20, 2, false);
            const std::string t = traceOf(f.end());
            // Only the page's own font: the chart wrote none of its own.
            for (const std::string& font : records(t, "font"))
                EXPECT_EQ(font.substr(0, 12), "Arial h=400 ") << r.left << "," << r.top << " layout " << layout;
            EXPECT_EQ(t.find("\"A\""), std::string::npos);
            EXPECT_EQ(count(t, "<group>"), 3u);
        }
    }
}

TEST(FreelanceChart, NothingIsDividedByZero) {
    struct Case {
        const char* what;
        ChartFile file;
        std::size_t shapes;  // rectangles, ellipses and pies drawn
    };
    ChartFile stepless = chart(kBars, {{50}});
    stepless.valueAxis(0, 100, 0, 0).dword(2136, 0xFFFFFFFF);
    ChartFile noCategories;
    noCategories.begin(kLines).series(0, {}).valueAxis(0, 100, 10, 10).tableFlags(false, true);
    ChartFile noTableColumns;
    noTableColumns.begin(kTable).series(0, {}).names(1025, {"x"});
    ChartFile sumless;
    sumless.begin(kPies).series(0, {0, 0});
    ChartFile noRange;
    noRange.begin(kAreas).series(0, {1, 2}).series(1, {3, 4}).valueAxis(5, 5, 1, 1);
    ChartFile noMaximum;
    noMaximum.begin(kBars).series(0, {1, 2}).valueAxis(-10, 0, 5, 5);
    std::vector<Case> cases;
    cases.push_back({"no step", stepless, 1});
    cases.push_back({"no categories", noCategories, 1});  // the data table's frame
    cases.push_back({"a table of no categories", noTableColumns, 1});
    cases.push_back({"a pie of no sum", sumless, 0});
    cases.push_back({"no range", noRange, 0});
    cases.push_back({"no maximum", noMaximum, 0});
    for (Case& c : cases) {
        const std::string t = traceOf(c.file.end());
        EXPECT_EQ(count(t, "<rectangle") + count(t, "<ellipse") + count(t, "<pieangle"), c.shapes) << c.what << t;
        EXPECT_EQ(t.find("<beginpoly"), std::string::npos) << c.what;
    }
}

TEST(FreelanceChart, ASingleCategoryStandsAtTheFirstX) {
    // The page's font, given as a cell height or negated as a character height, sizes the marker alike.
    for (const unsigned height : {400u, 0x10000u - 400u}) {
        ChartFile f;
        f.fontHeight(height).begin(kMarkers).series(0, {50}).valueAxis(0, 100, 20, 20);
        const std::vector<std::string> markers = records(traceOf(f.end()), "ellipse");
        // x = plot left + 5000 / 40; the marker square is half the font height wide
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0], "1025,4100,1225,3900") << height;
    }
}

TEST(FreelanceChart, PieLabelsLeanAwayFromTheirSlices) {
    struct Case {
        std::vector<double> slices;
        std::vector<std::string> aligns;
    };
    // Middles 225, 900, 1575, 2700; then exactly 450, 1350, 2250, 3150.
    for (const Case& c : {Case{{1, 2, 1, 4}, {"24", "14", "26", "6"}}, Case{{1, 1, 1, 1}, {"24", "24", "24", "24"}}}) {
        ChartFile f;
        f.begin(kPies).series(0, c.slices).word(1880, 2);
        const std::vector<std::string> labels = records(traceOf(f.end()), "textatangle");
        ASSERT_EQ(labels.size(), c.aligns.size());
        for (std::size_t k = 0; k < labels.size(); ++k) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(labels[k], m, std::regex(" -?\\d+ (\\d+) \"")));
            EXPECT_EQ(m[1], c.aligns[k]) << labels[k];
        }
    }
}

TEST(FreelanceChart, PiesShareOrSplitThePlot) {
    const auto squares = [](Code code, int pies) {
        ChartFile f;
        f.begin(code);
        for (int k = 0; k < pies; ++k) f.series(static_cast<unsigned>(k), {1, 3});
        std::vector<std::string> found;
        for (const std::string& slice : records(traceOf(f.end()), "pieangle"))
            found.push_back(slice.substr(0, slice.find(' ')));
        return found;
    };
    // Five pies or more: one centred square of radius 3 x 5000 / 7, each pie over the one before.
    const std::vector<std::string> five = squares(kPies, 5);
    ASSERT_EQ(five.size(), 10u);
    for (const std::string& s : five) EXPECT_EQ(s, "2858,6500,7142,2216");
    // Two pies: at the plot's left and right edges.
    const std::vector<std::string> two = squares(kPies, 2);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[0], "1000,6500,4750,2750");
    EXPECT_EQ(two[2], "5250,6500,9000,2750");
    // A single pie chart draws one pie whatever the series count.
    EXPECT_EQ(squares(kOnePie, 3), (std::vector<std::string>{"2858,6500,7142,2216", "2858,6500,7142,2216"}));
}

TEST(FreelanceChart, StackedAreasRiseOnTheSeriesBelow) {
    std::vector<double> low(100, 10), high(100, 30);
    const std::string t = traceOf(chart(kAreas, {low, high}).end());
    // Series 0: its tops and two corners; series 1: its tops, then series 0's back, in one polygon.
    EXPECT_EQ(count(t, "<beginpoly 2 n=102>"), 1u);
    EXPECT_EQ(count(t, "<beginpoly 2 n=200>"), 1u);
    // 10 and then 30 more of 100 over a plot 5000 high, stacked: tops at 2000 and 3500.
    const std::vector<std::string> points = records(t, "points");
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points[0].substr(0, 9), "1000,2000");
    EXPECT_EQ(points[1].substr(0, 9), "1000,3500");
}

TEST(FreelanceChart, BarsAndLinesTakeTheFirstTwoSeriesAsBars) {
    const std::string three = traceOf(chart(kBarsLines, {{50, 60}, {20, 30}, {70, 80}}).end());
    EXPECT_EQ(count(three, "<rectangle"), 4u);
    // The third series: one line between its two points, in its own pen.
    const std::size_t pen = three.find("<pen 0 w=10");
    ASSERT_NE(pen, std::string::npos);
    EXPECT_EQ(count(three.substr(pen, three.find("<group>", pen) - pen), "<line"), 1u);
    const std::string one = traceOf(chart(kBarsLines, {{50, 60}}).end());
    EXPECT_EQ(count(one, "<rectangle"), 2u);
}

TEST(FreelanceChart, TheDataTableHoldsTheValues) {
    ChartFile f = chart(kBars, {{50, 10}, {20, 100}});
    f.tableFlags(false, true).names(1025, {"North", "South"}).texts(1537, {"Q1", "Q2"});
    const std::string t = traceOf(f.end());
    std::vector<std::string> cells;
    for (const std::string& text : records(t, "textout"))
        if (text.find(" 2 \"") != std::string::npos) cells.push_back(text);
    ASSERT_EQ(cells.size(), 4u) << t;
    // Series 1's cells stand one value row under series 0's, in the same columns.
    const auto xy = [](const std::string& s) {
        return std::pair{std::atoi(s.c_str()), std::atoi(s.c_str() + s.find(',') + 1)};
    };
    EXPECT_EQ(xy(cells[0]).first, xy(cells[2]).first);
    EXPECT_GT(xy(cells[0]).second, xy(cells[2]).second);
    EXPECT_EQ(xy(cells[0]).second - xy(cells[2]).second, xy(cells[1]).second - xy(cells[3]).second);
    EXPECT_NE(t.find("\"South\""), std::string::npos);
    EXPECT_NE(t.find(" 6 \"Q2\""), std::string::npos);  // the category in the table's header
}

TEST(FreelanceChart, NamesAndSeriesItemsStayInBounds) {
    std::vector<std::string> many;
    for (int k = 0; k < 30; ++k) many.push_back("Series name of thirty letters" + std::to_string(k));
    ChartFile f;
    f.begin(kBars).series(0, {10}).series(0, {20}).valueAxis(0, 100, 50, 50).word(1112, 1).names(1025, many);
    const std::string t = traceOf(f.end());
    // The legend box, one key and one bar: the repeated item replaced the first.
    EXPECT_EQ(count(t, "<rectangle"), 3u);
    EXPECT_NE(t.find("\"Series name of thirty l\""), std::string::npos);  // cut at 23
}

TEST(FreelanceChart, ColoursAndFlagsCarryOverButNamesDoNot) {
    ChartFile f = chart(kBars, {{50}});
    f.colours(80, {20}).dword(88, 0x80000000).word(1112, 1).names(1025, {"First"}).end();
    f.line();
    f.begin(kBars).series(0, {40}).valueAxis(0, 100, 20, 20).end();
    const std::string t = traceOf(f);
    const std::string second = t.substr(t.find("<line 100,100 9900,100>"));
    EXPECT_NE(second.find("<brush 0 #01000002"), std::string::npos);  // colour number 20 is entry 2
    EXPECT_NE(second.find("<beginpoly 2 n=4>"), std::string::npos);   // still 3-D
    EXPECT_EQ(second.find("\"First\""), std::string::npos);
}

// Three pages: bars with a legend, stacked areas and pies, each with colours of its own, before and after
// other objects.
ChartFile pages() {
    ChartFile f = chart(kBars, {{50, 10, 70}, {20, 100, 5}, {30, 30, 30}, {90, 80, 70}});
    f.colours(80, {18, 20, 22, 24}).word(1112, 1).names(1025, {"A", "B", "C", "D"}).texts(512, {"Page one"});
    f.line().end().line().page();
    f.fontHeight(300).begin(kAreas).series(0, {10, 20, 30, 40}).series(1, {5, 5, 5, 5}).series(2, {20, 10, 20, 10});
    f.valueAxis(0, 100, 25, 5).colours(80, {30, 31, 32}).dword(2136, 0x4106).word(1880, 1).end().line().page();
    f.begin(kPies).series(0, {1, 2, 3}).series(1, {3, 2, 1}).series(2, {1, 1}).colours(81, {25, 26, 27});
    f.tableFlags(true, false).names(1537, {"x", "y", "z"}).texts(1025, {"one", "two", "three"}).end();
    return f;
}

TEST(FreelanceChart, EveryChunkIsMadeAgainAlike) {
    const TempFile file(pages().bytes(), "pages.flc");
    for (const std::string& fault : checkResume(kHost, file.path(), 300, kChartPage)) ADD_FAILURE() << fault;
}

TEST(FreelanceChart, DamagedChartsEndInBoundedCalls) {
    const TempFile file(pages().bytes(), "pages.flc");
    FilterCheckLimits limits;
    limits.formatId = kChartPage;
    for (const std::string& fault : checkDamage(kHost, file.path(), limits)) ADD_FAILURE() << fault;
}

bool inked(const RgbImage& image) {
    for (std::size_t k = 0; k < image.rgb.size(); k += 3)
        if (std::min({image.rgb[k], image.rgb[k + 1], image.rgb[k + 2]}) < 160) return true;
    return false;
}

std::size_t pixelsOf(const RgbImage& image, BYTE r, BYTE g, BYTE b) {
    std::size_t n = 0;
    for (std::size_t k = 0; k + 2 < image.rgb.size(); k += 3)
        n += image.rgb[k] == r && image.rgb[k + 1] == g && image.rgb[k + 2] == b;
    return n;
}

TEST(FreelanceChart, DrawsEveryKindAsAPicture) {
    const char* keep = std::getenv("VISTREL_KEEP_RENDERS");
    const std::vector<std::vector<double>> data{{50, 10, 70, 40}, {20, 100, 5, 60}, {30, 35, 45, 20}};
    for (const auto& [code, name] : {std::pair{kBars, "bars"},
                                     {kLines, "lines"},
                                     {kMarkers, "markers"},
                                     {kAreas, "areas"},
                                     {kBarsLines, "barslines"},
                                     {kTable, "table"},
                                     {kPies, "pies"}}) {
        ChartFile f = chart(code, data);
        if (code == kAreas) f.valueAxis(0, 200, 50, 10);
        f.colours(80, {20, 30, 24}).colours(81, {20, 30, 24, 26}).dword(88, 0x80000000).dword(2136, 0x4106);
        f.word(1112, 1).word(1880, 3).texts(512, {"Sales"}).texts(355, {"0", "20", "40", "60", "80", "100"});
        f.styles(68, {1, 5, 2}).styles(69, {5, 7, 10});
        if (code == kPies)
            f.names(1537, {"Q1", "Q2", "Q3", "Q4"}).texts(1025, {"North", "South", "East"});
        else
            f.names(1025, {"North", "South", "East"}).texts(1537, {"Q1", "Q2", "Q3", "Q4"});
        f.end();
        const TempFile file(f.bytes(), "chart.flc");
        const std::optional<RgbImage> image = drawVectorFile(kHost, file.path(), kChartPage, 400);
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(inked(*image)) << name;
        // Colour number 20, palette entry 2 (194, 106, 193), fills the first series' bars, slices or areas.
        if (code == kBars || code == kPies || code == kAreas) {
            EXPECT_GT(pixelsOf(*image, 194, 106, 193), 300u) << name;
        }
        if (keep)
            std::ofstream(std::string(keep) + "/freelance-" + name + ".png", std::ios::binary) << encodePng(*image);
    }
}

}  // namespace
}  // namespace vistrel::test
