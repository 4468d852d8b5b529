// The Freelance filter on presentations made from recipes: the open, pages and their set-up, shapes, curves in
// batches, layouts, text blocks with their styles, bullets and numbers, and chunks made again alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel/module.h"
#include "tests/filters/vector/chunk_records.h"
#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Builds small presentation files in memory and checks the records the filter module makes from
// them. Presentation collects length-prefixed records, and the functions ahead of the tests make
// the data of single records, so a test is a chain of records in file order, closed as a rule by
// ended(). The bytes go to a temporary file; records() flattens one section of it into a list, and
// a ChunkerRun is used where headers, palettes or chunk counts are wanted. Order matters: styles,
// palettes, layouts and symbols stand before the page or text that uses them, an object's colours
// right behind the object.
constexpr WORD kFreelance = 1526;
constexpr const char* kModule = "RF67FLW";

// Coordinates are plain ints so that a test can write negative ones; shape() and textBlock() keep
// the low 16 bits, which turns -1 into 0xFFFF.
struct Pt {
    int x, y;
};

// A presentation: the header record, then records of {type, length, data}.
class Presentation {
public:
    // The header must be the first record, so the constructor writes it. Its data starts at byte 4
    // of the file, behind type and length: the first tag at 4, the format pair from 10, the
    // version at 20, the version again at 24 and the second tag at 26. The header test patches
    // words at these file offsets, so a field added or moved here shifts them.
    Presentation() {
        ByteBuilder h;
        h.text("DEBR").u16le(0).u16le(4).u16le(1).u16le(0).u16le(8).u16le(4).u16le(9).u16le(4).u16le(9).text("CHAG");
        record(0x0100, h);
    }
    // The length is written as 16 bits, so one record's data must stay below 65536 bytes.
    // Returning the object itself lets records be chained in the order they stand in the file.
    Presentation& record(unsigned type, const ByteBuilder& data) {
        b_.u16le(type).u16le(static_cast<unsigned>(data.bytes().size())).raw(data.bytes());
        return *this;
    }
    // For records that are bare marks: a type with a length of 0, as at the start and end of the
    // symbol library or the end of a chart.
    Presentation& empty(unsigned type) { return record(type, ByteBuilder{}); }
    Bytes bytes() const { return b_.bytes(); }
    // Closes a copy with the end record, type 14 without data. The presentation itself stays open,
    // so a test may call this several times, and bytes() still gives the file without its end.
    Bytes ended() const {
        ByteBuilder b = b_;
        return b.u16le(14).u16le(0).bytes();
    }

private:
    // The header and the records added so far, in file order; records are only ever appended.
    ByteBuilder b_;
};

// The corners go out as double words holding only the low 16 bits, so -500 is written as
// 0x0000FE0C. The page test expects -500 back in the header, which means the sign has to come from
// the low word. The divisor stands at byte 262 of the data, which is why a record of 100 bytes
// lacks it.
ByteBuilder extent(std::uint32_t divisor, int left, int bottom, int right, int top) {
    ByteBuilder b;
    b.fill(258).u32le(0).u32le(divisor);
    for (const int v : {left, bottom, right, top}) b.u32le(static_cast<std::uint32_t>(v) & 0xFFFF);
    return b;
}

// A layout kind of -1 goes out as 0xFFFF and means no layout. The name field is padded to 80 bytes
// so that the background lands at byte 84; a name may not be longer than that, since the padding
// is an unsigned difference.
ByteBuilder page(int layoutKind, const std::string& name, std::uint32_t background = 0) {
    ByteBuilder b;
    b.u16le(0).u16le(static_cast<unsigned>(layoutKind) & 0xFFFF).text(name).fill(80 - name.size()).u32le(background);
    return b;
}

// A layout collects the objects that follow its record, up to the next layout or page. Unlike a
// page's name, this one has no fixed width and ends with its terminator.
ByteBuilder namedLayout(const std::string& name) {
    ByteBuilder b;
    b.u16le(0).u16le(0).cstr(name);
    return b;
}

// The default colours lie above 17, so they need no palette map: pen 30 is palette index 12 and
// brush 40 is index 22, each number less 18.
struct Look {
    unsigned penWidth = 0, penStyle = 0, penColour = 30, brushColour = 40, pattern = 0;
};

// The object header of three bytes and the pen and brush blocks with one-byte colours.
ByteBuilder objectHead(unsigned kind, const Look& look = {}) {
    // The first byte of each block equals the block's size, 3, 4 and 4, so the head is 11 bytes
    // long. The fields are single bytes, and a colour or pattern given in a Look has to fit into
    // one.
    ByteBuilder b;
    b.u8(3).u8(kind).u8(0);
    b.u8(4).u8(look.penWidth).u8(look.penStyle).u8(look.penColour);
    b.u8(4).u8(look.brushColour).u8(0).u8(look.pattern);
    return b;
}

// The corners must run around the outline in order, because neighbours form an edge: the ellipse
// is built from the midpoints of these edges, and the first corner is the first point of a
// polygon.
ByteBuilder shape(unsigned kind, const std::array<Pt, 4>& corners, const Look& look = {}) {
    ByteBuilder b = objectHead(kind, look);
    b.fill(4);
    for (const Pt& p : corners) b.u16le(static_cast<unsigned>(p.x) & 0xFFFF).u16le(static_cast<unsigned>(p.y) & 0xFFFF);
    return b;
}

// For a straight sub-path the count is its points; for a Bezier one it is its segments, each
// taking three points. {300, false} and {2, true} together therefore use 300 + 6 = 306 points.
struct Subpath {
    unsigned count;
    bool bezier;
};

// A curve object: the first point, the box, the sub-path table, then the points in order.
ByteBuilder curve(bool path, const std::vector<Subpath>& subpaths, unsigned pointsGiven, Pt first = {1, 2}) {
    // The table's counts and the number of points written are independent, so that a test can
    // promise more points than the record holds. Point k is (10 + k, 20 + k), which lets a test
    // tell from a coordinate which point it sees. The box is 100 wide whatever the points are, and
    // the symbol test relies on that width.
    ByteBuilder b = objectHead(1);
    b.u16le(0).u16le(static_cast<unsigned>(subpaths.size())).u8(path ? 1 : 0).u16le(0);
    b.u16le(static_cast<unsigned>(first.x)).u16le(static_cast<unsigned>(first.y));
    b.u16le(0).u16le(100).u16le(100).u16le(0);
    for (const Subpath& s : subpaths) b.u16le(s.count).u8(s.bezier ? 1 : 0);
    for (unsigned k = 0; k < pointsGiven; ++k) b.u16le(10 + k).u16le(20 + k);
    return b;
}

