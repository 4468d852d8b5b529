// The Micrografx filter on drawings made from recipes: run-length data, objects and their brackets, points in
// batches, and chunks made again alike.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/filters/vector/chunk_records.h"
#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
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
// on, the data of a record is run-length coded: a 0xFF byte is stored as a run of one, other bytes as they are.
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
        for (const BYTE v : r.data) {
            if (version > 1 && v == 0xFF) {
                b.u8(0xFF).u8(1).u8(0xFF);
            } else {
                b.u8(v);
            }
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
    Record turned = object({.type = 10, .dx = 40, .dy = 982, .x2 = 92, .y2 = 201, .angle = 900, .sy = -101}, own);
    ByteBuilder extension;
    extension.u8(0).u32le(0xFFFFFF).u16le(5).u8(0).u8(0x1E).u16le(0).u16le(201).u16le(5).fill(13);
    turned.data.insert(turned.data.end(), extension.bytes().begin(), extension.bytes().end());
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
