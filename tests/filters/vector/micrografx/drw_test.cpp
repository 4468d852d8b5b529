// The Micrografx filter on drawings made from recipes: run-length data, objects and their brackets, points in
// batches, and chunks made again alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/filters/vector/chunk_records.h"
#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"
#include "tests/support/vector_image.h"

namespace vistrel::test {
namespace {

constexpr WORD kDrw = 1517;
constexpr const char* kModule = "RF67DRW";

struct Record {
    BYTE type;
    Bytes data;
};

// A drawing: 01 FF, the version, 04 03 and four bytes we do not read, the records and the end record. From version 2
// on, the data of a record is run-length coded as the programs code it: a run of three or more like bytes, and any
// 0xFF, is stored as FF, the count and the byte; other bytes as they are. Runs do not cross records.
Bytes drawing(int version, const std::vector<Record>& records) {
    ByteBuilder b;
    b.u8(1).u8(255).u8(static_cast<unsigned>(version)).u8(4).u8(3).fill(4);
    for (const Record& r : records) {
        if (r.data.size() < 255) {
            b.u8(static_cast<unsigned>(r.data.size()));
        } else {
            b.u8(255).u16le(static_cast<unsigned>(r.data.size()));
        }
        b.u8(r.type);
        for (std::size_t i = 0; i < r.data.size();) {
            const BYTE v = r.data[i];
            std::size_t run = 1;
            while (version > 1 && run < 255 && i + run < r.data.size() && r.data[i + run] == v) ++run;
            if (version > 1 && (run >= 3 || v == 0xFF)) {
                b.u8(0xFF).u8(static_cast<unsigned>(run)).u8(v);
            } else {
                run = 1;
                b.u8(v);
            }
            i += run;
        }
    }
    return b.u8(0).u8(254).bytes();
}

struct Header {
    BYTE type = 0;
    BYTE style = 0;
    SHORT dx = 0, dy = 0;
    SHORT x1 = 0, y1 = 0, x2 = 100, y2 = 100;
    SHORT angle = 0, sx = 0, sy = 0;
    DWORD penColour = 0x000000;
};

// A record 7: the 34-byte header, then the type's own data padded to 21 bytes.
Record object(const Header& h, const ByteBuilder& own = {}) {
    ByteBuilder b;
    b.u8(h.type).u8(h.style).u16le(static_cast<WORD>(h.dx)).u16le(static_cast<WORD>(h.dy));
    for (const SHORT v : {h.x1, h.y1, h.x2, h.y2, h.angle, h.sx, h.sy}) b.u16le(static_cast<WORD>(v));
    b.u8(h.penColour & 0xFF).u8((h.penColour >> 8) & 0xFF).u8((h.penColour >> 16) & 0xFF).u8(0);
    b.u16le(0).u32le(0).u32le(0);
    b.raw(own.bytes());
    b.padTo(34 + 21);
    return {7, b.bytes()};
}

// A record 7 as the programs write it from header version 2 on, the header and type data followed by the extension:
// a byte, a DWORD, the pen width, two bytes, where the object's origin lies from the top left of its box, the pen
// width again, three bytes, the pen's reach beyond the points on each side, and a WORD.
Record extended(Record r, WORD penWidth = 0, SHORT cx = 0, SHORT cy = 0) {
    ByteBuilder b;
    b.raw(r.data).u8(0).u32le(0xFFFFFF).u16le(penWidth).u8(0).u8(0x1E);
    b.u16le(static_cast<WORD>(cx)).u16le(static_cast<WORD>(cy)).u16le(penWidth).fill(3);
    for (int side = 0; side < 4; ++side) b.u16le((penWidth + 1u) / 2);
    r.data = b.u16le(0).bytes();
    return r;
}

// The fill byte and brush colour of a filled object.
ByteBuilder filled(BYTE fill = 0x20, DWORD colour = 0x00C000) {
    ByteBuilder b;
    b.u8(fill).u8(colour & 0xFF).u8((colour >> 8) & 0xFF).u8((colour >> 16) & 0xFF).u8(0);
    return b;
}

Record rectangle(SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
    ByteBuilder own = filled();
    own.u16le(static_cast<WORD>(x1))
        .u16le(static_cast<WORD>(y1))
        .u16le(static_cast<WORD>(x2))
        .u16le(static_cast<WORD>(y2));
    return object({.type = 10, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2}, own);
}

Record group(WORD members) {
    ByteBuilder own;
    own.u32le(0).u16le(members);
    return object({.type = 2}, own);
}

Record path(BYTE type, WORD members) {
    ByteBuilder own = filled();
    own.u32le(0).u16le(members);
    return object({.type = type}, own);
}

// A point object (a polygon, type 1) and the record 6 of its points.
std::vector<Record> polygon(unsigned points) {
    ByteBuilder own = filled();
    own.u16le(0).u16le(0);
    ByteBuilder list;
    for (unsigned k = 0; k < points; ++k) list.u16le(k).u16le(2 * k);
    return {object({.type = 1}, own), {6, list.bytes()}};
}

std::vector<ChunkRecord> records(const Bytes& file) {
    const TempFile stored(file, "drawing.drw");
    return sectionRecords(kModule, stored.path(), kDrw);
}

std::vector<WORD> idsOf(const std::vector<ChunkRecord>& recs, std::initializer_list<WORD> wanted) {
    std::vector<WORD> ids;
    for (const ChunkRecord& r : recs) {
        if (std::find(wanted.begin(), wanted.end(), r.id) != wanted.end()) ids.push_back(r.id);
    }
    return ids;
}

TEST(DrwFilter, RunLengthDataStandsForItsRuns) {
    // FF 05 00: five zero bytes, here five of the ten unused header bytes behind the pen colour.
    const Record r = rectangle(10, 20, 30, 40);
    const Bytes plain = drawing(1, {r});
    ASSERT_TRUE(std::all_of(r.data.begin() + 24, r.data.begin() + 29, [](BYTE v) { return v == 0; }));
    ByteBuilder coded;
    coded.u8(1).u8(255).u8(2).u8(4).u8(3).fill(4).u8(static_cast<unsigned>(r.data.size())).u8(7);
    coded.raw(Bytes(r.data.begin(), r.data.begin() + 24))
        .u8(0xFF)
        .u8(5)
        .u8(0)
        .raw(Bytes(r.data.begin() + 29, r.data.end()));
    coded.u8(0).u8(254);
    const std::vector<ChunkRecord> a = records(plain), b = records(coded.bytes());
    ASSERT_EQ(countOf(a, SOVO_RECTANGLE), 1u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].data, b[i].data) << "record " << i;
}

TEST(DrwFilter, AGroupClosesAfterItsLastMember) {
    const std::vector<ChunkRecord> recs = records(drawing(
        2, {group(3), rectangle(0, 0, 5, 5), rectangle(1, 1, 6, 6), rectangle(2, 2, 7, 7), rectangle(3, 3, 8, 8)}));
    EXPECT_EQ(idsOf(recs, {SOVO_BEGINGROUP, SOVO_RECTANGLE, SOVO_ENDGROUP}),
              (std::vector<WORD>{SOVO_BEGINGROUP, SOVO_RECTANGLE, SOVO_RECTANGLE, SOVO_RECTANGLE, SOVO_ENDGROUP,
                                 SOVO_RECTANGLE}));
}

TEST(DrwFilter, AClipGroupClipsToItsPathAndThenHoldsItsMembers) {
    std::vector<Record> list = {path(27, 1), rectangle(0, 0, 50, 50), rectangle(5, 5, 10, 10)};
    const std::vector<ChunkRecord> recs = records(drawing(2, list));
    const std::vector<WORD> ids = idsOf(recs, {SOVO_BEGINPATH, SOVO_RECTANGLE, SOVO_ENDPATH, SOVO_DRAWPATH,
                                               SOVA_CLIPMODE, SOVO_BEGINGROUP, SOVO_ENDGROUP});
    EXPECT_EQ(ids, (std::vector<WORD>{SOVO_BEGINPATH, SOVO_RECTANGLE, SOVO_ENDPATH, SOVO_DRAWPATH, SOVA_CLIPMODE,
                                      SOVO_BEGINGROUP, SOVO_RECTANGLE, SOVO_ENDGROUP, SOVA_CLIPMODE}));
    const auto draw =
        std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_DRAWPATH; });
    EXPECT_EQ(draw->word(0), 1);  // the clip path is stroked
}

