// The Harvard Graphics filter: presentations and the charts they name beside them, version 3 groups and
// objects, version 2 texts and drawing records, and chunks made again alike.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "tests/filters/vector/chunk_records.h"
#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Builds small Harvard Graphics files byte by byte, runs them through the import filter and checks
// the sections, drawing records and chunks that come back. Records are wrapped by rec, collected
// into groups, and closed by chart3, chart2 or presentation into whole files. Each test writes its
// file to a temporary place, because the filter is opened by path and looks for charts and
// palettes beside it. Results are read either as trace text, searched with patterns, or as decoded
// chunk records. The last part builds larger charts that are held against the stored fixtures, so
// a changed builder also changes what those must contain.
constexpr WORD kChart3 = 1523, kChart2 = 1524, kPresentation = 1525;
constexpr const char* kModule = "RF70HGS";

// Appends one record: type and body length as little-endian words, then the body. The length
// counts the body alone, without these four bytes, and must fit in 16 bits. Returning the builder
// lets calls be chained onto the same file.
ByteBuilder& rec(ByteBuilder& b, unsigned type, const Bytes& body) {
    return b.u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body);
}

// A version 3 chart: the signature, a record up to offset 12, the page box, then the body's records and the
// chart's end.
Bytes chart3(const ByteBuilder& body, const Bytes& lead = ByteBuilder().u32le(0).bytes()) {
    ByteBuilder b;
    // Signature, record header and the default lead take 4 + 4 + 4 = 12 bytes, so the page box
    // starts at offset 12. The palette test cuts a finished chart there; a lead of another length
    // would move that point.
    b.text("HGB3");
    rec(b, 5000, lead);
    // The page is 10000 wide and 7500 high. Text sizes are percentages of this height, so the
    // sizes expected in the text tests change with it.
    rec(b, 516, ByteBuilder().u16le(0).u16le(0).u16le(10000).u16le(7500).bytes());
    return b.raw(body.bytes()).u16le(1).u16le(0).bytes();
}

// A group of objects, opened after the transform record when one is given.
ByteBuilder& group(ByteBuilder& b, const ByteBuilder& objects) {
    rec(b, 612, ByteBuilder().u16le(0).u16le(0).u16le(10000).u16le(7500).fill(8).bytes());
    // An empty record of type 0x1FFF closes the group, so the objects must be complete records
    // before they are passed in.
    return b.raw(objects.bytes()).u16le(0x1FFF).u16le(0);
}

Bytes polygon(unsigned points, unsigned type = 0x1061) {
    ByteBuilder p;
    // The point count is the third word and must match the pairs that follow. The points zigzag: x
    // is the index and y alternates between 0 and 100, so three or more never fall on one line.
    p.u16le(0).u16le(1).u16le(points);
    for (unsigned k = 0; k < points; ++k) p.u16le(k).u16le(k % 2 ? 100 : 0);
    ByteBuilder b;
    rec(b, type, p.bytes());
    return b.bytes();
}

// A colour of the section palette, by its index from 1.
Bytes paletteColour(unsigned index) {
    return {static_cast<BYTE>(index), 0, 0, 0};
}

Bytes presentation(const std::vector<std::string>& names) {
    ByteBuilder b;
    b.text("HGB1");
    // Two words come before the name here, while the palette reference in a chart, also of type
    // 404, has only one.
    for (const std::string& name : names) rec(b, 404, ByteBuilder().u16le(20).u16le(0).cstr(name).bytes());
    return b.u16le(1).u16le(0).bytes();
}

