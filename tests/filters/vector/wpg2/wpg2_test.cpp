// The WordPerfect Graphics 2 filter: its bitmaps against ImageMagick, row by row, its drawings record by
// record, and the pictures a WordPerfect 6 document hands over.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/filters/bitmap/sample_agreement.h"
#include "tests/filters/vector/chunk_records.h"
#include "tests/support/bytes.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"
#include "tests/support/vector_image.h"

namespace vistrel::test {
namespace {

constexpr WORD kWpg2 = 1527;
constexpr const char* kModule = "RF70WPG2";
const std::string kImageMagick = "convert {} ppm:-";

// A number of the record heads: a byte below 0xFF, else 0xFF and a word, with bit 15 marking a 31-bit number.
void variableNumber(ByteBuilder& b, std::uint32_t v) {
    if (v < 0xFF) {
        b.u8(v);
    } else if (v < 0x8000) {
        b.u8(0xFF).u16le(v);
    } else {
        b.u8(0xFF).u16le(0x8000 | v >> 16).u16le(v & 0xFFFF);
    }
}

ByteBuilder& record(ByteBuilder& b, unsigned type, const Bytes& body, std::uint32_t extension = 0) {
    b.u8(4).u8(type);
    variableNumber(b, extension);
    variableNumber(b, static_cast<std::uint32_t>(body.size()));
    return b.raw(body);
}

// The file header, then a drawing start of 1200 units an inch over (0, 0) - (1000, 1000), then the records.
ByteBuilder& fileHeader(ByteBuilder& b) {
    return b.u8(0xFF).text("WPC").u32le(16).u8(1).u8(0x16).u8(2).u8(0).u16le(0).u16le(0);
}

ByteBuilder& fileEnd(ByteBuilder& b) {
    return b.u8(0x10).u8(2).u8(0).u8(0);
}

Bytes wpgFile(const ByteBuilder& records, unsigned silentBrushes = 0) {
    ByteBuilder b;
    fileHeader(b);
    record(b, 1, ByteBuilder().u16le(1200).u16le(1200).u8(0).u16le(0).u16le(0).u16le(1000).u16le(1000).bytes(),
           silentBrushes);
    return fileEnd(b.raw(records.bytes())).bytes();
}

// A bitmap record of `width` x `height` pixels with its row data.
Bytes bitmapFile(unsigned width, unsigned height, unsigned depth, bool coded, const Bytes& data) {
    ByteBuilder r;
    record(r, 14, ByteBuilder().u16le(width).u16le(height).u8(depth).u8(coded ? 1 : 0).raw(data).bytes());
    return wpgFile(r);
}

std::vector<std::string> rows(const std::string& trace) {
    std::vector<std::string> out;
    const std::regex row("<row ([0-9a-f]*)>");
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), row); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(Wpg2Filter, BitmapsAgreeWithImageMagick) {
    VISTREL_REQUIRE_SAMPLES();
    expectAgreement({kModule,
                     {"vector/wpg-2/"},
                     kImageMagick,
                     kWpg2,
                     {{"graphicsmagick-input2_TC1.wpg",
                       "ImageMagick gives both pictures of the file; a file shows its first picture content"}},
                     {}});
}

TEST(Wpg2Filter, FileOfTwoPicturesShowsTheFirst) {
    VISTREL_REQUIRE_SAMPLES();
    if (!decoderAvailable(kImageMagick)) {
        if (std::getenv("CI")) FAIL() << "ImageMagick is not installed under CI";
        GTEST_SKIP() << "skipped: ImageMagick is not installed";
    }
    const std::string path = samplesDirectory() + "/vector/wpg-2/graphicsmagick-input2_TC1.wpg";
    const std::vector<RgbImage> theirs = readPnm(commandOutput(decoderCommand(kImageMagick, path)));
    const RenderedFile ours = renderBitmaps(kModule, path, kWpg2);
    ASSERT_EQ(theirs.size(), 2u);
    ASSERT_EQ(ours.images.size(), 1u);
    EXPECT_EQ(firstDifference(ours.images[0], theirs[0]), "");
}

TEST(Wpg2Filter, SamplesResumeAndSurviveDamage) {
    VISTREL_REQUIRE_SAMPLES();
    expectSoundSamples(kModule, {"vector/wpg-2/"}, kWpg2);
}

TEST(Wpg2Filter, RunLengthCodesBuildRows) {
    struct Case {
        const char* what;
        unsigned width, height;
        Bytes codes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a literal of elements of one byte", 4, 1, {0x7D, 1, 0x03, 1, 2, 3, 4}, {"01020304"}},
        {"a repeated element of three bytes, then the element again",
         6,
         2,
         {0x7D, 3, 0x81, 10, 20, 30, 0xFD, 1},
         {"0a141e0a141e", "0a141e0a141e"}},
        {"fills stop at the row's end; the next code starts a row",
         4,
         2,
         {0x7D, 1, 0x7F, 1, 0xFF, 5, 0x7E, 0x03, 9, 8, 7, 6},
         {"0000ffff", "09080706"}},
        {"a row repeat before any row repeats a zero row", 2, 2, {0xFE, 1}, {"0000", "0000"}},
        {"a row repeat sends the last row again", 2, 3, {0x7D, 1, 0x01, 5, 6, 0xFE, 1}, {"0506", "0506", "0506"}},
        {"the element size is kept from one row to the next",
         2,
         2,
         {0x7D, 2, 0x80, 1, 2, 0x80, 3, 4},
         {"0102", "0304"}},
        {"the bitmap ends at its height", 1, 1, {0x7D, 1, 0x00, 7, 0x00, 8}, {"07"}},
        {"data that ends inside a row completes it with 0xFF", 3, 2, {0x7D, 1, 0x00, 7}, {"07ffff", "ffffff"}},
        {"an element of no bytes writes nothing, to the end of the data", 2, 1, {0x02, 0x80, 0x7F, 9}, {"ffff"}},
    };
    for (const Case& c : cases) {
        const std::string t = trace(kModule, bitmapFile(c.width, c.height, 12, true, c.codes));
        EXPECT_EQ(rows(t), c.rows) << c.what << "\n" << t;
    }
}

TEST(Wpg2Filter, DepthsBecomeSectionRows) {
    struct Case {
        unsigned depth;
        Bytes row;
        std::string header, row0;
    };
    const Case cases[] = {
        {1, {0xA5}, "<bitmap 8x1x1 flags=4", "a5"},
        {2, {0x1B, 0xC0}, "<bitmap 5x1x4 flags=8", "0123"},  // 2-bit pixels 0 1 2 3 3 widen to 4 bits
        {5, {0x34, 0x12, 0x78, 0x56}, "<bitmap 2x1x8 flags=2", "1256"},
        {9, {1, 2, 3, 4, 5, 6, 7, 8}, "<bitmap 2x1x24 flags=32", "010203050607"},
        {10, {1, 2, 3}, "<bitmap 1x1x24 flags=32", "010203"},
    };
    for (const Case& c : cases) {
        const unsigned width = c.depth == 1 ? 8 : c.depth == 2 ? 5 : c.depth == 10 ? 1 : 2;
        const std::string t = trace(kModule, bitmapFile(width, 1, c.depth, false, c.row));
        EXPECT_EQ(t.substr(0, c.header.size()), c.header) << c.depth;
        const std::vector<std::string> r = rows(t);
        ASSERT_EQ(r.size(), 1u) << t;
        EXPECT_EQ(r[0].substr(0, c.row0.size()), c.row0) << c.depth;
    }
    // Stored rows that their record cuts short read as 0xFF from where its data ends, not from the records after.
    const std::vector<std::string> cut = rows(trace(kModule, bitmapFile(3, 3, 12, false, {1, 2, 3, 4})));
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].substr(0, 6), "010203");
    EXPECT_EQ(cut[1].substr(0, 6), "04ffff");
    EXPECT_EQ(cut[2].substr(0, 6), "ffffff");
    // A depth whose rows have no known layout gives a section without rows.
    const std::string t = trace(kModule, bitmapFile(2, 1, 6, false, {1, 2, 3, 4}));
    EXPECT_TRUE(rows(t).empty()) << t;
    EXPECT_NE(t.find("<bitmap 1x1x8"), std::string::npos) << t;
}

