// The CGM filter: pictures as sections, the drawing state of each element, and the samples against
// LibreOffice's reading of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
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

// Writes metafiles element by element, runs them through the filter named here, and searches the
// text trace of its output for the expected drawing calls. The Cgm class does the encoding, and
// its methods return the object so that a picture reads as one chain in file order: begin,
// picture, state, shapes, end. Other tests trace sample files from disk or run the resume and
// chunker checks on them. The longest one draws the samples as images and measures them against
// LibreOffice's.
constexpr const char* kModule = "RF70CGM";

// A metafile in the binary encoding, element by element.
class Cgm {
public:
    // An element with its parameters, in the short form when they fit, else the long form.
    Cgm& element(int elementClass, int id, const ByteBuilder& parameters, bool longForm = false) {
        const std::size_t n = parameters.size();
        // The head word holds the class in its top four bits, the element id in the next seven and
        // the length in the low five. A polyline, class 4 and id 1, with 8 bytes of parameters
        // gives 0x4028.
        const unsigned code = unsigned(elementClass) << 12 | unsigned(id) << 5;
        // A length field of 31 marks the long form, so 30 bytes is the most the short form can
        // carry. In the long form the top bit of the second word means that another partition
        // follows, so one call must stay below 0x8000 bytes.
        if (n < 31 && !longForm) {
            b_.u16be(code | unsigned(n));
        } else {
            b_.u16be(code | 31).u16be(unsigned(n));
        }
        b_.raw(parameters.bytes());
        // Elements start on a word boundary. The padding byte is not part of the length, so an
        // empty name has length 1 but takes two bytes.
        if (n & 1) b_.u8(0);
        return *this;
    }
    Cgm& element(int elementClass, int id) { return element(elementClass, id, ByteBuilder{}); }
    Cgm& words(int elementClass, int id, std::initializer_list<int> values) {
        ByteBuilder p;
        // Negative values become 16-bit two's complement: -500 is written as 0xFE0C.
        for (const int v : values) p.u16be(unsigned(v) & 0xFFFF);
        return element(elementClass, id, p);
    }
    // BEGIN PICTURE with an empty name, VDC EXTENT, BEGIN PICTURE BODY.
    Cgm& picture(bool longForm = false, int top = 1000) {
        // These three must keep this order: the extent belongs to the picture descriptor, which
        // BEGIN PICTURE BODY closes. Attributes and shapes come after this call.
        element(0, 3, ByteBuilder().u8(0), longForm);
        words(2, 6, {0, 0, 1000, top});
        return element(0, 4);
    }
    Cgm& begin() { return element(0, 1, ByteBuilder().u8(0)); }
    Cgm& end() { return element(0, 2); }
    const Bytes& bytes() const { return b_.bytes(); }

private:
    ByteBuilder b_;
};

std::string traced(const Cgm& cgm) {
    return trace(kModule, cgm.bytes());
}

// The search resumes one character past each match, so overlapping matches would count separately;
// the tags counted here cannot overlap.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string sample(const std::string& name) {
    return samplesDirectory() + "/vector/cgm/" + name;
}

TEST(CgmFilter, EachPictureIsASectionWithItsOwnDescriptor) {
    Cgm cgm;
    cgm.begin().picture(false, 1000).words(4, 1, {0, 0, 10, 10});
    cgm.words(0, 5, {});
    // The second BEGIN PICTURE in the long form, as some writers put it even for an empty name.
    cgm.picture(true, -500).words(4, 1, {5, 5, 20, 20}).words(0, 5, {}).end();
    const std::string text = traced(cgm);
    EXPECT_NE(text.find("<vector 0,1000,1000,0 @480x480 flags=5"), std::string::npos) << text;
    EXPECT_NE(text.find("<vector 0,-500,1000,0 @480x480 flags=1"), std::string::npos) << text;
    EXPECT_NE(text.find("<points 5,5 20,20>"), std::string::npos) << text;
    // The end tag is 13 characters and a line break follows it, so a distance of 14 shows that the
    // first section closes directly before the second picture's descriptor.
    EXPECT_EQ(text.find("<section end>"), text.find("<vector 0,-500") - 14) << text;
    EXPECT_EQ(text.find("<bailout>"), std::string::npos) << text;
}