// A text block with its box from four corners.
ByteBuilder textBlock(const std::string& text, const std::string& map = "", Pt low = {100, 100}, Pt high = {900, 500},
                      bool rotated = false, int angle = 0, const Look& look = {}) {
    ByteBuilder b = objectHead(1, look);
    // The 321 has no meaning beyond being easy to recognise: the text frame test looks for it in
    // word 5 of the frame record.
    b.u16le(rotated ? 1 : 0).u16le(0).u16le(0).u32le(321).u16le(static_cast<unsigned>(angle)).u8(0);
    b.u16le(static_cast<unsigned>(text.size())).u16le(static_cast<unsigned>(map.size()));
    // Five points are written, the four corners in order and then the first again to close the
    // box. Text and map follow without terminators, so their lengths, written before the box, are
    // what separates them.
    for (const Pt& p : {low, Pt{high.x, low.y}, high, Pt{low.x, high.y}, Pt{low.x, low.y}}) {
        b.u16le(static_cast<unsigned>(p.x) & 0xFFFF).u16le(static_cast<unsigned>(p.y) & 0xFFFF);
    }
    b.text(text).text(map);
    return b;
}

ByteBuilder count(unsigned n) {
    ByteBuilder b;
    b.u16le(n);
    return b;
}

// The keys have no terminator; the record's length marks their end. The id is what a text block's
// map names behind its "r ".
ByteBuilder style(unsigned id, const std::string& keys) {
    ByteBuilder b;
    b.u16le(id).text(keys);
    return b;
}

// The styles of a file: a count record and the style records behind it.
void styles(Presentation& p, const std::vector<std::pair<unsigned, std::string>>& list) {
    // The count has to agree with the number of style records that follow, so it is taken from the
    // same list.
    p.record(29, count(static_cast<unsigned>(list.size())));
    for (const auto& [id, keys] : list) p.record(30, style(id, keys));
}

// The records are copies, so they outlive the temporary file, which exists only during this call.
// A file that does not open gives an empty list, hence the size checks in the tests before they
// index.
std::vector<ChunkRecord> records(const Bytes& file, WORD section = 0) {
    const TempFile stored(file, "show.prz");
    return sectionRecords(kModule, stored.path(), kFreelance, section);
}

// The pointers lead into the vector passed in, so keep that vector alive and unchanged while they
// are used. Passing a temporary is fine only within the same full expression.
std::vector<const ChunkRecord*> all(const std::vector<ChunkRecord>& recs, WORD id) {
    std::vector<const ChunkRecord*> found;
    for (const ChunkRecord& r : recs) {
        if (r.id == id) found.push_back(&r);
    }
    return found;
}

// Skips the fixed fields ahead of the text: 2 bytes in a text run, 8 in a label, 18 in a font. A
// record with nothing behind its head gives an empty string.
std::string textOf(const ChunkRecord& r, std::size_t head) {
    return r.data.size() > head ? std::string(r.data.begin() + static_cast<long>(head), r.data.end()) : std::string();
}

// The offset counts bytes, whereas ChunkRecord::word counts words: a pen's colour is at byte 6,
// behind three words, and a brush's at byte 2. Those offsets need not be aligned for a double
// word, so the value is copied out. A record too short gives 0.
DWORD dword(const ChunkRecord& r, std::size_t byte) {
    DWORD v = 0;
    if (byte + 4 <= r.data.size()) std::memcpy(&v, r.data.data() + byte, 4);
    return v;
}

// The numbering labels of a section, in order.
std::vector<std::string> labels(const std::vector<ChunkRecord>& recs) {
    std::vector<std::string> found;
    for (const ChunkRecord* r : all(recs, SOVO_TEXTOUT)) found.push_back(textOf(*r, 8));
    return found;
}

// Each case spoils one word of a sound header. Setting the word at 20 to 8 also makes it differ
// from the word at 24, yet the result is -3 and not -2, so the version itself must be checked
// before the two are compared.
TEST(FreelanceFilter, TheOpenChecksTheHeaderInOrder) {
    // Overwrites one word, low byte first, at an offset counted from the start of the file and not
    // of the header's data. The tag case uses this order: "DE" reads as 0x4544, and one more turns
    // it into "EE".
    const auto withWord = [](std::size_t at, unsigned value) {
        Bytes file = Presentation().ended();
        file[at] = static_cast<BYTE>(value);
        file[at + 1] = static_cast<BYTE>(value >> 8);
        return file;
    };
    const struct {
        const char* what;
        Bytes file;
        SHORT result;
    } cases[] = {
        {"a sound header", Presentation().ended(), 0}, {"another first type", withWord(0, 0x0200), -2},
        {"another tag", withWord(4, 0x4544 + 1), -2},  {"another format pair", withWord(10, 5), -2},
        {"another version", withWord(20, 8), -3},      {"versions that differ", withWord(24, 8), -2},
        {"no second tag", withWord(28, 0), -2},
    };
    for (const auto& c : cases) {
        const TempFile stored(c.file, "show.prz");
        const ChunkerRun run(kModule, stored.path(), kFreelance);
        EXPECT_EQ(run.openResult(), c.result) << c.what;
    }
}

// The module's own exports read the file at the instance's position: words low byte first, a double word as
// its low word and its high word, and 0xFFFF past the end.
TEST(FreelanceFilter, ExportsItsWordReadersAndChartStepsByName) {
    ByteBuilder file;
    // bytes() and not ended(): the three words must follow the header directly and be the last in
    // the file. The low word of the pair, 0x8001, has its top bit set, so widening it with its
    // sign would spoil the high word.
    file.raw(Presentation().bytes()).u16le(0x1234).u16le(0x8001).u16le(0x0002);
    const TempFile stored(file.bytes(), "show.prz");
    const FilterRun run(kModule, stored.path(), kFreelance);
    ASSERT_TRUE(run.opened());
    const HINSTANCE module = LoadLibrary(std::string(kModule) + ".DLL");
    using Read = DWORD (*)(HFILE, VwInstance*);
    const auto getInt = reinterpret_cast<WORD (*)(HFILE, VwInstance*)>(GetProcAddress(module, "GETINT"));
    const auto getLong = reinterpret_cast<Read>(GetProcAddress(module, "GETLONG"));
    ASSERT_TRUE(getInt && getLong);
    // The three reads depend on their order, as each one moves the file position: the first takes
    // 0x1234, the second 0x8001 and 0x0002 together as 0x00028001, and the third finds the end of
    // the file.
    EXPECT_EQ(getInt(run.file(), run.instance()), 0x1234);
    EXPECT_EQ(getLong(run.file(), run.instance()), 0x00028001u);
    EXPECT_EQ(getInt(run.file(), run.instance()), 0xFFFF);
    const auto chartDone = reinterpret_cast<WORD (*)(VwInstance*)>(GetProcAddress(module, "SOCHARTDONE"));
    ASSERT_TRUE(chartDone);
    EXPECT_EQ(chartDone(run.instance()), 0) << "no chart is pending";
    EXPECT_TRUE(GetProcAddress(module, "GETCHTDATA"));
    EXPECT_TRUE(GetProcAddress(module, "SETUPCHARTAREA"));
    FreeLibrary(module);
}