// Rows of 3200 bytes make bands of 12 rows; 30 copies of the second row run through two band ends.
TEST(Wpg2Filter, RowRepeatAcrossBandsEqualsItsStraightDecoding) {
    const auto row = [](ByteBuilder& b, unsigned v) {
        for (int k = 0; k < 25; ++k) b.u8(0xFC).u8(v);  // 125 copies each
        b.u8(0x80 + 74).u8(v);
    };
    ByteBuilder repeated, straight;
    repeated.u8(0x7D).u8(1);
    straight.u8(0x7D).u8(1);
    row(repeated, 1);
    row(repeated, 2);
    repeated.u8(0xFE).u8(29);
    row(straight, 1);
    for (int k = 0; k < 31; ++k) row(straight, 2);
    for (unsigned v = 3; v < 7; ++v) {
        row(repeated, v);
        row(straight, v);
    }
    const TempFile a(bitmapFile(3200, 36, 12, true, repeated.bytes()), "repeated.wpg");
    const TempFile b(bitmapFile(3200, 36, 12, true, straight.bytes()), "straight.wpg");
    const RenderedFile ra = renderBitmaps(kModule, a.path(), kWpg2), rb = renderBitmaps(kModule, b.path(), kWpg2);
    ASSERT_EQ(ra.images.size(), 1u);
    ASSERT_EQ(rb.images.size(), 1u);
    EXPECT_EQ(firstDifference(ra.images[0], rb.images[0]), "");
    for (const std::string& fault : checkChunker(kModule, a.path(), kWpg2)) ADD_FAILURE() << fault;
}