std::vector<std::string> sectionNames(const std::string& path) {
    TraceOptions options;
    options.sections = true;
    // The trace and the pattern are named variables because the regex iterators keep pointing into
    // both while the loop runs; temporaries would be gone by then.
    const std::string t = traceFile(kModule, path, options, kPresentation);
    std::vector<std::string> names;
    // The captured part ends at the first closing bracket, so a test name containing one would
    // come back cut short.
    const std::regex name("<name=([^>]*)>");
    for (auto it = std::sregex_iterator(t.begin(), t.end(), name); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

TEST(HarvardFilter, PresentationShowsTheChartsItCanOpen) {
    ByteBuilder body;
    group(body, ByteBuilder().raw(polygon(4)));
    // The stored names and the files on disk differ in case in both directions: ONE.CH3 against
    // one.ch3, and three.ch3 against THREE.CH3. The sections are expected to keep the stored
    // spelling.
    const TempFile show(presentation({"ONE.CH3", "MISSING.CH3", "three.ch3"}), "show.prs");
    show.write("one.ch3", ByteBuilder().raw(chart3(body)).str());
    show.write("THREE.CH3", ByteBuilder().raw(chart3(body)).str());
    EXPECT_EQ(sectionNames(show.path()), (std::vector<std::string>{"ONE.CH3", "three.ch3"}));
    // The chunker must agree with the trace: the missing chart gives no section there either, so
    // three names yield two.
    ChunkerRun run(kModule, show.path(), kPresentation);
    ASSERT_TRUE(run.readAll());
    EXPECT_EQ(run.sections(), 2);
}

TEST(HarvardFilter, StoredChartNamesAreLookedUpBesideThePresentation) {
    ByteBuilder body;
    group(body, ByteBuilder().raw(polygon(4)));
    // Each stored name has a directory part, with either kind of slash, a parent step or a drive.
    // Only the last component is expected to matter for the lookup, while the section keeps the
    // whole stored string as its name.
    for (const std::string stored : {"/tmp/x.ch3", "..\\x.ch3", "C:\\CHARTS\\X.CH3", "../x.ch3"}) {
        const TempFile show(presentation({stored}), "show.prs");
        show.write("x.ch3", ByteBuilder().raw(chart3(body)).str());
        EXPECT_EQ(sectionNames(show.path()), std::vector<std::string>{stored}) << stored;
        const std::vector<ChunkRecord> recs = sectionRecords(kModule, show.path(), kPresentation);
        // The polygon shows that the chart beside the presentation was really read; a matching
        // section name alone would not prove that.
        EXPECT_EQ(countOf(recs, SOVO_BEGINPOLY), 1u) << stored;
    }
    // Nothing beside it: a section without a drawing, though a file of that name lies elsewhere.
    const TempFile elsewhere(chart3(body), "y.ch3");
    // The stored path leads to a real chart with a polygon in it. If the filter opened stored
    // paths as they stand, a section name and a polygon would appear here.
    const TempFile show(presentation({elsewhere.path()}), "show.prs");
    EXPECT_TRUE(sectionNames(show.path()).empty());
    EXPECT_EQ(countOf(sectionRecords(kModule, show.path(), kPresentation), SOVO_BEGINPOLY), 0u);
}

TEST(HarvardFilter, PolygonIsClosedAndSentInBatches) {
    ByteBuilder body;
    group(body, ByteBuilder().raw(polygon(300)));
    const TempFile file(chart3(body), "chart.ch3");
    std::vector<std::size_t> batches;
    std::vector<WORD> order;
    for (const ChunkRecord& r : sectionRecords(kModule, file.path(), kChart3)) {
        // A point takes two 16-bit coordinates, hence the division by 4.
        if (r.id == SOVO_POINTS) batches.push_back(r.data.size() / 4);
        if (r.id >= SOVO_BEGINPATH && r.id <= SOVO_DRAWPATH) order.push_back(r.id);
    }
    // The 300 points plus one that closes the outline make 301, sent as 128 + 128 + 45.
    EXPECT_EQ(batches, (std::vector<std::size_t>{128, 128, 45}));
    EXPECT_EQ(order, (std::vector<WORD>{SOVO_BEGINPATH, SOVO_CLOSESUBPATH, SOVO_ENDPATH, SOVO_DRAWPATH}));
}

TEST(HarvardFilter, GroupTransforms) {
    // Builds a chart with the given bytes ahead of its only group and returns word 5 of the first
    // group record, the number of transform entries.
    const auto groupEntries = [](const Bytes& transformRecord) {
        ByteBuilder body;
        body.raw(transformRecord);
        group(body, ByteBuilder().raw(polygon(3)));
        const TempFile file(chart3(body), "chart.ch3");
        for (const ChunkRecord& r : sectionRecords(kModule, file.path(), kChart3))
            if (r.id == SOVO_BEGINGROUP) return static_cast<int>(r.word(5));
        // No group record at all gives -1, which differs from a group with no entries, so neither
        // expected value can be met by accident.
        return -1;
    };
    const auto floats = [](std::initializer_list<float> values) {
        ByteBuilder t;
        for (const float v : values) {
            std::uint32_t bits = 0;
            // Copying the bytes gives the float's bit pattern without a numeric conversion: 1.0 is
            // written as 0x3F800000, not as the integer 1.
            std::memcpy(&bits, &v, 4);
            t.u32le(bits);
        }
        ByteBuilder b;
        rec(b, 616, t.bytes());
        return b.bytes();
    };
    EXPECT_EQ(groupEntries(floats({1, 0, 0, 1, 0, 0})), 0);  // the identity
    // Differs from the identity in the first and last numbers, yet counts as one entry because the
    // matrix is sent whole.
    EXPECT_EQ(groupEntries(floats({2, 0, 0, 1, 0, 50})), 1);
    // Empty bytes leave the transform record out altogether, which must give the same result as an
    // identity.
    EXPECT_EQ(groupEntries({}), 0);
}

TEST(HarvardFilter, TextOfABulletDrawsTheBullet) {
    ByteBuilder t;
    // The first two words are offsets within the record body. Words, filler and box take 4 + 58 +
    // 8 = 70 bytes, so the text starts at 70; its two bytes, 250 and 0, end at 72, where the style
    // begins. Changing the text means changing the second offset.
    t.u16le(70).u16le(72).fill(58).u16le(100).u16le(200).u16le(900).u16le(300).u8(250).u8(0);
    t.u16le(0).raw(paletteColour(2)).fill(4).u32le(0x40A00000).u16le(0);  // size 5.0: 5 % of 7500
    ByteBuilder objects;
    rec(objects, 0x10B0, t.bytes());
    ByteBuilder body;
    group(body, objects);
    const TempFile file(chart3(body), "chart.ch3");
    const std::vector<ChunkRecord> recs = sectionRecords(kModule, file.path(), kChart3);
    EXPECT_EQ(countOf(recs, SOVO_TEXTRUN), 0u);
    // Asserted, not just expected, because the search below would otherwise return the end
    // iterator, which must not be dereferenced.
    ASSERT_EQ(countOf(recs, SOVO_ELLIPSE), 1u);
    const auto e = std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_ELLIPSE; });
    // d = 375 at (100, 200): {x + d/2, y - d/2, x + 3d/4, y - 3d/4}.
    EXPECT_EQ((std::vector<SHORT>{e->word(0), e->word(1), e->word(2), e->word(3)}),
              (std::vector<SHORT>{287, 13, 381, -81}));
}