TEST(DrwFilter, PointsGoInBatchesOf128) {
    const std::vector<ChunkRecord> recs = records(drawing(2, polygon(300)));
    std::vector<std::size_t> batches;
    for (const ChunkRecord& r : recs) {
        if (r.id == SOVO_POINTS) batches.push_back(r.data.size() / 4);
    }
    EXPECT_EQ(batches, (std::vector<std::size_t>{128, 128, 44}));
    EXPECT_EQ(countOf(recs, SOVO_BEGINPOLY), 1u);
    EXPECT_EQ(countOf(recs, SOVO_ENDPOLY), 1u);
}

TEST(DrwFilter, ARoundedRectanglesCornerIsAThirdOfItsShorterSide) {
    ByteBuilder own = filled();
    own.u16le(0).u16le(0).u16le(300).u16le(90).u16le(1000);
    ByteBuilder version;
    version.u16le(2);
    const std::vector<ChunkRecord> recs = records(drawing(2, {{33, version.bytes()}, object({.type = 11}, own)}));
    const auto round =
        std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVO_ROUNDRECT; });
    ASSERT_NE(round, recs.end());
    EXPECT_EQ(round->word(4), 30);
    EXPECT_EQ(round->word(5), 30);
}

// From header version 2 on, a long object record ends in an extension: a byte, a DWORD, the pen width, two bytes,
// and where the object's origin lies in its box. The object turns about that origin, which goes to the box's
// corner (dx, dy) plus (cx, cy); the header's scaling applies first.
TEST(DrwFilter, AnExtendedObjectTurnsAboutItsOriginAndMovesItToItsBox) {
    ByteBuilder own = filled();
    own.u16le(0).u16le(0).u16le(201).u16le(92);
    const Record turned = extended(
        object({.type = 10, .dx = 40, .dy = 982, .x2 = 92, .y2 = 201, .angle = 900, .sy = -101}, own), 5, 0, 201);
    ByteBuilder version;
    version.u16le(2);
    const std::vector<ChunkRecord> recs = records(drawing(2, {{33, version.bytes()}, turned}));
    const auto placed =
        std::find_if(recs.begin(), recs.end(), [](const ChunkRecord& r) { return r.id == SOVA_TRANSFORMS; });
    ASSERT_NE(placed, recs.end());
    ASSERT_EQ(placed->word(0), 2);  // the scaling, then the turn and the move
    const auto entry = [&](int k, int field) { return placed->word(1 + 14 * k + field); };
    EXPECT_EQ(entry(0, 0) & 0xFF, kTransformYY);
    EXPECT_EQ(entry(0, 7), 100);  // yy: the box's height over the height of the points, 201 - 101
    EXPECT_EQ(entry(0, 8), 201);
    EXPECT_EQ(entry(1, 0) & 0xFF, kTransformRotation | kTransformOffsetX | kTransformOffsetY);
    EXPECT_EQ(entry(1, 3), 40);
    EXPECT_EQ(entry(1, 4), 982 + 201);
    EXPECT_EQ(entry(1, 13), 900);
}