TEST(Wpg2Filter, PaletteBelongsToTheOpenFile) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string coloured = samplesDirectory() + "/vector/wpg-2/graphicsmagick-input2_8.wpg";
    ASSERT_EQ(traceFile(kModule, coloured).find("<palette 000000 0000aa"), std::string::npos);
    const std::string t = trace(kModule, bitmapFile(2, 1, 3, false, {0x01}));
    EXPECT_NE(t.find("<palette 000000 0000aa 00aa00 00aaaa aa0000"), std::string::npos) << t;
}

// Records of a drawing, as a sink sees them.
std::vector<ChunkRecord> drawing(const ByteBuilder& records, unsigned silentBrushes = 0) {
    const TempFile file(wpgFile(records, silentBrushes), "drawing.wpg");
    return sectionRecords(kModule, file.path(), kWpg2);
}

// An object header of drawing flags alone.
ByteBuilder object(unsigned drawingFlags) {
    ByteBuilder b;
    b.u16le(drawingFlags << 8);
    return b;
}

// A picture handed over without the file header starts with its records.
TEST(Wpg2Filter, PictureWithoutItsHeader) {
    ByteBuilder r;
    record(r, 25, object(0x80).u16le(100).u16le(200).u16le(30).u16le(40).bytes());
    const Bytes whole = wpgFile(r);
    const TempFile bare(Bytes(whole.begin() + 16, whole.end()), "bare.wpg");
    EXPECT_EQ(countOf(sectionRecords(kModule, bare.path(), 5001), SOVO_ELLIPSE), 1u);
    EXPECT_TRUE(sectionRecords(kModule, bare.path(), kWpg2).empty());  // as a file, it has no header
}