TEST(HarvardFilter, TextInAFrame) {
    ByteBuilder t;
    // The text is five bytes with its final zero, so the style begins at 70 + 5 = 75. The literal
    // is split after \xFD because a hex escape takes every hex digit that follows and would
    // swallow the B.
    t.u16le(70)
        .u16le(75)
        .fill(58)
        .u16le(100)
        .u16le(200)
        .u16le(900)
        .u16le(300)
        .text(
            "A\xFD"
            "B\n")
        .u8(0);
    t.u16le(0).raw(paletteColour(3)).fill(4).u32le(0x40A00000).u16le(0x2001);  // bold, left
    ByteBuilder objects;
    rec(objects, 0x10B0, t.bytes());
    ByteBuilder body;
    group(body, objects);
    const TempFile file(chart3(body), "chart.ch3");
    const std::vector<ChunkRecord> recs = sectionRecords(kModule, file.path(), kChart3);
    for (const ChunkRecord& r : recs) {
        switch (r.id) {
            case SOVO_TEXTRUN:
                // The characters follow a leading word. Byte 0xFD is expected to come out as a
                // hyphen and the line feed as a space.
                EXPECT_EQ(std::string(r.data.begin() + 2, r.data.end()), "A-B ");
                break;
            case SOVA_TEXTCOLOR:
                // The file counts colours from 1 and the section palette from 0, so the stored
                // index 3 becomes 2.
                EXPECT_EQ(static_cast<WORD>(r.word(0)), 2);  // palette entry 2
                break;
            case SOVO_BEGINTEXTFRAME:
                EXPECT_EQ(r.word(2), 900 + 2 * 375);  // left aligned: the frame widens
                break;
            case SOVA_FONT:
                // Only a font of height 375, which is 5 % of 7500, is held to the bold weight 700.
                // For another height the weight is compared with itself and passes.
                EXPECT_EQ(r.word(4), r.word(0) == 375 ? 700 : r.word(4));
                break;
            default:
                break;
        }
    }
    // The loop checks only records it meets and would pass on a chart without text, so the run is
    // counted as well.
    EXPECT_EQ(countOf(recs, SOVO_TEXTRUN), 1u);
}