// The units come from the width alone: 9500 - (-500) = 10000, over the divisor 100, times 26 is
// 2600. The height of 7500 would give 1950, but the vertical units are expected to be 2600 as
// well, so the drawing keeps its proportions.
TEST(FreelanceFilter, EveryPageIsASectionWithItsNameAndTheDrawingsExtent) {
    Presentation p;
    p.record(2, extent(100, -500, -250, 9500, 7250));
    p.record(3, page(-1, "First")).record(52, shape(2, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}));
    p.record(3, page(-1, "")).record(52, shape(2, {{{1, 1}, {8, 1}, {8, 8}, {1, 8}}}));
    const TempFile stored(p.ended(), "show.prz");
    ChunkerRun run(kModule, stored.path(), kFreelance);
    ASSERT_TRUE(run.opened());
    ASSERT_TRUE(run.readAll());
    ASSERT_EQ(run.sections(), 2);
    EXPECT_STREQ(run.section(0).name, "First");
    for (WORD s = 0; s < 2; ++s) {
        VectorHeader h;
        std::memcpy(&h, run.section(s).vector.header, sizeof h);
        EXPECT_EQ(h.left, -500);
        EXPECT_EQ(h.top, 7250);
        EXPECT_EQ(h.right, 9500);
        EXPECT_EQ(h.bottom, -250);
        EXPECT_EQ(h.unitsX, 2600);  // (10000 / 100) * 26
        EXPECT_EQ(h.unitsY, 2600);
        EXPECT_TRUE(h.flags & kVectorYUp);
    }
    // One polygon shows that the second section holds only its own page's shape and nothing of the
    // first page.
    EXPECT_EQ(countOf(records(p.ended(), 1), SOVO_BEGINPOLY), 1u);
}

// An extent that gives no units per inch leaves the default page: 10 by 7.5 inches at 1000 units.
TEST(FreelanceFilter, AnExtentWithoutUnitsLeavesTheDefaultPage) {
    ByteBuilder shortExtent;
    shortExtent.fill(100);
    // Each case denies the units in its own way: nothing can be divided by 0, 5000 / 6000 is 0 in
    // whole numbers, and the short record ends before its divisor.
    const struct {
        const char* what;
        ByteBuilder record;
    } cases[] = {
        {"a divisor of 0", extent(0, 0, 0, 5000, 5000)},
        {"a divisor over the width", extent(6000, 0, 0, 5000, 5000)},
        {"a record cut short", shortExtent},
    };
    for (const auto& c : cases) {
        Presentation p;
        p.record(2, c.record).record(3, page(-1, "P")).record(52, shape(2, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}));
        const TempFile stored(p.ended(), "show.prz");
        ChunkerRun run(kModule, stored.path(), kFreelance);
        ASSERT_TRUE(run.opened()) << c.what;
        ASSERT_TRUE(run.readAll()) << c.what;
        VectorHeader h;
        std::memcpy(&h, run.section(0).vector.header, sizeof h);
        EXPECT_EQ(h.right, 10000) << c.what;
        EXPECT_EQ(h.top, 7500) << c.what;
        EXPECT_EQ(h.unitsX, 1000) << c.what;
    }
}

// Colour numbers over 17 are palette indices from 18 on; lower ones go through the palette record's map.
TEST(FreelanceFilter, ThePaletteAndTheColourRule) {
    ByteBuilder palette;
    for (unsigned k = 0; k < 18; ++k) palette.u16le(100 + k);
    palette.fill(289);
    for (unsigned k = 0; k < 256; ++k) palette.u8(k).u8(2).u8(3).u8(0);
    // Pins the layout: 18 map words are 36 bytes, 289 more bring the entries to byte 325, and 256
    // entries of 4 bytes end at 1349. A wrong filler would shift the colours without making the
    // record unreadable.
    ASSERT_EQ(palette.bytes().size(), 1349u);
    palette.fill(2);
    Presentation p;
    p.record(6, palette).record(3, page(-1, "P", 20));
    // Pen 3 is below 18 and goes through the map to 100 + 3 = 103. Brush 25 is above 17 and
    // becomes 25 - 18 = 7 directly; the page's background 20 becomes 2 in the same way. The high
    // byte 0x01 in the expected values marks a palette index.
    p.record(52, shape(2, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}, {.penColour = 3, .brushColour = 25}));
    p.record(52, shape(2, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}, {.brushColour = 25, .pattern = 11}));
    const TempFile stored(p.ended(), "show.prz");
    ChunkerRun run(kModule, stored.path(), kFreelance);
    ASSERT_TRUE(run.readAll());
    EXPECT_EQ(run.section(0).vector.paletteCount, 256);
    VectorHeader h;
    std::memcpy(&h, run.section(0).vector.header, sizeof h);
    EXPECT_EQ(h.background, 0x01000002u);
    const std::vector<ChunkRecord> recs = records(p.ended());
    ASSERT_FALSE(all(recs, SOVA_PEN).empty());
    EXPECT_EQ(dword(*all(recs, SOVA_PEN).front(), 6), 0x01000000u + 103);
    EXPECT_EQ(dword(*all(recs, SOVA_BRUSH).front(), 2), 0x01000000u + 7);
    // A hatch's background takes no palette index: entry 7 goes out as its colour.
    ASSERT_EQ(all(recs, SOVA_BKCOLOR).size(), 1u);
    // Entry 7 was written as the bytes 7, 2, 3, 0. The first lands in bits 16 to 23 and the third
    // in the lowest byte, giving 0x00070203.
    EXPECT_EQ(dword(*all(recs, SOVA_BKCOLOR).front(), 0), 0x00070203u);

    // Without a palette record: the 40 built-in entries.
    Presentation none;
    none.record(3, page(-1, "P"));
    const TempFile plain(none.ended(), "show.prz");
    ChunkerRun other(kModule, plain.path(), kFreelance);
    ASSERT_TRUE(other.readAll());
    EXPECT_EQ(other.section(0).vector.paletteCount, 40);
}

TEST(FreelanceFilter, ShapesPensAndBrushes) {
    Presentation p;
    p.record(3, page(-1, "P"));
    p.record(52, shape(15, {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}}, {.penWidth = 2, .penStyle = 5, .pattern = 11}));
    p.record(65, shape(3, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {.pattern = 15}));
    const std::vector<ChunkRecord> recs = records(p.ended());
    const auto polys = all(recs, SOVO_BEGINPOLY);
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0]->word(0), 4);  // the ellipse: a closed Bézier chain through the edge midpoints
    const auto points = all(recs, SOVO_POINTS);
    ASSERT_EQ(points.size(), 2u);
    // Four Bezier segments share their ends, so they take 1 + 4 * 3 = 13 points of 4 bytes. The
    // chain starts at (50, 0), the middle of the first edge, and its first segment ends at point
    // 3, words 6 and 7, which is (100, 25), the middle of the next edge.
    ASSERT_EQ(points[0]->data.size(), 13u * 4);
    EXPECT_EQ(points[0]->word(0), 50);
    EXPECT_EQ(points[0]->word(1), 0);
    EXPECT_EQ(points[0]->word(2), 75);  // halfway to the corner (100, 0)
    EXPECT_EQ(points[0]->word(6), 100);
    EXPECT_EQ(points[0]->word(7), 25);
    EXPECT_EQ(polys[1]->word(0), 2);
    EXPECT_EQ(points[1]->data.size(), 4u * 4);
    const auto pens = all(recs, SOVA_PEN);
    EXPECT_EQ(pens[0]->word(0), 1);   // style 5 is dashed
    EXPECT_EQ(pens[0]->word(1), 30);  // width 2 is 30 units
    const auto brushes = all(recs, SOVA_BRUSH);
    EXPECT_EQ(brushes[0]->word(0), 2);  // pattern 11: hatched, backward diagonal
    EXPECT_EQ(brushes[0]->word(3), 3);
    EXPECT_EQ(brushes[1]->word(0), 1);  // pattern 15: hollow
    // The background mode goes with the pattern: opaque (2) behind the hatched ellipse,
    // transparent (1) behind the hollow rectangle.
    const auto modes = all(recs, SOVA_BKMODE);
    EXPECT_EQ(modes[0]->word(0), 2);
    EXPECT_EQ(modes[1]->word(0), 1);
}