TEST(Wpg2Filter, ShapesTakeTheirStrokeAndFillFlags) {
    ByteBuilder r;
    record(r, 37, {0x10, 0x20, 0x30, 0});  // pen colour
    // A closed polyline, filled but not stroked: the pen is none for it alone.
    record(r, 21, object(0x60).u16le(3).u16le(0).u16le(0).u16le(10).u16le(0).u16le(10).u16le(10).bytes());
    // An open polyline draws with the pen whatever its flags.
    record(r, 21, object(0x00).u16le(2).u16le(0).u16le(0).u16le(5).u16le(5).bytes());
    record(r, 25, object(0x80).u16le(100).u16le(200).u16le(30).u16le(40).bytes());  // an arc: a full ellipse
    const std::vector<ChunkRecord> recs = drawing(r);
    std::vector<WORD> shapes;
    for (std::size_t k = 0; k < recs.size(); ++k) {
        const ChunkRecord& x = recs[k];
        if (x.id == SOVA_PEN) shapes.push_back(static_cast<WORD>(1000 + x.word(0)));  // 1000 + the pen style
        if (x.id == SOVA_BRUSH) shapes.push_back(static_cast<WORD>(2000 + x.word(0)));
        if (x.id == SOVO_BEGINPOLY) shapes.push_back(static_cast<WORD>(x.word(0)));
        if (x.id == SOVO_ELLIPSE) {
            EXPECT_EQ((std::vector<SHORT>{x.word(0), x.word(1), x.word(2), x.word(3)}),
                      (std::vector<SHORT>{70, 160, 130, 240}));
            shapes.push_back(SOVO_ELLIPSE);
        }
    }
    // The drawing start's brush and pen; the pen colour; the polygon with no pen and back; the open line; the
    // ellipse with a hollow brush and back.
    const std::vector<WORD> expected = {2000, 1000, 1000, 1005, 2, 1000, 1, 2001, SOVO_ELLIPSE, 2000};
    EXPECT_EQ(std::vector<WORD>(shapes.end() - static_cast<long>(expected.size()), shapes.end()), expected);
}

TEST(Wpg2Filter, PolycurveRunsThroughItsNodes) {
    ByteBuilder points;
    for (int k = 0; k < 9; ++k) points.u16le(10 * k).u16le(10 * k + 1);  // three nodes: before, anchor, after
    const auto curve = [&](unsigned flags) {
        ByteBuilder r;
        record(r, 23, object(flags).u16le(3).raw(points.bytes()).bytes());
        std::vector<SHORT> xs;
        WORD kind = 0;
        for (const ChunkRecord& x : drawing(r)) {
            if (x.id == SOVO_BEGINPOLY) kind = static_cast<WORD>(x.word(0));
            if (x.id == SOVO_POINTS)
                for (std::size_t k = 0; k < x.data.size() / 4; ++k) xs.push_back(x.word(2 * k));
        }
        return std::make_pair(kind, xs);
    };
    // Open: the first anchor, then the controls and anchors up to the last anchor.
    EXPECT_EQ(curve(0x80), std::make_pair(WORD{3}, std::vector<SHORT>{10, 20, 30, 40, 50, 60, 70}));
    // Closed: on to the last node's outgoing control, the first node's incoming one and its anchor.
    EXPECT_EQ(curve(0xC0), std::make_pair(WORD{4}, std::vector<SHORT>{10, 20, 30, 40, 50, 60, 70, 80, 0, 10}));
}