// Groups nest 16 deep and paths 24: a deeper bracket is not written, and every bracket written is closed.
TEST(DrwFilter, NestingBeyondTheStacksWritesNoBracket) {
    std::vector<Record> list;
    for (int k = 0; k < 20; ++k) list.push_back(group(1));
    list.push_back(rectangle(0, 0, 9, 9));
    const std::vector<ChunkRecord> recs = records(drawing(2, list));
    EXPECT_EQ(countOf(recs, SOVO_BEGINGROUP), 16u);
    EXPECT_EQ(countOf(recs, SOVO_ENDGROUP), 16u);
}

// Groups, paths, texts and long point lists, read straight, stopped at every break and resumed, cut and
// changed; every chunk made again out of order.
TEST(DrwFilter, ChunksAreMadeAgainAlike) {
    std::vector<Record> list = {group(4), path(17, 2), rectangle(0, 0, 40, 40), rectangle(10, 10, 20, 20)};
    for (const Record& r : polygon(300)) list.push_back(r);
    ByteBuilder text;
    text.u16le(0).u8(0).u16le(3).u16le(120).u16le(0).u16le(0).u16le(100).u16le(200).u16le(0).u8(1);
    list.push_back(object({.type = 5, .style = 1}, text));
    list.push_back({8, Bytes{'A', 'b', 'c'}});
    list.push_back(rectangle(50, 50, 90, 90));
    for (int k = 0; k < 60; ++k) list.push_back(rectangle(static_cast<SHORT>(k), 0, static_cast<SHORT>(k + 9), 9));
    const TempFile stored(drawing(2, list), "drawing.drw");
    FilterCheckLimits limits;
    limits.formatId = kDrw;
    for (const std::string& fault : checkFilter(kModule, stored.path(), limits)) ADD_FAILURE() << fault;
    for (const std::string& fault : checkChunker(kModule, stored.path(), kDrw)) ADD_FAILURE() << fault;
}