// An object-colours record after an object sets its colours; with bits 8 to 11 set, through the colour map.
TEST(FreelanceFilter, AnObjectColoursRecordColoursTheObjectBefore) {
    ByteBuilder map;
    map.fill(22);
    for (unsigned k = 0; k < 64; ++k) map.u16le(200 + k);
    ByteBuilder colours;
    // The pen word 0x0105 has a bit set among bits 8 to 11, so its low byte 5 is looked up in the
    // map: 200 + 5 = 205. The brush word 33 has none and is already the palette index; the 18 of
    // the object's own colours is not taken off here.
    colours.u16le(0).u16le(0x0105).u16le(33).u16le(0);
    Presentation p;
    p.record(87, map).record(3, page(-1, "P"));
    p.record(52, shape(2, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}})).record(89, colours);
    p.record(63, curve(false, {{2, false}}, 2));
    ByteBuilder outside;
    // Low bytes 0x40 and 0x50 are 64 and 80, while the map ends at entry 63.
    outside.u16le(0).u16le(0x0140).u16le(0x0150).u16le(0);
    p.record(89, outside);
    const std::vector<ChunkRecord> recs = records(p.ended());
    std::vector<DWORD> pens, brushes;
    std::vector<std::size_t> order;
    for (const ChunkRecord& r : recs) {
        if (r.id == SOVA_PEN) pens.push_back(dword(r, 6));
        if (r.id == SOVA_BRUSH) brushes.push_back(dword(r, 2));
    }
    // Two pens for each object: its own at 0 and 2, and the one from the colours record at 1 and
    // 3.
    ASSERT_EQ(pens.size(), 4u);
    EXPECT_EQ(pens[1], 0x01000000u + 205);
    EXPECT_EQ(brushes[1], 0x01000000u + 33);
    EXPECT_EQ(pens[3], 0x02000000u);  // past the 64 entries: black
    EXPECT_EQ(brushes[3], 0x02000000u);
    // The colours come before the shape they colour.
    const auto firstPoly =
        std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_BEGINPOLY; });
    // Two pens ahead of the first polygon mean that the object was not drawn until the record
    // behind it had been looked at. Drawn at once, it would have only its own pen before it.
    EXPECT_EQ(std::count_if(recs.begin(), firstPoly, [](const ChunkRecord& r) { return r.id == SOVA_PEN; }), 2);
}

TEST(FreelanceFilter, CurvesGoInBatchesOf128AndEachSubpathStartsWhereTheLastEnded) {
    Presentation p;
    p.record(3, page(-1, "P"));
    // The polyline has the object's first point and 300 given ones, 301 in all, sent as 128 + 128
    // + 45. The Bezier sub-path takes the polyline's last point and its own 6, which makes 7 and
    // starts a new batch.
    p.record(63, curve(true, {{300, false}, {2, true}}, 306));
    const std::vector<ChunkRecord> recs = records(p.ended());
    std::vector<std::size_t> batches;
    for (const ChunkRecord* r : all(recs, SOVO_POINTS)) batches.push_back(r->data.size() / 4);
    EXPECT_EQ(batches, (std::vector<std::size_t>{128, 128, 45, 7}));
    const auto polys = all(recs, SOVO_BEGINPOLY);
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0]->word(0), 1);
    EXPECT_EQ(polys[0]->word(1), 301);
    EXPECT_EQ(polys[1]->word(0), 3);
    EXPECT_EQ(polys[1]->word(1), 7);
    const auto points = all(recs, SOVO_POINTS);
    EXPECT_EQ(points[0]->word(0), 1);  // the object's first point
    EXPECT_EQ(points[0]->word(2), 10);
    EXPECT_EQ(points[3]->word(0), 10 + 299);  // the last point of the polyline
    EXPECT_EQ(countOf(recs, SOVO_BEGINPATH), 1u);
    EXPECT_EQ(countOf(recs, SOVO_ENDPATH), 1u);
    ASSERT_EQ(countOf(recs, SOVO_DRAWPATH), 1u);
    EXPECT_EQ(all(recs, SOVO_DRAWPATH)[0]->word(0), 3);
}

// A point count beyond the data draws the points there are.
TEST(FreelanceFilter, ACurveDrawsOnlyThePointsItHolds) {
    Presentation p;
    p.record(3, page(-1, "P"));
    p.record(63, curve(false, {{60000, false}, {60000, true}}, 5));
    const std::vector<ChunkRecord> recs = records(p.ended());
    std::size_t points = 0;
    for (const ChunkRecord* r : all(recs, SOVO_POINTS)) points += r->data.size() / 4;
    // The five points in the record, and a start for each of the two sub-paths: the object's first
    // point, then the polyline's last point again.
    EXPECT_EQ(points, 5u + 2);
}

// Each shape starts at an x of its own, 1 and 3 in the two layouts and 5 on the page, so the list
// of first x values shows both which layout was played and that it came before the page's objects.
// The text block in the first layout must leave no frame behind.
TEST(FreelanceFilter, APagePlaysItsLayoutFirst) {
    const auto file = [](int kind) {
        Presentation p;
        p.record(4, namedLayout("Title")).record(52, shape(2, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}));
        p.record(64, textBlock("not drawn"));
        p.record(4, namedLayout("Basic Layout")).record(52, shape(2, {{{3, 3}, {4, 3}, {4, 4}, {3, 4}}}));
        p.record(3, page(kind, "P")).record(52, shape(2, {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}}));
        return p.ended();
    };
    const auto firstCorners = [](const std::vector<ChunkRecord>& recs) {
        std::vector<int> xs;
        for (const ChunkRecord* r : all(recs, SOVO_POINTS)) xs.push_back(r->word(0));
        return xs;
    };
    EXPECT_EQ(firstCorners(records(file(1))), (std::vector<int>{1, 5}));
    EXPECT_EQ(firstCorners(records(file(2))), (std::vector<int>{3, 5}));
    EXPECT_EQ(firstCorners(records(file(-1))), (std::vector<int>{5}));
    EXPECT_EQ(countOf(records(file(1)), SOVO_BEGINTEXTFRAME), 0u);
}