TEST(HarvardFilter, PaletteFileBesideTheChart) {
    ByteBuilder body;
    group(body, ByteBuilder().raw(polygon(4)));
    const Bytes chart = chart3(body, ByteBuilder().u32le(0).bytes());
    // The palette reference comes first among the records the palette scan reads.
    ByteBuilder withPalette;
    withPalette.text("HGB3");
    rec(withPalette, 404, ByteBuilder().u16le(2).cstr("C:\\HG\\COLOURS.PAL").bytes());
    // Leaves out the signature and lead record, already replaced above, and copies from the page
    // box at offset 12 to the end.
    withPalette.raw(Bytes(chart.begin() + 12, chart.end()));
    ByteBuilder palette;
    palette.text("HGPL");
    rec(palette, 1551, {0, 0});
    rec(palette, 1552, {0, 0, 0, 0x10, 0x20, 0x30});
    rec(palette, 1552, {0, 0, 0, 0x40, 0x50, 0x60});
    // The last three bytes are red, green and blue of the background. The trace prints it as a
    // colour value with blue highest, so 0A 0B 0C is looked for as 000c0b0a, while palette entries
    // appear in file order.
    rec(palette, 1554, {0, 1, 0, 0, 0x0A, 0x0B, 0x0C});
    rec(palette, 1, {});
    const TempFile file(withPalette.bytes(), "chart.ch3");
    TraceOptions options;
    options.sections = true;
    // Must run before the palette file is written: the same chart is traced twice, and only the
    // file beside it changes.
    EXPECT_NE(traceFile(kModule, file.path(), options, kChart3).find("<palette 000000 0000aa"), std::string::npos)
        << "without its file, the default colours";
    file.write("colours.pal", palette.str());
    const std::string t = traceFile(kModule, file.path(), options, kChart3);
    EXPECT_NE(t.find("<palette 102030 405060>"), std::string::npos) << t.substr(0, 400);
    EXPECT_NE(t.find("bg=#000c0b0a"), std::string::npos) << t.substr(0, 400);
}

TEST(HarvardFilter, PagesOfAChartAreSectionsNamedFromItsTable) {
    ByteBuilder b;
    b.text("HGB3");
    // Signature and record header take 8 bytes, so the fourth byte of this body is byte 11 of the
    // file.
    rec(b, 5000, {0, 0, 0, '/'});  // byte 11 marks several pages
    ByteBuilder names;
    // Each name fills a slot of exactly 16 bytes. A name longer than that would make the
    // subtraction wrap around.
    for (const char* name : {"First", "Second", "Third"}) names.text(name).fill(16 - std::strlen(name));
    rec(b, 600, names.bytes());
    // Every page has its own box, group and end record, with a different width and point count, so
    // that no two pages are alike.
    for (int page = 0; page < 3; ++page) {
        rec(b, 516, ByteBuilder().u16le(0).u16le(0).u16le(1000 * (page + 1)).u16le(750).bytes());
        group(b, ByteBuilder().raw(polygon(3 + page)));
        rec(b, 517, {});
    }
    rec(b, 1, {});
    const TempFile file(b.bytes(), "pages.ch3");
    TraceOptions options;
    options.sections = true;
    const std::string t = traceFile(kModule, file.path(), options, kChart3);
    std::vector<std::string> named;
    const std::regex name("<name=([^>]*)>");
    for (auto it = std::sregex_iterator(t.begin(), t.end(), name); it != std::sregex_iterator(); ++it)
        named.push_back((*it)[1]);
    EXPECT_EQ(named, (std::vector<std::string>{"First", "Second", "Third"})) << t.substr(0, 600);
    for (const std::string& fault : checkChunker(kModule, file.path(), kChart3)) ADD_FAILURE() << fault;
}

// A version 2 chart: the page, then the records.
Bytes chart2(const ByteBuilder& records) {
    ByteBuilder b;
    b.text("Falc").fill(8);
    rec(b, 10, ByteBuilder().u8(0).fill(14).u16le(5000).u16le(0).u16le(0).bytes());
    return b.raw(records.bytes()).u16le(1).u16le(0).bytes();
}