TEST(DrwFilter, ADrawingCutShortEnds) {
    Bytes file = drawing(2, {group(2), rectangle(0, 0, 5, 5)});
    file.resize(file.size() - 2);  // no end record
    const std::vector<ChunkRecord> recs = records(file);
    EXPECT_EQ(countOf(recs, SOVO_RECTANGLE), 1u);
}

// An object as the programs place it: its box from (x, y) w by h, its origin at the box's top left, and its points
// about that origin.
Header placed(BYTE type, SHORT x, SHORT y, SHORT w, SHORT h, DWORD penColour = 0) {
    return {.type = type,
            .dx = x,
            .dy = y,
            .x1 = x,
            .y1 = y,
            .x2 = static_cast<SHORT>(x + w),
            .y2 = static_cast<SHORT>(y + h),
            .penColour = penColour};
}

ByteBuilder& point(ByteBuilder& b, SHORT x, SHORT y) {
    return b.u16le(static_cast<WORD>(x)).u16le(static_cast<WORD>(y));
}

// A rectangle, or a rounded one with its corner, filled with `colour`, its top left at (x, y).
Record placedBox(SHORT x, SHORT y, SHORT w, SHORT h, BYTE fill, DWORD colour, std::optional<WORD> corner = {}) {
    ByteBuilder own = filled(fill, colour);
    point(point(own, 0, 0), w, h);
    if (corner) own.u16le(*corner);
    return extended(object(placed(corner ? 11 : 10, x, y, w, h), own));
}

// A group, path or clip group of `members` over the box from (x, y), w by h.
Record bracket(BYTE type, WORD members, SHORT x, SHORT y, SHORT w, SHORT h) {
    ByteBuilder own = type == 2 ? ByteBuilder() : filled(0x40, 0x00C000);
    own.u32le(0).u16le(members);
    return extended(object(placed(type, x, y, w, h), own));
}