// The first shape stands before any layout or page and so belongs to neither, and the page asks
// for a layout that was never defined. Only the page's own shape may come out.
TEST(FreelanceFilter, AnUndefinedLayoutDrawsNothing) {
    Presentation p;
    p.record(52, shape(2, {{{7, 7}, {8, 7}, {8, 8}, {7, 8}}}));
    p.record(3, page(1, "P")).record(52, shape(2, {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}}));
    EXPECT_EQ(countOf(records(p.ended()), SOVO_BEGINPOLY), 1u);
}

// Text blocks

TEST(FreelanceFilter, ATextBlockIsAFrameOfRunsAndParagraphs) {
    Presentation p;
    styles(p, {{7, "fs=300,fe=33,qm=2,ip=50,fn=Times New Roman"}});
    // The empty record 80 ahead of the block goes with the border expected below. The bullet test
    // leaves it out and finds only the bullet's own rectangle.
    p.record(3, page(-1, "P")).empty(80);
    // In the map, "nabcd,r 7" ties the first level to style 7. "<=>" parts the paragraphs. Byte
    // 0x82 is an accented e in the PC's character set and must come out as 0xE9. Both corners have
    // y = 200, so the frame has no height of its own and gets 200 + 256 = 456 as its other edge.
    p.record(64, textBlock("<Level1>Caf\x82 one<=>two", "nabcd,r 7", {100, 200}, {900, 200}));
    const std::vector<ChunkRecord> recs = records(p.ended());
    const auto frames = all(recs, SOVO_BEGINTEXTFRAME);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->word(0), 100);
    EXPECT_EQ(frames[0]->word(1), 456);  // one y: 256 high
    EXPECT_EQ(frames[0]->word(3), 200);
    EXPECT_EQ(frames[0]->word(5), 321);
    EXPECT_EQ(countOf(recs, SOVO_RECTANGLE), 1u);  // the border
    std::vector<std::string> runs;
    for (const ChunkRecord* r : all(recs, SOVO_TEXTRUN)) runs.push_back(textOf(*r, 2));
    EXPECT_EQ(runs, (std::vector<std::string>{"Caf\xE9 one", "two"}));
    EXPECT_EQ(countOf(recs, SOVO_ENDPARA), 2u);
    const auto fonts = all(recs, SOVA_FONT);
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts[0]->word(0), -300);
    EXPECT_EQ(fonts[0]->word(4), 700);
    EXPECT_EQ(fonts[0]->data[10], 1);  // italic
    // The face name starts at byte 18, behind the font's fixed fields; the cut to 15 characters
    // drops what follows the name in its field.
    EXPECT_EQ(textOf(*fonts[0], 18).substr(0, 15), std::string("Times New Roman"));
    ASSERT_EQ(countOf(recs, SOVA_FRAMEALIGN), 1u);
    EXPECT_EQ(all(recs, SOVA_FRAMEALIGN)[0]->word(0), 3);
    EXPECT_EQ(all(recs, SOVA_FRAMEINDENTS)[0]->word(1), 50);
    EXPECT_EQ(countOf(recs, SOVO_ENDTEXTFRAME), 1u);
}

TEST(FreelanceFilter, ARotatedBlockStandsInARotationGroup) {
    Presentation p;
    p.record(3, page(-1, "P")).record(64, textBlock("x", "", {0, 0}, {200, 100}, true, 450));
    const std::vector<ChunkRecord> recs = records(p.ended());
    const auto groups = all(recs, SOVO_BEGINGROUP);
    ASSERT_EQ(groups.size(), 1u);
    // The group's head is 12 bytes and its one transform 28, so the transform starts at word 6.
    // Words 7 and 8 hold the centre of the box from (0, 0) to (200, 100), and word 19, the
    // transform's last, holds the angle.
    ASSERT_EQ(groups[0]->data.size(), 12u + 28);
    EXPECT_EQ(groups[0]->word(5), 1);
    EXPECT_EQ(groups[0]->data[12], 2);   // a rotation
    EXPECT_EQ(groups[0]->word(7), 100);  // about the centre
    EXPECT_EQ(groups[0]->word(8), 50);
    EXPECT_EQ(groups[0]->word(19), 450);
    EXPECT_EQ(all(recs, SOVO_BEGINTEXTFRAME)[0]->word(6), 450);
    EXPECT_EQ(countOf(recs, SOVO_ENDGROUP), 1u);
}

// The number of a paragraph in decimal and in full Roman numerals, and letters past Z.
TEST(FreelanceFilter, NumberedParagraphsCountOnPastNineAndNineteen) {
    const auto numbered = [](const std::string& bullet, int paragraphs) {
        Presentation p;
        styles(p, {{1, "bu=" + bullet + ",bz=100"}});
        // Only the first paragraph names its level; the others carry no tag and must still count
        // on in the first level's sequence.
        std::string text = "<Level1>p";
        for (int k = 1; k < paragraphs; ++k) text += "<=>p";
        p.record(3, page(-1, "P")).record(64, textBlock(text, "nabcd,r 1"));
        return labels(records(p.ended()));
    };
    const std::vector<std::string> decimal = numbered("\\217", 12);
    ASSERT_GE(decimal.size(), 12u);
    EXPECT_EQ(decimal[0], "1.");
    EXPECT_EQ(decimal[9], "10.");
    EXPECT_EQ(decimal[10], "11.");
    EXPECT_EQ(decimal[11], "12.");
    const std::vector<std::string> roman = numbered("\\218", 24);
    ASSERT_GE(roman.size(), 24u);
    EXPECT_EQ(roman[3], "IV.");
    EXPECT_EQ(roman[13], "XIV.");
    EXPECT_EQ(roman[19], "XX.");
    EXPECT_EQ(roman[23], "XXIV.");
    const std::vector<std::string> letters = numbered("\\219", 28);
    // The size is asserted before indexing. Past Z the letter is doubled and not carried: the 27th
    // paragraph is AA and the 28th BB, not AB.
    ASSERT_GE(letters.size(), 28u);
    EXPECT_EQ(letters[25], "Z.");
    EXPECT_EQ(letters[26], "AA.");
    EXPECT_EQ(letters[27], "BB.");
    // "N" values: the number after the second N, less 56.
    EXPECT_EQ(numbered("N0N276", 2), (std::vector<std::string>{"a.", "b."}));
}

// Each level counts for itself; a level deeper than the first is set by "Level" n, and levels past 10 are ignored.
TEST(FreelanceFilter, LevelsCountApartAndUnknownLevelsAreIgnored) {
    Presentation p;
    styles(p, {{1, "bu=\\217"}, {5, "bu=\\219"}});
    const std::string text =
        "<Level1>a<=><Level1>b<=><Level5>c<=><Level5>d<=><Level0>e<=><Level1>f<=><Level12>g<=><Level10>h";
    // Level 1 is the map entry without a digit; deeper levels have their number ahead of ",r" and
    // the style id behind it, so level 5 takes style 5 and level 10 style 1.
    p.record(3, page(-1, "P")).record(64, textBlock(text, "nabcd,r 1nabcdefgh5,r 5nabcdefgh10,r 1"));
    // The paragraphs with levels 0 and 12 get "3." and "5.", not a letter, so a paragraph whose
    // level is ignored counts as first level even after level 5. Level 10 shares style 1 with the
    // first level but has its own counter and begins at "1.".
    EXPECT_EQ(labels(records(p.ended())), (std::vector<std::string>{"1.", "2.", "A.", "B.", "3.", "4.", "5.", "1."}));
}