// The open information names the kind of file found, whatever id the file was opened as.
TEST(HarvardFilter, OpenNamesTheKindOfFileFound) {
    // Each file is opened under the id of another kind, so a name taken from the id instead of
    // from the content would fail.
    const struct {
        Bytes file;
        WORD formatId;
        const char* name;
    } cases[] = {
        {chart2(ByteBuilder()), kChart3, "Harvard Graphics 2.x Chart"},
        {chart3(ByteBuilder()), kPresentation, "Harvard Graphics 3.x Chart"},
        {presentation({}), kChart2, "Harvard Graphics Presentation"},
    };
    for (const auto& [file, formatId, name] : cases) {
        const TempFile temp(file);
        const FilterRun run(kModule, temp.path(), formatId);
        ASSERT_TRUE(run.opened()) << name;
        EXPECT_STREQ(run.openInfo().name, name);
    }
}

TEST(HarvardFilter, Version2DrawingLinesHaveAVisiblePen) {
    ByteBuilder commands;
    commands.u16le(20).u16le(1).u16le(0).u16le(0);  // an object: kind, no attributes, no skipped words
    // Command 2 with a count of three and a zero word, then the points (0, 0), (50, 50) and (100,
    // 0).
    commands.u16le(2).u16le(3).u16le(0).u16le(0).u16le(0).u16le(50).u16le(50).u16le(100).u16le(0);
    commands.u16le(19).u16le(0);
    ByteBuilder records;
    rec(records, 300, commands.bytes());
    const TempFile file(chart2(records), "chart.cht");
    const std::vector<ChunkRecord> recs = sectionRecords(kModule, file.path(), kChart2);
    const auto poly =
        std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_BEGINPOLY; });
    ASSERT_NE(poly, recs.end());
    // Searches backwards from the polygon, so the pen found is the last one set before it, the one
    // in force when it is drawn.
    const auto pen = std::find_if(std::make_reverse_iterator(poly), recs.rend(),
                                  [](const ChunkRecord& r) { return r.id == SOVA_PEN; });
    ASSERT_NE(pen, recs.rend());
    EXPECT_EQ(pen->word(0), 0);  // solid, not the header's none
    EXPECT_EQ(pen->word(1), 20);
    // The colour is split over two signed words. Without the casts to WORD the low half, 0xFFFF,
    // would extend its sign and overwrite the high half.
    EXPECT_EQ(static_cast<DWORD>(static_cast<WORD>(pen->word(3)) | static_cast<WORD>(pen->word(4)) << 16), 0x02FFFFFFu);
}

TEST(HarvardFilter, Version2TextLineOfTheBoxIsAlignedRight) {
    ByteBuilder text;
    // The byte before the text is its length, 2 for Hi, and has to be changed along with it.
    text.u16le(0).u8(2).fill(4).u32le(0x3F800000).u8(0).u8(3).fill(8).u8(2).text("Hi").u8(0).u8(2);
    ByteBuilder records;
    rec(records, 33, text.bytes());
    const TempFile file(chart2(records), "chart.cht");
    const std::vector<ChunkRecord> recs = sectionRecords(kModule, file.path(), kChart2);
    const auto out = std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_TEXTOUT; });
    ASSERT_NE(out, recs.end());
    EXPECT_EQ(out->word(0), 13925 * 100 / 100);  // the box's right edge
    EXPECT_EQ(out->word(2), 8 | 2);              // bottom, right
    EXPECT_EQ(std::string(out->data.begin() + 8, out->data.end()), "Hi");
}