TEST(Wpg2Filter, TextLinesAndBlocks) {
    ByteBuilder r;
    // A text line at (100, 200), right aligned on the baseline, at 90 degrees; then its text with a font size
    // group (size word 400), a colour group and characters mapped or dropped.
    record(r, 28, object(0).u16le(0).u16le(100).u16le(200).u8(2).u8(2).u32le(90).bytes());
    ByteBuilder text;
    text.u8(212).u8(27).u16le(12).u16le(0).u16le(0).u16le(0).u16le(400);
    text.u8(225).u8(12).u16le(10).u8(0).u16le(0x40).u8(0x11).u8(0x22).u8(0x33);
    text.text("A").u8(128).text("B").u8(131).u8(200).u8(240).u8(1).u8(2).u8(3).text("C");
    record(r, 15, text.bytes());
    // A text block with no text but codes.
    record(r, 29, object(0).u16le(10).u16le(20).u16le(300).u16le(400).bytes());
    record(r, 15, {200, 201});
    const std::vector<ChunkRecord> recs = drawing(r);
    std::vector<WORD> seen;
    for (const ChunkRecord& x : recs) {
        switch (x.id) {
            case SOVA_FONT:
                if (x.word(2) == 900) {
                    EXPECT_TRUE(x.word(0) == 0 || x.word(0) == 100) << x.word(0);
                }
                break;
            case SOVA_TEXTCOLOR:
                EXPECT_EQ(x.word(0), 0x2211);
                break;
            case SOVO_TEXTOUT:
                EXPECT_EQ(x.word(0), 100);
                EXPECT_EQ(x.word(1), 200);
                EXPECT_EQ(x.word(2), 26);
                EXPECT_EQ(std::string(x.data.begin() + 8, x.data.end()), "A B-C");
                break;
            case SOVO_BEGINTEXTFRAME:
                EXPECT_EQ((std::vector<SHORT>{x.word(0), x.word(1), x.word(2), x.word(3)}),
                          (std::vector<SHORT>{10, 400, 300, 20}));
                break;
            case SOVO_TEXTRUN:
                EXPECT_EQ(x.word(0), 0);
                break;
            default:
                break;
        }
        seen.push_back(x.id);
    }
    for (const WORD id : {SOVO_TEXTOUT, SOVO_BEGINTEXTFRAME, SOVO_TEXTRUN, SOVO_ENDPARA, SOVO_ENDTEXTFRAME})
        EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 1) << id;
    const auto font = std::find_if(recs.rbegin(), recs.rend(), [](const ChunkRecord& x) { return x.id == SOVA_FONT; });
    ASSERT_NE(font, recs.rend());
    EXPECT_EQ(font->word(0), 100);  // the size word over 4
    EXPECT_EQ(font->word(1), 50);
}

TEST(Wpg2Filter, CompoundPathClosesSubpathsAndDrawsWithItsPen) {
    ByteBuilder r;
    record(r, 26, object(0x20).bytes(), 3);  // filled; three member records
    record(r, 21, object(0xC0).u16le(2).u16le(0).u16le(0).u16le(5).u16le(5).bytes());
    record(r, 37, {0xFF, 0, 0, 0});  // a pen colour inside the path
    record(r, 24, object(0xC0).u16le(1).u16le(2).u16le(3).u16le(4).u16le(0).u16le(0).bytes());
    std::vector<WORD> bracket;
    for (const ChunkRecord& x : drawing(r)) {
        if (x.id >= SOVO_BEGINPATH && x.id <= SOVO_DRAWPATH) bracket.push_back(x.id);
        if (x.id == SOVO_DRAWPATH) {
            EXPECT_EQ(x.word(0), kPathOutline | kPathFill);
        }
    }
    // The rectangle is the last member: no sub-path close after it.
    EXPECT_EQ(bracket, (std::vector<WORD>{SOVO_BEGINPATH, SOVO_CLOSESUBPATH, SOVO_ENDPATH, SOVO_DRAWPATH}));
}

TEST(Wpg2Filter, BrushRecordsAfterTheDrawingStartAreSilent) {
    ByteBuilder r;
    record(r, 49, {0, 0xFF, 0, 0, 0});  // within the drawing start's count of 1: kept, not sent
    record(r, 49, {0, 0, 0xFF, 0, 0});
    record(r, 24, object(0xE0).u16le(1).u16le(2).u16le(3).u16le(4).u16le(0).u16le(0).bytes());
    std::vector<DWORD> brushes;
    for (const ChunkRecord& x : drawing(r, 1))
        if (x.id == SOVA_BRUSH)
            brushes.push_back(static_cast<DWORD>(static_cast<WORD>(x.word(1))) | static_cast<DWORD>(x.word(2)) << 16);
    ASSERT_FALSE(brushes.empty());
    EXPECT_EQ(brushes.back(), 0x0000FF00u);
    EXPECT_EQ(std::count(brushes.begin(), brushes.end(), 0x000000FFu), 0);
}