TEST(FreelanceFilter, BulletsAreDrawnInTheirBox) {
    // The kind is the number behind the backslash in "bu". With bz=48 the size S is 96 and the box
    // 96 + 32 = 128 wide; bc=20 is palette index 2.
    const auto bulletOf = [](int kind) {
        Presentation p;
        styles(p, {{1, "bu=\\" + std::to_string(kind) + ",bz=48,bc=20"}});
        p.record(3, page(-1, "P")).record(64, textBlock("<Level1>item", "nabcd,r 1"));
        return records(p.ended());
    };
    const std::vector<ChunkRecord> star = bulletOf(8);
    const auto boxes = all(star, SOVO_FRAMEBOX);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->word(1), 96);   // the size is twice the value
    EXPECT_EQ(boxes[0]->word(2), 128);  // S + S / 3
    const auto polys = all(star, SOVO_BEGINPOLY);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->word(1), 10);
    EXPECT_EQ(countOf(star, SOVO_FRAMENEXTLINE), 1u);
    EXPECT_EQ(dword(*all(star, SOVA_BRUSH).back(), 2), 0x01000002u);
    EXPECT_EQ(countOf(bulletOf(15), SOVO_ELLIPSE), 1u);
    EXPECT_EQ(countOf(bulletOf(9), SOVO_LINE), 2u);
    EXPECT_EQ(countOf(bulletOf(13), SOVO_RECTANGLE), 1u);
}

// A symbol of the library as a bullet: moved to the origin, scaled to the bullet size, and drawn without breaks.
TEST(FreelanceFilter, ASymbolBulletPlaysTheSymbol) {
    const auto withKind = [](int kind) {
        Presentation p;
        p.empty(83);
        // Record 83 opens the library and 84 closes it; 59 and 12 enclose its single symbol. Kind
        // 23 plays that symbol, whose box is 100 wide.
        p.empty(59).record(63, curve(false, {{3, false}}, 3)).empty(12);
        p.empty(84);
        styles(p, {{1, "bu=\\" + std::to_string(kind) + ",bz=50"}});
        p.record(3, page(-1, "P")).record(64, textBlock("<Level1>item", "nabcd,r 1"));
        return records(p.ended());
    };
    const std::vector<ChunkRecord> recs = withKind(23);
    // Two transforms records are expected whether or not the symbol exists. The first holds a
    // count word and two transforms of 28 bytes, so the second transform starts at byte 30, which
    // is word 15, and its scale is in words 20 and 21.
    const auto transforms = all(recs, SOVA_TRANSFORMS);
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0]->word(0), 2);
    EXPECT_EQ(transforms[0]->data[2], 12);
    EXPECT_EQ(transforms[0]->data[2 + 28], 48);
    EXPECT_EQ(transforms[0]->word(1 + 14 + 5), 100);  // divided by the symbol's width
    EXPECT_EQ(transforms[0]->word(1 + 14 + 6), 100);  // times the bullet size
    EXPECT_EQ(transforms[1]->data[2], 1);
    EXPECT_EQ(countOf(recs, SOVO_BEGINPOLY), 1u);
    EXPECT_EQ(all(recs, SOVO_FRAMEBOX)[0]->word(2), 133);
    // A symbol number past the library: transforms and box, no shape.
    const std::vector<ChunkRecord> missing = withKind(30);
    EXPECT_EQ(countOf(missing, SOVA_TRANSFORMS), 2u);
    EXPECT_EQ(countOf(missing, SOVO_FRAMEBOX), 1u);
    EXPECT_EQ(countOf(missing, SOVO_BEGINPOLY), 0u);
}

// A colour a group sets stays when the level's style is applied again.
TEST(FreelanceFilter, AGroupsColourSurvivesTheStyle) {
    Presentation p;
    styles(p, {{1, "fc=30"}});
    p.record(3, page(-1, "P")).record(64, textBlock("<+fc=25>a<=><Level1>b", "nabcd,r 1"));
    std::vector<DWORD> colours;
    const std::vector<ChunkRecord> recs = records(p.ended());
    for (const ChunkRecord* r : all(recs, SOVA_TEXTCOLOR)) colours.push_back(dword(*r, 0));
    // The style's colour 30 is index 12 and the group's 25 is index 7. The group's must come last,
    // after the style has been applied for the second paragraph.
    EXPECT_EQ(colours, (std::vector<DWORD>{0x01000000u + 12, 0x01000000u + 12, 0x01000000u + 7}));
}

// A long numbered list in a long block: chunks are cut inside it, and each chunk made again counts on as it did.
Bytes longList() {
    Presentation p;
    styles(p, {{1, "bu=\\217,bz=40,fs=200"}, {2, "bu=\\218,bz=40,fe=1"}});
    std::string text;
    for (int k = 0; k < 60; ++k) {
        // Every third paragraph is on the second level, so the list has 40 numbers of the first
        // level and 20 of the second.
        text += k % 3 == 2 ? "<Level2>" : "<Level1>";
        text += std::string(180, static_cast<char>('a' + k % 26)) + " \x85t";
        if (k < 59) text += "<=>";
    }
    p.record(3, page(-1, "P")).record(64, textBlock(text, "nabcd,r 1nabcdefgh2,r 2"));
    p.record(63, curve(false, {{400, false}}, 400));
    return p.ended();
}

TEST(FreelanceFilter, ANumberedListAcrossChunksCountsOn) {
    const Bytes file = longList();
    const TempFile stored(file, "show.prz");
    ChunkerRun run(kModule, stored.path(), kFreelance);
    ASSERT_TRUE(run.readAll());
    // More than three chunks are needed, or the list would not be cut often enough for the count
    // to be carried across breaks.
    EXPECT_GT(run.section(0).lastChunk, 2);
    const std::vector<std::string> found = labels(records(file));
    ASSERT_EQ(found.size(), 60u);
    // Paragraphs 0 to 57 are 58, of which 19 (2, 5, up to 56) are on the second level, so
    // paragraph 57 is the 39th of the first.
    EXPECT_EQ(found[57], "39.");
    EXPECT_EQ(found[58], "40.");
    EXPECT_EQ(found[59], "I.");  // a deeper level counts afresh under each paragraph of the first
    // Faults are added as failures without stopping, so one run reports the whole list.
    for (const std::string& fault : checkResume(kModule, stored.path(), 300, kFreelance)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkChunker(kModule, stored.path(), kFreelance)) ADD_FAILURE() << fault;
}