// Two charts of a presentation whose colours and pens differ: every chunk made again, also after the later
// chart was read, is the same.
TEST(HarvardFilter, ChunksAreMadeAgainAfterALaterChart) {
    // With bases 1 and 20, objects at the same place in the two charts never share a colour: 1 to
    // 12 against 20 to 31, and odd indexes against even ones. State left over from the later chart
    // would therefore show in the earlier one.
    const auto chartOf = [](unsigned colourBase) {
        ByteBuilder body;
        for (unsigned g = 0; g < 30; ++g) {
            ByteBuilder objects;
            for (unsigned k = 0; k < 12; ++k) {
                rec(objects, 0x1100, paletteColour(colourBase + k));
                rec(objects, 0x1120, ByteBuilder().u16le(k + g).bytes());
                rec(objects, 0x110B, paletteColour(colourBase + 2 * k));
                objects.raw(polygon(5 + k));
                rec(objects, 0x1021, ByteBuilder().u16le(100 * k).u16le(100).u16le(30).u16le(40).bytes());
            }
            group(body, objects);
        }
        return chart3(body);
    };
    const TempFile show(presentation({"a.ch3", "b.ch3"}), "show.prs");
    show.write("a.ch3", ByteBuilder().raw(chartOf(1)).str());
    show.write("b.ch3", ByteBuilder().raw(chartOf(20)).str());
    {
        ChunkerRun run(kModule, show.path(), kPresentation);
        ASSERT_TRUE(run.readAll());
        ASSERT_EQ(run.sections(), 2);
        // The first chart must spread over many chunks, or making them again would hardly test
        // anything. The braces end this run before the checks below open the file themselves.
        ASSERT_GT(run.section(0).lastChunk, 8);
    }
    for (const std::string& fault : checkChunker(kModule, show.path(), kPresentation)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkResume(kModule, show.path(), 300, kPresentation)) ADD_FAILURE() << fault;
}

// The version 3 chart the filter check reads: twelve groups, every third behind a transform, each with its
// attributes, polygons and polylines that grow from group to group, a rectangle, an ellipse, an arc, a wedge, a
// line of three points and a title whose style changes; every fourth group ends with a symbol transform.
Bytes chartThreeFixture() {
    // Takes raw bit patterns, unlike the lambda of the same name in the transform test. The
    // constants below stand for 1, 0.25, 1.5, 10, 20 and 4.
    const auto floats = [](std::initializer_list<std::uint32_t> bits) {
        ByteBuilder b;
        for (const std::uint32_t v : bits) b.u32le(v);
        return b.bytes();
    };
    constexpr std::uint32_t kOne = 0x3F800000, kQuarter = 0x3E800000, kOneAndAHalf = 0x3FC00000;
    constexpr std::uint32_t kTen = 0x41200000, kTwenty = 0x41A00000, kFour = 0x40800000;
    const auto points = [](unsigned type, unsigned count, unsigned x0, unsigned step) {
        ByteBuilder p;
        p.u16le(0).u16le(1).u16le(count);
        for (unsigned k = 0; k < count; ++k) p.u16le(x0 + step * k).u16le(k % 2 ? 100 : 0);
        ByteBuilder b;
        rec(b, type, p.bytes());
        return b;
    };
    ByteBuilder body;
    for (unsigned k = 0; k < 12; ++k) {
        if (k % 3 == 0) rec(body, 616, floats({kOne, kQuarter, 0, kOne, 0, 0}));
        ByteBuilder objects;
        // These types are the ones written in hex elsewhere: 4352 is 0x1100, 4384 is 0x1120 and
        // 4363 is 0x110B. A small index written as 32 bits gives the same four bytes as
        // paletteColour.
        rec(objects, 4352, ByteBuilder().u32le(k + 1).bytes());
        rec(objects, 4384, ByteBuilder().u16le(3 * k).bytes());
        rec(objects, 4363, ByteBuilder().u32le(k + 2).bytes());
        rec(objects, 4398, ByteBuilder().u16le(k).bytes());
        objects.raw(points(4193, k + 6, 100 * k, 10).bytes());
        objects.raw(points(4176, 4, k, 10).bytes()).raw(points(4241, 7, k, 10).bytes());
        rec(objects, 4129, ByteBuilder().u16le(100 * k).u16le(500).u16le(60).u16le(40).bytes());
        rec(objects, 4145,
            ByteBuilder().u16le(300).u16le(300).u16le(50).u16le(50).u16le(k % 2).u16le(0).u16le(900 + 100 * k).bytes());
        rec(objects, 4161,
            ByteBuilder().u16le(600).u16le(600).u16le(80).u16le(40).u16le(0).u16le(1800).u16le(30).bytes());
        rec(objects, 4209,
            ByteBuilder().u16le(3 + k % 6).u16le(25).u16le(100).u16le(100).u16le(400).u16le(300).bytes());
        ByteBuilder line;
        line.u16le(3).u16le(0).u16le(700).u16le(90).u16le(700).u16le(180).u16le(700).u16le(40).u16le(k + 1).u16le(1);
        rec(objects, 4256, line.bytes());
        ByteBuilder title;
        // Six characters with no closing zero, so the style begins at 70 + 6 = 76.
        title.u16le(70).u16le(76).fill(58).u16le(100).u16le(6000).u16le(3000).u16le(5000).text("Title ");
        // The last two bytes form one little-endian word: 0x2001 for odd groups, as in the frame
        // test, and 0x0203 for even ones.
        title.u16le(0).u16le(3).fill(6).u32le(kFour).u8(k % 2 ? 0x01 : 0x03).u8(k % 2 ? 0x20 : 0x02);
        rec(objects, 4272, title.bytes());
        if (k % 4 == 0) rec(objects, 4448, floats({kOneAndAHalf, 0, 0, kOne, kTen, kTwenty}));
        group(body, objects);
    }
    return chart3(body);
}