// A drawing of many shapes whose colours change: every chunk made again out of order is the same.
TEST(Wpg2Filter, ChunksOfADrawingAreMadeAgainAlike) {
    ByteBuilder r;
    for (unsigned k = 0; k < 1500; ++k) {
        if (k % 7 == 0) record(r, 37, {static_cast<BYTE>(k), 0, static_cast<BYTE>(255 - k), 0});
        if (k % 11 == 0) record(r, 49, {0, static_cast<BYTE>(k), 0x80, 0, 0});
        if (k % 50 == 0) record(r, 26, object(0x20).bytes(), 4);
        record(r, 21, object(0xE0).u16le(3).u16le(k).u16le(0).u16le(k + 9).u16le(5).u16le(k).u16le(9).bytes());
    }
    const TempFile file(wpgFile(r), "colours.wpg");
    {
        ChunkerRun run(kModule, file.path(), kWpg2);
        ASSERT_TRUE(run.readAll());
        ASSERT_GT(run.section(0).lastChunk, 8);
    }
    for (const std::string& fault : checkChunker(kModule, file.path(), kWpg2)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkResume(kModule, file.path())) ADD_FAILURE() << fault;
}

// Where the pictures of a WordPerfect 6 document lie, as its filter hands them over, in file order.
std::vector<std::pair<long, long>> documentPictures(const std::string& document) {
    TraceOptions options;
    options.objectData = true;
    const std::string t = traceFile("RF70WP6", document, options);
    const std::regex picture("<graphic format=1527 [^>]* data=([0-9]+)\\+([0-9]+) ");
    std::vector<std::pair<long, long>> ranges;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), picture); it != std::sregex_iterator(); ++it)
        ranges.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

Bytes cutOut(const std::string& path, std::pair<long, long> range) {
    std::ifstream in(path, std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (range.first < 0 || range.second < 0 || static_cast<std::size_t>(range.first + range.second) > whole.size())
        return {};
    return Bytes(whole.begin() + range.first, whole.begin() + range.first + range.second);
}

const char* const kTopoDocument = "/wordproc/wordperfect-6/opf-TOPOPREC.WPD";

// The first drawing of a WordPerfect 6 document, cut out where the document's filter says it lies, as a
// picture handed over is shown.
TEST(Wpg2Filter, PicturesOfAWordPerfect6Document) {
    VISTREL_REQUIRE_SAMPLES();
    const std::vector<std::pair<long, long>> ranges = documentPictures(samplesDirectory() + kTopoDocument);
    ASSERT_FALSE(ranges.empty());
    const Bytes first = cutOut(samplesDirectory() + kTopoDocument, ranges[0]);
    ASSERT_FALSE(first.empty());
    const TempFile cut(first, "picture.wpg");
    const std::vector<ChunkRecord> recs = sectionRecords(kModule, cut.path(), kWpg2);
    std::map<WORD, int> kinds;
    for (const ChunkRecord& r : recs)
        if (r.id == SOVO_BEGINPOLY) ++kinds[static_cast<WORD>(r.word(0))];
    EXPECT_EQ(kinds[1] + kinds[2], 60);
    EXPECT_EQ(kinds[3] + kinds[4], 10);
    EXPECT_EQ(countOf(recs, SOVO_ELLIPSE), 5u);
    EXPECT_EQ(countOf(recs, SOVO_BEGINTEXTFRAME), 30u);
    for (const std::string& fault : checkChunker(kModule, cut.path(), kWpg2)) ADD_FAILURE() << fault;
}

// LibreOffice's drawing of a file, as a picture; nothing when it cannot make one.
std::optional<RgbImage> libreOfficeDrawing(const TempFile& file) {
    const std::string command = "soffice -env:UserInstallation=file://" + file.directory() +
                                "profile --headless --convert-to png --outdir " + shellQuoted(file.directory()) + " " +
                                shellQuoted(file.path()) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    const std::string png = file.path().substr(0, file.path().rfind('.')) + ".png";
    return readImageFile(png);
}

// Each drawing of the document against LibreOffice's, on the ink grid. LibreOffice draws none of the texts of
// these drawings, the first one's legend figures and labels, and draws the first one's grid lines broken and
// its contour curves in pieces about the grid; each drawing is held at the agreement it reaches.
TEST(Wpg2Filter, DrawingsAgreeWithLibreOffice) {
    VISTREL_REQUIRE_SAMPLES();
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "LibreOffice is not installed under CI";
        GTEST_SKIP() << "skipped: LibreOffice is not installed";
    }
    const std::vector<std::pair<long, long>> ranges = documentPictures(samplesDirectory() + kTopoDocument);
    const double floors[] = {0.75, 0.87};  // in file order
    ASSERT_EQ(ranges.size(), std::size(floors));
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const TempFile file(cutOut(samplesDirectory() + kTopoDocument, ranges[k]), "picture.wpg");
        const std::optional<RgbImage> theirs = libreOfficeDrawing(file);
        ASSERT_TRUE(theirs) << "LibreOffice drew nothing of the picture at " << ranges[k].first;
        const std::optional<RgbImage> ours =
            drawVectorFile(kModule, file.path(), kWpg2, static_cast<int>(theirs->width));
        ASSERT_TRUE(ours);
        const double agreement = inkAgreement(*ours, *theirs);
        std::cout << "picture at " << ranges[k].first << ": " << agreement * 100 << "% of the ink grid agrees\n";
        EXPECT_GE(agreement, floors[k]) << ranges[k].first;
    }
}