// The drawing the filter check reads, laid out as the programs write it: header version 2, a font table, the
// drawing's box of words and its size, every object at the top left of its box with its points about it. An outer
// group of the whole drawing holds a path of a green square with a hatched one inside, waves of 300 points in red
// over yellow, a grey rounded rectangle, "Micrografx" in bold italic centred under them and a dashed green line
// across; a row of 40 squares in reds follows, and a clip group that clips a green square to its outline.
TEST(DrwFilter, ShapesFixtureIsItsRecipe) {
    constexpr BYTE kSolid = 0x40;
    constexpr BYTE kFontId = 2;
    std::vector<Record> list;
    list.push_back({33, ByteBuilder().u16le(2).bytes()});
    list.push_back({1, ByteBuilder().u8(255).u8(255).u8(255).u8(0).bytes()});
    ByteBuilder font;
    font.u8(kFontId).u16le(20).u16le(11).u16le(0).u16le(0).u16le(400).fill(7).u8(0x22).text("Swiss").padTo(51);
    list.push_back({21, font.bytes()});
    list.push_back({14, ByteBuilder().u16le(0).u16le(0).u16le(2000).u16le(1500).bytes()});
    list.push_back({27, ByteBuilder().u16le(2000).u16le(1500).fill(8).bytes()});

    list.push_back(bracket(2, 5, 0, 0, 2000, 1500));
    list.push_back(bracket(17, 2, 0, 0, 400, 400));
    list.push_back(placedBox(0, 0, 400, 400, kSolid, 0x00C000));
    list.push_back(placedBox(100, 100, 100, 100, 0xC3, 0xFF0000));

    constexpr unsigned kWavePoints = 300;
    ByteBuilder wave;
    SHORT waveHeight = 0;
    for (unsigned k = 0; k < kWavePoints; ++k) {
        const auto y = static_cast<SHORT>(k * k % 700);
        waveHeight = std::max(waveHeight, y);
        point(wave, static_cast<SHORT>(5 * k), y);
    }
    ByteBuilder polygonOwn = filled(kSolid, 0x00FFFF);
    polygonOwn.u16le(0).u16le(kWavePoints);
    list.push_back(
        extended(object(placed(1, 0, 0, static_cast<SHORT>(5 * (kWavePoints - 1)), waveHeight, 0x0000FF), polygonOwn)));
    list.push_back({6, wave.bytes()});

    list.push_back(placedBox(500, 500, 300, 90, kSolid, 0x808080, 1000));

    // Centred at (900, 1200) in a box of the word's width, top aligned; a text object carries no extension.
    Header text = placed(5, 630, 1200, 540, 120);
    text.style = 3;  // bold, italic
    ByteBuilder textOwn;
    textOwn.u16le(0).u8(kFontId).u16le(10).u16le(120).u16le(0).u16le(0);
    point(textOwn, 270, 0).u16le(0).u8(1);
    list.push_back(object(text, textOwn));
    list.push_back({8, ByteBuilder().text("Micrografx").bytes()});

    Header line = placed(6, 10, 10, 1890, 1390, 0x00AA00);
    line.style = 1;  // dashed
    ByteBuilder lineOwn;
    point(point(lineOwn, 0, 0), 1890, 1390).fill(3);
    list.push_back(extended(object(line, lineOwn)));

    for (unsigned k = 0; k < 40; ++k)
        list.push_back(placedBox(static_cast<SHORT>(50 * k), 1000, 40, 40, kSolid, 40 * k % 256));

    list.push_back(bracket(27, 1, 0, 0, 1000, 1000));
    list.push_back(placedBox(0, 0, 1000, 1000, kSolid, 0x00C000));
    list.push_back(placedBox(10, 10, 980, 980, kSolid, 0x00C000));

    holdFixtureRecipe(kModule, "shapes.drw", drawing(2, list));

    // The text object finds its font by its byte id and stands where it was put, at its height.
    const std::string traced = traceFile(kModule, fixturePath(kModule, "shapes.drw"), {}, kDrw);
    EXPECT_NE(traced.find("<vector 0,0,2000,1500 @480x480"), std::string::npos) << traced;
    EXPECT_NE(traced.find("<font Swiss h=120 w=0 esc=0/0 weight=700 i=1 u=0"), std::string::npos) << traced;
    EXPECT_NE(traced.find("<textout 270,0 6 \"Micrografx\">"), std::string::npos) << traced;
}