// Pages with layouts, symbols, shapes, curves and text, read straight, stopped at every break and resumed, cut
// and changed; every chunk made again out of order.
TEST(FreelanceFilter, ChunksAreMadeAgainAlike) {
    Presentation p;
    p.record(2, extent(10, 0, 0, 10000, 7500));
    p.empty(83).empty(59).record(63, curve(false, {{3, false}}, 3)).empty(12).empty(84);
    styles(p, {{1, "bu=\\23,bz=40,fc=21"}, {2, "bu=\\217,bz=30,fe=2,qm=3"}});
    p.record(4, namedLayout("Basic Layout")).record(63, curve(false, {{200, false}}, 200));
    for (int page_ = 0; page_ < 3; ++page_) {
        p.record(3, page(2, "Page " + std::to_string(page_), 19));
        for (int k = 0; k < 20; ++k) {
            p.record(52, shape(k % 2 ? 15 : 2, {{{k, 0}, {k + 50, 0}, {k + 50, 40}, {k, 40}}}));
        }
        // The text ends with "<=>", so a paragraph without any text closes the block.
        p.record(64, textBlock("<Level1>first point<=><Level2>second<=><Level2>third<=>", "nabcd,r 1nabcdefgh2,r 2"));
        // 150 Bezier segments take 450 points and the straight part 20, exactly the 470 given.
        // That is well over one batch of 128, so breaks can fall inside the path.
        p.record(63, curve(true, {{150, true}, {20, false}}, 470));
    }
    const TempFile stored(p.ended(), "show.prz");
    FilterCheckLimits limits;
    limits.formatId = kFreelance;
    for (const std::string& fault : checkFilter(kModule, stored.path(), limits)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkChunker(kModule, stored.path(), kFreelance)) ADD_FAILURE() << fault;
}

// Charts: record 501 with the chart type and its rectangle, items of two 502 records each, and 503.
void doubleLe(ByteBuilder& b, double v) {
    // The bit pattern is written with its low double word first: 100.0 is 0x4059000000000000 and
    // goes out as 0, then 0x40590000.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    b.u32le(static_cast<std::uint32_t>(bits)).u32le(static_cast<std::uint32_t>(bits >> 32));
}

// The first record announces the id and count, the second brings the data; the two must stay
// together in this order. The leading bytes 20 and 30 tell them apart, since both have type 502.
void chartItem(Presentation& p, unsigned id, unsigned count, const ByteBuilder& data) {
    ByteBuilder announce;
    announce.u8(20).u16le(id).u16le(0).u16le(count).u16le(0).u16le(0).u8(0);
    ByteBuilder body;
    body.u8(30).raw(data.bytes());
    p.record(502, announce).record(502, body);
}

// The chart's rectangle runs from 1500 up to the given top, so a top of 1500 makes a chart without
// height. A series' count is one more than its categories because its data opens with a slot of 8
// bytes that is not a value.
void barChart(Presentation& p, int top, unsigned series, unsigned categories, unsigned firstColour) {
    ByteBuilder begin;
    begin.u8(0).u8(0).u8(1).u16le(1000).u16le(static_cast<unsigned>(top)).u16le(9000).u16le(1500).u32le(0);
    p.record(501, begin);
    for (unsigned k = 0; k < series; ++k) {
        ByteBuilder values;
        values.fill(8);
        // The remainder keeps values between 10 and 99, within the axis from 0 to 100: series 2,
        // category 8 gives 14 + 104 = 118, less 90 is 28, and so 38.
        for (unsigned c = 0; c < categories; ++c) doubleLe(values, 10.0 + (k * 7 + c * 13) % 90);
        chartItem(p, k + 1, categories + 1, values);
    }
    ByteBuilder axis;
    for (const double v : {0.0, 100.0, 20.0, 20.0}) doubleLe(axis, v);
    chartItem(p, 258, 5, axis);
    ByteBuilder colours;
    colours.u16le(0);
    for (unsigned k = 0; k < series; ++k) colours.u16le(firstColour + k);
    chartItem(p, 80, series + 1, colours);
    p.empty(503);
}

// Charts between other objects on two pages, each spread over chunks and with colours of its own: every chunk
// of page 1, made again after page 2 was read, is what it was.
TEST(FreelanceFilter, ChartsDrawOnTheirPagesAndAreMadeAgainAlike) {
    Presentation p;
    for (unsigned page_ = 0; page_ < 2; ++page_) {
        p.record(3, page(-1, "Chart " + std::to_string(page_)));
        p.record(52, shape(2, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}));
        p.record(64, textBlock("<Level1>Results"));
        // Colours start at 18 on the first page and 28 on the second. If the second chart's
        // colours leaked into a first-page chunk made again later, that chunk would differ.
        barChart(p, 6500, 20, 40, 18 + 10 * page_);
        p.record(52, shape(2, {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}}));
    }
    const Bytes file = p.ended();
    const TempFile stored(file, "show.prz");
    ChunkerRun run(kModule, stored.path(), kFreelance);
    ASSERT_TRUE(run.readAll());
    ASSERT_EQ(run.sections(), 2);
    EXPECT_GT(run.section(0).lastChunk, 1);
    // 20 series of 40 categories make at least 800 bars. On the second page the two polygons are
    // the shapes before and after the chart, so the chart has to be drawn without polygons.
    EXPECT_GE(countOf(records(file, 0), SOVO_RECTANGLE), 20u * 40);
    EXPECT_EQ(countOf(records(file, 1), SOVO_BEGINPOLY), 2u);
    FilterCheckLimits limits;
    limits.formatId = kFreelance;
    for (const std::string& fault : checkFilter(kModule, stored.path(), limits)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkChunker(kModule, stored.path(), kFreelance)) ADD_FAILURE() << fault;
}

TEST(FreelanceFilter, AChartWithoutHeightEnds) {
    Presentation p;
    p.record(3, page(-1, "P"));
    // Top and bottom are both 1500. The shape behind the chart must still be drawn, which shows
    // that reading goes on past a chart with nothing to draw.
    barChart(p, 1500, 3, 4, 20);
    p.record(52, shape(2, {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}}));
    EXPECT_EQ(countOf(records(p.ended()), SOVO_BEGINPOLY), 1u);
}

TEST(FreelanceFilter, APresentationCutShortEnds) {
    Presentation p;
    p.record(3, page(-1, "P")).record(52, shape(2, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}));
    // bytes() leaves out the end record, so the cut falls in the shape, whose length then promises
    // 31 bytes where 28 remain. The page was already complete and must still be a section.
    Bytes file = p.bytes();
    file.resize(file.size() - 3);
    const TempFile stored(file, "show.prz");
    ChunkerRun run(kModule, stored.path(), kFreelance);
    ASSERT_TRUE(run.opened());
    EXPECT_TRUE(run.readAll());
    EXPECT_EQ(run.sections(), 1);
}

// A chart's cell: a record of its id and count, then a record of its data.
void chartCell(Presentation& p, unsigned id, unsigned count, const ByteBuilder& data) {
    // Makes the same 12-byte announcement as chartItem() but writes the count as a single byte, so
    // it has to stay below 256.
    p.record(502, ByteBuilder().u8(0x14).u16le(id).u16le(0).u8(count).fill(6));
    ByteBuilder cell;
    cell.u8(0x1E).raw(data.bytes());
    p.record(502, cell);
}