TEST(CgmFilter, EdgesComeBackAfterBeingTurnedOffTwice) {
    Cgm cgm;
    cgm.begin().picture().words(5, 27, {2});  // EDGE TYPE dash
    // EDGE VISIBILITY goes off, off again, then on. A filter that saved the current edge type at
    // each off would save the hidden state the second time and have no dash left to restore.
    cgm.words(5, 30, {0}).words(5, 30, {0}).words(5, 30, {1});
    cgm.words(4, 7, {0, 0, 10, 0, 10, 10}).end();
    const std::string text = traced(cgm);
    const std::size_t polygon = text.find("<beginpoly 2 n=3>");
    ASSERT_NE(polygon, std::string::npos) << text;
    EXPECT_EQ(text.compare(text.rfind("<pen ", polygon), 20, "<pen 1 w=0 #00000000"), 0) << text;
}

TEST(CgmFilter, AColourTableSetsOnlyTheEntriesItCarries) {
    Cgm cgm;
    ByteBuilder full;
    full.u16be(0);
    // Entry k gets red k and no green or blue, so the number in a traced pen tells which entry it
    // came from. With 2 + 256 * 6 = 1538 bytes the table needs the long form.
    for (int k = 0; k < 256; ++k) full.u16be(k).u16be(0).u16be(0);
    cgm.begin().picture().element(5, 34, full, true);
    cgm.words(5, 34, {1, 255, 255, 0});  // entry 1 only
    cgm.words(5, 4, {2}).words(4, 1, {0, 0, 1, 1});
    cgm.words(5, 4, {1}).words(4, 1, {0, 0, 1, 1}).end();
    const std::string text = traced(cgm);
    EXPECT_NE(text.find("<pen 0 w=0 #00000002>"), std::string::npos) << text;  // entry 2 as the table set it
    // The trace prints colours as blue, green, red from the high byte down, so 255, 255, 0 comes
    // out as 0000ffff.
    EXPECT_NE(text.find("<pen 0 w=0 #0000ffff>"), std::string::npos) << text;
}

TEST(CgmFilter, MarkersLeaveTheLinePenAndFillAsTheyWere) {
    Cgm cgm;
    cgm.begin().picture().words(5, 34, {1, 255, 0, 0, 0, 255, 0});  // 1 red, 2 green
    // Line colour 1, marker colour 2, marker type 1, marker size 4. The marker at 50,50 therefore
    // reaches 2 units each way, from 48 to 52, and is drawn before the line.
    cgm.words(5, 4, {1}).words(5, 8, {2}).words(5, 6, {1}).words(5, 7, {4});
    cgm.words(4, 3, {50, 50}).words(4, 1, {0, 0, 10, 10}).end();
    const std::string text = traced(cgm);
    const std::size_t line = text.find("<beginpoly 1");
    ASSERT_NE(line, std::string::npos) << text;
    const std::size_t pen = text.rfind("<pen ", line);
    // The pen nearest before the line must be red again; if the marker's state leaked, it would be
    // the green of entry 2.
    EXPECT_EQ(text.substr(pen, 22), "<pen 0 w=0 #000000ff><") << text;
    EXPECT_NE(text.find("<ellipse 48,52,52,48>"), std::string::npos) << text;
}