// Where a picture's ink lies, in parts of its width and height; empty when it has none.
struct InkBox {
    double left = 1, top = 1, right = 0, bottom = 0;
    bool empty() const { return right <= left; }
};

InkBox inkBox(const RgbImage& image) {
    InkBox box;
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            const BYTE* p = &image.rgb[(y * image.width + x) * 3];
            if (std::min({p[0], p[1], p[2]}) >= 160) continue;
            box.left = std::min(box.left, double(x) / double(image.width));
            box.right = std::max(box.right, double(x + 1) / double(image.width));
            box.top = std::min(box.top, double(y) / double(image.height));
            box.bottom = std::max(box.bottom, double(y + 1) / double(image.height));
        }
    }
    return box;
}

// Drawings the programs wrote, on a page of 7 by 10 inches at 480 units to the inch: the box the ink lies in,
// in parts of the page. Objects placed by their offsets, turned about their own origins and scaled by their
// groups land where the programs put them; read wrongly they run off the page or pile up in a corner.
TEST(DrwFilter, DrawingsOfTheProgramsLieWhereTheyWerePut) {
    VISTREL_REQUIRE_SAMPLES();
    struct Case {
        const char* file;
        InkBox ink;
    };
    const Case cases[] = {
        {"pronomrw19-ARROW01D.DRW", {0.119, 0.048, 0.911, 0.952}},  // three columns of arrows down the page
        {"pronomrw19-ASIA_D.DRW", {0.033, 0.135, 0.985, 0.806}},    // the map whole
        {"pronomrw19-DRAW1-1.DRW", {0.205, 0.075, 0.813, 0.929}},   // a poster, its title and dolphin inside
    };
    constexpr int kWidth = 336;
    constexpr double kNear = 0.02;
    for (const Case& c : cases) {
        const std::string path = samplesDirectory() + "/vector/micrografx/" + c.file;
        const std::optional<RgbImage> image = drawVectorFile(kModule, path, kDrw, kWidth);
        ASSERT_TRUE(image) << c.file;
        EXPECT_EQ(image->height, 480u) << c.file;
        const InkBox ink = inkBox(*image);
        EXPECT_NEAR(ink.left, c.ink.left, kNear) << c.file;
        EXPECT_NEAR(ink.top, c.ink.top, kNear) << c.file;
        EXPECT_NEAR(ink.right, c.ink.right, kNear) << c.file;
        EXPECT_NEAR(ink.bottom, c.ink.bottom, kNear) << c.file;
    }
}

// A paragraph text of the later programs: "Testing" in a font 120 units (a quarter inch) to the em, upright and
// left-top at its object's place.
TEST(DrwFilter, ParagraphTextOfTheProgramsIsUprightAtItsSize) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string path = samplesDirectory() + "/vector/micrografx/pronomrw19-SAMP3.DRW";
    const std::string text = traceFile(kModule, path, {}, kDrw);
    EXPECT_NE(text.find("<vector 0,0,3360,4800 @480x480"), std::string::npos) << text;
    EXPECT_NE(text.find("<font Swiss h=-120 w=0 esc=0/0 weight=400 i=0 u=0"), std::string::npos) << text;
    EXPECT_NE(text.find("<textout 840,1080 0 \"Testing\">"), std::string::npos) << text;
    constexpr int kWidth = 1680;  // two units to the pixel
    const std::optional<RgbImage> image = drawVectorFile(kModule, path, kDrw, kWidth);
    ASSERT_TRUE(image);
    const InkBox ink = inkBox(*image);
    const double left = ink.left * 3360, top = ink.top * 4800, right = ink.right * 3360, bottom = ink.bottom * 4800;
    EXPECT_NEAR(left, 840, 12);
    EXPECT_GT(top, 1080);
    EXPECT_NEAR(bottom - top, 0.93 * 120, 12);  // from the T's top to the g's tail
    EXPECT_GT(right - left, 3 * (bottom - top)) << "the word is not across the page";
}

}  // namespace
}  // namespace vistrel::test