ByteBuilder doubles(const std::vector<double>& values) {
    ByteBuilder b;
    // The first 8 bytes are the slot ahead of the values, so six values fill seven slots, which is
    // the count the series cells are given.
    b.fill(8);
    for (const double v : values) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        b.u32le(static_cast<std::uint32_t>(bits)).u32le(static_cast<std::uint32_t>(bits >> 32));
    }
    return b;
}

// The presentation the filter check reads: three pages, each a title, a chart of three or four series of six
// values in its own chart type with the series' colours and labels, and a rectangle.
TEST(FreelanceFilter, ChartsFixtureIsItsRecipe) {
    constexpr BYTE kChartTypes[] = {1, 9, 6};
    const Look look{1, 0, 0x21, 0x28};
    Presentation p;
    p.record(2, extent(10, 0, 0, 10000, 7500));
    for (unsigned k = 0; k < 3; ++k) {
        // The first chart has a fourth series, so the colour and label cells, each counted as
        // series + 1, have to be sized per page.
        const unsigned series = k == 0 ? 4 : 3;
        p.record(3, page(-1, "Chart " + std::to_string(k), 0x30));
        p.record(64, textBlock("<Level1>Results " + std::to_string(k), "", {1000, 6800}, {9000, 7300}, false, 0, look));
        p.record(501,
                 ByteBuilder().u16le(0).u8(kChartTypes[k]).u16le(1000).u16le(6500).u16le(9000).u16le(1500).u32le(0));
        for (unsigned j = 0; j < series; ++j) {
            std::vector<double> values;
            for (unsigned v = 0; v < 6; ++v) values.push_back(10 + (5 * k + 17 * j + 23 * v) % 90);
            chartCell(p, j + 1, 7, doubles(values));
        }
        chartCell(p, 0x0102, 5, doubles({100, 20, 20}));
        ByteBuilder colours;
        colours.u8(0);
        // Each pair is a zero and a colour, and a zero stands before and after the whole, so read
        // as words the data is 0 and then one colour per series, as barChart() writes it. Colours
        // step by two: page 1, series 2 has 0x12 + 1 + 4 = 0x17.
        for (unsigned j = 0; j < series; ++j) colours.u8(0).u8(0x12 + k + 2 * j);
        chartCell(p, 0x0050, series + 1, colours.u8(0));
        chartCell(p, 0x0458, 2, ByteBuilder().u8(1).u8(0));
        ByteBuilder labels;
        // The zero ahead of each label ends the one before it, and the zero added when the cell is
        // written ends the last. The list therefore opens with an empty label, which makes up the
        // count of series + 1.
        for (unsigned j = 0; j < series; ++j) labels.u8(0).text("S" + std::to_string(j));
        chartCell(p, 0x0401, series + 1, labels.u8(0));
        chartCell(p, 0x0200, 2, ByteBuilder().cstr("Quarter " + std::to_string(k)));
        p.empty(503);
        p.record(52, shape(2, {{{100, 100}, {400, 100}, {400, 300}, {100, 300}}}, look));
    }
    // The recipe uses no random or time-dependent value, so its bytes are the same on every run.
    // The helpers it shares with the other tests are part of it: a change in what page() or
    // textBlock() writes changes this presentation too.
    holdFixtureRecipe(kModule, "charts.prz", p.ended());
}

// A curve whose points step right by 7 and up by 13, wrapping below 400.
ByteBuilder steppedCurve(bool path, const std::vector<Subpath>& subpaths, unsigned points) {
    // Asks curve() for no points of its own, so that the stepped ones follow the table directly. y
    // is 20 plus the remainder and lies between 20 and 419: point 31 has 403 % 400 = 3 and so y =
    // 23.
    ByteBuilder b = curve(path, subpaths, 0);
    for (unsigned k = 0; k < points; ++k) b.u16le(10 + 7 * k).u16le(20 + 13 * k % 400);
    return b;
}

// The presentation the filter check reads: a palette, two styles, a named layout and two curves ahead of three
// pages, each of twelve ellipses and rectangles in pens, styles and patterns that change, a text colour every
// fourth, a text of levels with characters of the PC's set, and a path of a Bezier and a straight sub-path.
TEST(FreelanceFilter, PagesFixtureIsItsRecipe) {
    Presentation p;
    p.record(2, extent(10, 0, 0, 10000, 7500)).empty(83).empty(59);
    p.record(63, steppedCurve(false, {{3, false}}, 3)).empty(12).empty(84);
    ByteBuilder palette;
    for (unsigned k = 0; k < 18; ++k) palette.u16le(20 + k);
    palette.padTo(328);
    // The zero ahead of each triple is the fourth byte of the entry before it. Entry k therefore
    // starts at 325 + 4 * k, as in the palette test, and the three bytes added at the end bring
    // the record to the same 1351 bytes.
    for (unsigned k = 1; k < 256; ++k) palette.u8(0).u8(k).u8(3 * k % 256).u8(7 * k % 256);
    p.record(6, palette.fill(3));
    styles(p, {{1, "bu=\\23,bz=40,fc=21,fs=300"}, {2, "bu=\\217,bz=30,fe=2,qm=3,ip=200"}});
    p.record(4, namedLayout("Basic Layout")).record(63, steppedCurve(false, {{60, false}}, 60));
    for (unsigned k = 0; k < 3; ++k) {
        p.record(3, page(2, "Page " + std::to_string(k), 0x13 + k));
        for (unsigned j = 0; j < 12; ++j) {
            // Widths cycle through 0 to 3, styles through 0 to 10 and patterns through 8 to 15, so
            // twelve objects meet each of these values at least once.
            const Look look{j % 4, j % 11, 30, 40, 8 + j % 8};
            const int x = static_cast<int>(300 * j);
            // Record types 65 and 52 alternate, while every third object is an ellipse, which
            // gives both shapes under both types.
            p.record(j % 2 ? 52 : 65,
                     shape(j % 3 == 0 ? 0x0F : 0x02, {{{x, 0}, {x + 250, 0}, {x + 250, 200}, {x, 200}}}, look));
            // This is an object-colours record, so it must stand directly behind its shape. For j
            // = 4 its words are 0, 0x0109, 0x002C and 0: the pen asks for the colour map, the
            // brush gives its index outright.
            if (j % 4 == 0) p.record(89, ByteBuilder().u16le(0).u8(5 + j).u8(1).u32le(0x28 + j));
        }
        p.record(64, textBlock("<Level1>Sales<=><Level2>North \x82t\xe9<=><Level2>South<=><Level1>Costs",
                               "nabcd,r 1nabcdefgh2,r 2"));
        // 50 Bezier segments and 30 straight points need 150 + 30 = 180 points.
        p.record(63, steppedCurve(true, {{50, true}, {30, false}}, 180));
    }
    holdFixtureRecipe(kModule, "pages.prz", p.ended());
}

}  // namespace
}  // namespace vistrel::test