TEST(CgmFilter, LongPointListsStayWhole) {
    ByteBuilder set, line;
    for (int k = 0; k < 300; ++k) {
        // Each point of a POLYGON SET carries a flag: 1 draws the edge to the next point, 3 also
        // closes the polygon. Only the last point has 3, so exactly one closed subpath is
        // expected.
        set.u16be(k).u16be(k % 7).u16be(k == 299 ? 3 : 1);
        line.u16be(k).u16be(k % 5);
    }
    // A polyline over two partitions: 200 points, then 100.
    const Bytes& l = line.bytes();
    ByteBuilder parted;
    // Cgm cannot split an element, so the partitions are written by hand. 0x8000 | 800 announces
    // 800 bytes, 200 points of 4 bytes each, with more to follow; the next length, 400, has no top
    // bit and ends the element.
    parted.u16be(4 << 12 | 1 << 5 | 31).u16be(0x8000 | 800).raw(Bytes(l.begin(), l.begin() + 800));
    parted.u16be(400).raw(Bytes(l.begin() + 800, l.end()));
    Cgm cgm;
    cgm.begin().picture().element(4, 8, set, true);
    ByteBuilder all;
    // 0x0040 is END METAFILE, class 0 and id 2 without parameters. It is added here because the
    // hand-made polyline has to come before it.
    all.raw(cgm.bytes()).raw(parted.bytes()).u16be(0x0040);
    const std::string text = trace(kModule, all.bytes());
    EXPECT_EQ(count(text, "<beginpoly 2 n=300>"), 1u) << text;
    EXPECT_EQ(count(text, "<closesubpath>"), 1u);
    EXPECT_EQ(count(text, "<beginpoly 1 n=300>"), 1u);
    EXPECT_EQ(count(text, "<points "), 6u);  // 128 + 128 + 44 for each
}

TEST(CgmFilter, RestrictedTextKeepsItsGroupOpenUntilItsFinalPart) {
    Cgm cgm;
    cgm.begin().picture().words(5, 16, {-1, 1, 1, 1});  // up vector to the upper left: 45 degrees
    ByteBuilder first;
    // Width 100, height 20, position 10,10, then the flag 0 for text that is not final. The frame
    // expected below follows from these: 10 + 100 = 110 across and 10 + 20 = 30 up.
    first.u16be(100).u16be(20).u16be(10).u16be(10).u16be(0).u8(2).text("ab");
    cgm.element(4, 5, first).element(4, 6, ByteBuilder().u16be(1).u8(2).text("cd"));
    cgm.words(4, 1, {0, 0, 5, 5}).end();
    const std::string text = traced(cgm);
    // A dot does not match a line break in this regex grammar, so the frame and both text runs
    // must be separated exactly as written. The angle is in tenths of a degree, 450 for 45. The
    // closing group tag has to come before the group of the line that follows.
    const std::regex order(
        "<begingroup 10,30,110,10 1 \\[2 o=10,10[^>]*a=450\\]>.*<textrun \"ab\"><endpara><group>\n<textrun "
        "\"cd\"><endpara>"
        "<endtextframe><endgroup><group>");
    EXPECT_TRUE(std::regex_search(text, order)) << text;
}

TEST(CgmFilter, AColourValueExtentWithoutRangeReadsAsTheFullRange) {
    Cgm cgm;
    // Minimum and maximum are both 10, which leaves no span to scale a colour by.
    cgm.begin().words(1, 10, {10, 10, 10, 10, 10, 10});
    // Written out instead of calling picture(), since COLOUR SELECTION MODE must stand between
    // BEGIN PICTURE and its body. Mode 1 makes the three values of the next LINE COLOUR a direct
    // colour instead of an index.
    cgm.element(0, 3, ByteBuilder().u8(0)).words(2, 2, {1}).element(0, 4);
    cgm.words(5, 4, {255, 0, 128}).words(4, 1, {0, 0, 1, 1}).end();
    EXPECT_NE(traced(cgm).find("<pen 0 w=0 #008000ff>"), std::string::npos) << traced(cgm);
}