// The version 2 chart the filter check reads: six text lines of three styles, and one record of twenty drawing
// objects whose positions, pens and fills change from object to object.
Bytes chartTwoFixture() {
    ByteBuilder records;
    rec(records, 30, ByteBuilder().u16le(1).u16le(2).bytes());
    rec(records, 10, ByteBuilder().u8(0).fill(14).u16le(5000).u16le(0).u16le(0).bytes());
    rec(records, 50, ByteBuilder().u8(3).fill(6).bytes());
    constexpr std::uint32_t kSizes[] = {0x3F800000, 0x40000000, 0x40400000, 0x40800000, 0x40A00000, 0x40C00000};
    for (unsigned k = 0; k < 6; ++k) {
        ByteBuilder text;
        text.u16le(0).u8(k % 3 + 1).fill(4).u32le(kSizes[k]).u8(0).u8(k % 3 + 1).fill(8);
        // The length byte 5 holds only while k is a single digit, as it is for the six lines here.
        text.u8(5).text("Line" + std::to_string(k)).u8(0).u8(2 * k);
        rec(records, 33, text.bytes());
    }
    ByteBuilder objects;
    // Appends to objects by reference, so the word lists and the text bytes between them form one
    // continuous stream. A call may end in the middle of a command.
    const auto words = [&objects](std::initializer_list<unsigned> values) {
        for (const unsigned v : values) objects.u16le(v);
    };
    for (unsigned j = 0; j < 20; ++j) {
        words(
            {20, 2, 8, 0, 0, 0, j % 2 * 256, 0, 2, 3, 0, 50 * j, 0, 50 * j + 10, 20, 50 * j + 20, 40, 9, 100 + j, 10});
        words({j % 3 + 1, 8, 40 * j, 900});
        objects.u8(3).text("abc");
        words({j % 16, 0, 3, 4, 1, 0, 30 * j, 10, 30 * j + 1, 20, 30 * j + 2, 30, 30 * j + 3, 23, 500, 500, 40, 30, 0});
        words({j % 2, 25, 10, 0, 0, 200, 100, 0, 1, 12, 5, 16, 4, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 19, 0});
    }
    rec(records, 300, objects.bytes());
    rec(records, 34, ByteBuilder().u16le(0).u8(2).text("pt").u16le(0).bytes());
    ByteBuilder b;
    // The signature is written here, not through chart2, because that would put its own page
    // record ahead of record 30.
    b.text("Falc").fill(8).raw(records.bytes());
    return b.u16le(1).u16le(0).bytes();
}

// The files the filter check reads: the two charts, and a presentation that names one by a path stored on another
// machine, one that is missing and one beside it.
TEST(HarvardFilter, FixturesAreTheirRecipes) {
    holdFixtureRecipe(kModule, "chart.ch3", chartThreeFixture());
    holdFixtureRecipe(kModule, "chart.cht", chartTwoFixture());
    // The first and last names match the two fixtures above apart from case and path, so renaming
    // either fixture means changing this list too. No fixture may be called none.ch3, or the
    // missing chart would be found.
    holdFixtureRecipe(kModule, "show.prs", presentation({"C:\\CHARTS\\CHART.CH3", "none.ch3", "chart.cht"}));
}

}  // namespace
}  // namespace vistrel::test