// The files the filter check reads. A drawing: sixty turns of a fill colour, a polyline, an ellipse and a
// rectangle that move, a brush record now and then, and at the end a closed polycurve, a text line and a text
// block. A coded bitmap alone, without a drawing start: rows of runs and literals, row repeats, and a change of
// the element size before the last rows.
TEST(Wpg2Filter, FixturesAreTheirRecipes) {
    ByteBuilder shapes;
    for (unsigned k = 0; k < 60; ++k) {
        record(shapes, 37, {static_cast<BYTE>(4 * k), 0, static_cast<BYTE>(255 - 4 * k), 0});
        if (k % 20 == 0) record(shapes, 26, object(0x20).bytes(), 3);
        record(shapes, 21, object(0xE0).u16le(3).u16le(k).u16le(0).u16le(k + 9).u16le(5).u16le(k).u16le(9).bytes());
        record(shapes, 25, object(0x80).u16le(100 + k).u16le(200).u16le(30).u16le(40).bytes());
        record(shapes, 24, object(0xC0).u16le(k).u16le(k).u16le(50 + k).u16le(50 + k).u16le(5).u16le(5).bytes());
    }
    ByteBuilder curve = object(0xC0).u16le(3);
    for (unsigned k = 0; k < 18; ++k) curve.u16le(k);
    record(shapes, 23, curve.bytes());
    record(shapes, 28, object(0).u16le(0).u16le(100).u16le(200).u8(2).u8(2).u32le(90).bytes());
    record(shapes, 15,
           ByteBuilder().u8(212).u8(27).u16le(12).u16le(0).u16le(0).u16le(0).u16le(400).text("line").bytes());
    record(shapes, 29, object(1).u16le(0).u16le(0).u16le(0).u16le(0).u16le(10).u16le(20).u16le(300).u16le(400).bytes());
    record(shapes, 15, ByteBuilder().text("block of text").bytes());
    holdFixtureRecipe(kModule, "drawing.wpg", wpgFile(shapes));

    ByteBuilder codes;
    codes.u16le(200).u16le(60).u8(12).u8(1).u8(0x7D).u8(1);
    for (unsigned row = 0; row < 40; ++row) {
        codes.u8(0xFC).u8(row).u8(0xCA).u8(row).u8(0x7F).u8(9).u8(0xFF).u8(9);
        if (row % 9 == 0) codes.u8(0xFE).u8(3);
    }
    codes.u8(0x7D).u8(2).u8(0x80).u8(1).u8(2).u8(0xFD).u8(5);
    ByteBuilder coded;
    record(fileHeader(coded), 14, codes.bytes());
    holdFixtureRecipe(kModule, "coded.wpg", fileEnd(coded).bytes());
}

}  // namespace
}  // namespace vistrel::test