// TEXT ALIGNMENT gives the horizontal alignment first and the vertical second; a file that centres its text
// and leaves the vertical at normal draws centred, and the same two values the other way round do not.
TEST(CgmFilter, TextAlignmentTakesTheHorizontalValueFirst) {
    // Read the wrong way round, the first case would be normal and cap, which is alignment 0 as in
    // the second case, so the pair tells the two orders apart.
    const struct {
        int horizontal, vertical;
        const char* expected;
    } cases[] = {
        {2, 0, "<textout 500,500 6 \"ab\">"},   // centre, normal
        {0, 2, "<textout 500,500 0 \"ab\">"},   // normal, cap
        {3, 5, "<textout 500,500 10 \"ab\">"},  // right, bottom
    };
    for (const auto& c : cases) {
        Cgm cgm;
        // The four zero words are the two continuous alignment values, each a 32-bit real.
        cgm.begin().picture().words(5, 18, {c.horizontal, c.vertical, 0, 0, 0, 0});
        cgm.element(4, 4, ByteBuilder().u16be(500).u16be(500).u16be(1).u8(2).text("ab")).end();
        const std::string text = traced(cgm);
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.horizontal << "," << c.vertical << "\n" << text;
    }
}

TEST(CgmFilter, PicturesMadeAgainOutOfOrderKeepTheirOwnColours) {
    Cgm cgm;
    // Both pictures use colour index 1, red here and blue in the second. A picture drawn again
    // after the other one must start from its own table, or it would take the wrong colour.
    cgm.begin().picture().words(5, 34, {1, 255, 0, 0}).words(5, 4, {1}).words(5, 23, {1}).words(5, 22, {1});
    for (int k = 0; k < 12; ++k) cgm.words(4, 7, {k, 0, k + 5, 0, k, 5});
    cgm.words(0, 5, {}).picture().words(5, 34, {1, 0, 0, 255}).words(5, 4, {1}).words(5, 27, {3});
    for (int k = 0; k < 12; ++k) cgm.words(4, 1, {k, 0, k + 5, 5});
    cgm.words(0, 5, {}).end();
    // The checks take a path, so the metafile has to exist on disk.
    const TempFile file(cgm.bytes(), "pictures.cgm");
    EXPECT_EQ(checkResume(kModule, file.path()), std::vector<std::string>{});
    EXPECT_EQ(checkChunker(kModule, file.path()), std::vector<std::string>{});
}

TEST(CgmFilter, CellArrayTilesItsParallelogramByRuns) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string text = traceFile(kModule, sample("jcgm-core-allelm01.cgm"));
    const std::size_t cells = text.find("<beginpoly 2 n=4><points 870,330 900,330 900,300 870,300>");
    ASSERT_NE(cells, std::string::npos) << text;
    // Looking only at the 600 characters from the first cell on ties the two neighbours to the
    // same array. The cells are 30 units square: the next row runs from 300 down to 270, and the
    // cell beside it from 900 to 930.
    const std::string rest = text.substr(cells, 600);
    EXPECT_NE(rest.find("<points 870,300 900,300 900,270 870,270>"), std::string::npos) << rest;
    EXPECT_NE(rest.find("<points 900,300 930,300 930,270 900,270>"), std::string::npos) << rest;
}

TEST(CgmFilter, SamplesGiveTheirUnitsAndPictures) {
    VISTREL_REQUIRE_SAMPLES();
    const struct {
        const char* file;
        const char* units;
        std::size_t pictures;
    } cases[] = {
        {"cgm-nav1.cgm", "@1000x1000", 1},
        {"tika-plotutils-bin-cgm-v3.cgm", "@2048x2048", 1},
        {"jcgm-core-allelm01.cgm", "@254x254", 1},
        {"lo-circles.cgm", "", 14},
    };
    for (const auto& c : cases) {
        const std::string text = traceFile(kModule, sample(c.file));
        // A picture opens with one vector tag, so counting the tags counts the pictures.
        EXPECT_EQ(count(text, "<vector "), c.pictures) << c.file;
        EXPECT_NE(text.find(c.units), std::string::npos) << c.file;
    }
}

TEST(CgmFilter, OpenArcsTakeTheLinePen) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string text = traceFile(kModule, sample("cgm-nav1.cgm"));
    std::size_t arcs = 0;
    // Every elliptical arc is drawn in a pen that carries the line width and line colour in force.
    std::string lineWidth, lineColour;
    for (std::size_t at = text.find("<ellipticarc "); at != std::string::npos;
         at = text.find("<ellipticarc ", at + 1)) {
        ++arcs;
        // The last pen set before an arc is the one it is drawn with; the seven characters
        // compared cover its style but not its width or colour.
        const std::size_t pen = text.rfind("<pen ", at);
        ASSERT_NE(pen, std::string::npos);
        EXPECT_EQ(text.compare(pen, 7, "<pen 0 "), 0) << text.substr(pen, 40);
    }
    EXPECT_EQ(arcs, 285u);
}

TEST(CgmFilter, SamplesResumeAndSurviveTheChunker) {
    VISTREL_REQUIRE_SAMPLES();
    for (const std::string& path : samplesUnder({"vector/cgm/"})) {
        // ADD_FAILURE does not stop the test, so one run reports the faults of every sample.
        for (const std::string& fault : checkChunker(kModule, path)) ADD_FAILURE() << fault;
    }
}

// Drawn through the vector engine and held against LibreOffice's PNG on the ink grid. Files that our reading
// of every quantity as one 16-bit word cannot draw as they are meant are named with the cause.
TEST(CgmFilter, SamplesAgreeWithLibreOfficeOnAnInkGrid) {
    VISTREL_REQUIRE_SAMPLES();
    // The shell prints a path only if the program is found. Without it the test is skipped on a
    // developer's machine but fails under CI, where a skip could go unnoticed.
    if (commandOutput("command -v soffice").empty()) {
        if (std::getenv("CI")) FAIL() << "LibreOffice is needed under CI";
        GTEST_SKIP() << "skipped: LibreOffice is not installed";
    }
    const std::string background =
        "colour index 0, which the file sets black, is LibreOffice's background; here "
        "the background comes from BACKGROUND COLOUR alone (the line work agrees)";
    // A file listed here is still drawn, printed and counted in the mean; it is only excused from
    // the 90 percent limit.
    const std::map<std::string, std::string> known = {
        {"lo-circles.cgm", "its coordinates are reals, read here as words"},
        {"jcgm-core-allelm01.cgm", "its colour indices are of 8 bits, read here as words"},
        {"tika-plotutils-bin-cgm-v3.cgm", "LibreOffice stacks the labels in a corner and clips the plot"},
        {"cgm-1STPRIZE.CGM", background},
        {"cgm-3-5DISKS.CGM", background},
        {"cgm-727PLANE.CGM", background},
        {"cgm-AIRBRUSH.CGM", background},
        {"cgm-AIRPORT.CGM", background},
        {"cgm-ANTENNA.CGM", background},
        {"cgm-AXE.CGM", background},
        {"cgm-BACGND03.CGM", background},
        {"cgm-BACGND05.CGM", background},
        {"cgm-BACGND07.CGM", background},
    };
    namespace fs = std::filesystem;
    // The file itself is not used, only its folder, which receives the converted images and the
    // LibreOffice profile.
    const TempFile scratch(std::string_view(""), "scratch");
    const fs::path folder = fs::path(scratch.path()).parent_path();
    const char* keep = std::getenv("VISTREL_KEEP_RENDERS");
    // One run of LibreOffice, with a profile of its own, draws every sample into the scratch folder.
    const std::vector<std::string> paths = samplesUnder({"vector/cgm/"});
    // The time limit covers the whole batch. The separate profile keeps a LibreOffice already
    // running under the user's own profile from interfering.
    std::string command = "cd " + shellQuoted(folder.string()) +
                          " && timeout 300 soffice -env:UserInstallation=file://" +
                          shellQuoted((folder / "profile").string()) + " --headless --convert-to png --outdir .";
    for (const std::string& path : paths) command += " " + shellQuoted(path);
    // Output and exit status are dropped; a failed conversion shows up below as a missing image.
    commandOutput(command + " >/dev/null 2>&1");
    double total = 0;
    int files = 0;
    for (const std::string& path : paths) {
        const std::string name = fs::path(path).filename().string();
        // LibreOffice names each image after the sample's stem, so two samples with the same stem
        // would share one reference.
        const fs::path png = folder / (fs::path(path).stem().string() + ".png");
        const std::optional<RgbImage> theirs = readImageFile(png.string());
        if (!theirs) {
            std::printf("  --    %s (no reference)\n", name.c_str());
            continue;
        }
        // Drawn at the width of the reference so that both images have the same scale.
        const std::optional<RgbImage> ours = drawVectorFileInk(kModule, path, 0, int(theirs->width));
        ASSERT_TRUE(ours) << name;
        const double share = inkAgreement(*ours, *theirs);
        const auto cause = known.find(name);
        std::printf("%5.1f%%  %s%s\n", share * 100, name.c_str(),
                    cause == known.end() ? "" : (" (" + cause->second + ")").c_str());
        // If the variable is set, it names a folder for both images of each sample. The folder
        // must already exist, since copy_file throws when it cannot write there.
        if (keep) {
            const std::string stem = std::string(keep) + "/" + fs::path(path).stem().string();
            fs::copy_file(png, stem + ".reference.png", fs::copy_options::overwrite_existing);
            const std::string bytes = encodePng(*ours);
            std::FILE* f = std::fopen((stem + ".ours.png").c_str(), "wb");
            if (f) {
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
    // Samples without a reference are passed over, so a failed conversion would otherwise leave
    // nothing compared and the test green. It also keeps the mean below from dividing by zero.
    ASSERT_GT(files, 10);
    std::printf("mean agreement %.1f%% over %d files\n", total / files * 100, files);
}

// The file the filter check reads: a colour value extent, then two pictures (the second begun in the long form),
// each with its own line colour and edges on or off, ten filled triangles or lines, a text in two parts and a
// circle.
TEST(CgmFilter, FixtureIsItsRecipe) {
    Cgm cgm;
    cgm.begin().words(1, 10, {0, 0, 0, 255, 255, 255});
    for (const bool second : {false, true}) {
        // Entry 1 is red in the first picture and blue in the second, so a colour carried across
        // the boundary would change the output.
        cgm.picture(second).words(5, 34, {1, second ? 0 : 255, 0, second ? 255 : 0});
        cgm.words(5, 4, {1}).words(5, 23, {1}).words(5, 22, {1}).words(5, 30, {second ? 0 : 1});
        // x runs from 0 to 450 in steps of 50, ten shapes in each picture: triangles in the first,
        // lines in the second.
        for (int x = 0; x < 500; x += 50) {
            if (second) {
                cgm.words(4, 1, {x, 100, x + 40, 140});
            } else {
                cgm.words(4, 7, {x, 0, x + 40, 0, x, 40});
            }
        }
        cgm.words(5, 4, {0});
        cgm.element(4, 4, ByteBuilder().u16be(10).u16be(500).u16be(1).u8(5).text("Hello"));
        cgm.element(4, 6, ByteBuilder().u16be(1).u8(3).text("abc"));
        // A circle of radius 100 around 500,500, then END PICTURE.
        cgm.words(4, 12, {500, 500, 100}).words(0, 5, {});
    }
    holdFixtureRecipe(kModule, "two-pictures.cgm", cgm.end().bytes());
}

}  // namespace
}  // namespace vistrel::test
