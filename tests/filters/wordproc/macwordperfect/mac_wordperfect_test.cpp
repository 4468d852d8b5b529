// The Mac WordPerfect 2 and 3 filter, through its module: text and codes, attributes and sizes, tables,
// graphics boxes, damage and resuming.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/mac/fixture.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"
#include "vistrel/formats.h"

namespace vistrel::test {
namespace {

// A document: the 16-byte prefix, perhaps a resource fork image, then the document area.
class MwpFile {
public:
    explicit MwpFile(unsigned version = 2, unsigned encryption = 0, const Bytes& resources = {})
        : resources_(resources), version_(version), encryption_(encryption) {}

    MwpFile& text(std::string_view s) {
        body_.text(s);
        return *this;
    }
    MwpFile& code(unsigned c) {
        body_.u8(c);
        return *this;
    }
    // A fixed-length code with its data bytes.
    MwpFile& fixed(unsigned c, const Bytes& data) {
        body_.u8(c).raw(data).u8(c);
        return *this;
    }
    MwpFile& attribute(unsigned number, bool on) {
        return fixed(0xC3, {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(on ? 1 : 0x80)});
    }
    // A variable-length code as the files hold it: the length, the subcode and the code again at its end.
    MwpFile& variable(unsigned c, unsigned subcode, const Bytes& data) {
        const unsigned length = static_cast<unsigned>(data.size()) + 4;
        body_.u8(c).u8(subcode).u16be(length).raw(data).u16be(length).u8(subcode).u8(c);
        return *this;
    }
    Bytes bytes() const {
        ByteBuilder b;
        // The product (WordPerfect) and file type (a Macintosh document) bytes, as the program writes them.
        b.u8(0xFF).text("WPC").u32le(16 + static_cast<std::uint32_t>(resources_.size())).u8(1).u8(0x2C);
        b.u8(version_).u8(0).u16be(encryption_).u16be(0).raw(resources_).raw(body_.bytes());
        return b.bytes();
    }

private:
    ByteBuilder body_;
    Bytes resources_;
    unsigned version_, encryption_;
};

Bytes fixedValue(double points) {
    const auto whole = static_cast<unsigned>(points);
    return ByteBuilder().u16be(whole).u16be(static_cast<unsigned>((points - whole) * 65536)).bytes();
}
Bytes cat(std::initializer_list<Bytes> parts) {
    ByteBuilder b;
    for (const Bytes& p : parts) b.raw(p);
    return b.bytes();
}

std::string mwp(const Bytes& file, TraceOptions options = {}) {
    return trace("RF70MWP2", file, options);
}

TEST(MacWordPerfectFilter, TextAndSingleByteCodes) {
    const struct {
        MwpFile file;
        std::string expected;
    } cases[] = {
        {MwpFile().text("one").code(0x80).text("two"), "one\ntwo"},
        {MwpFile().text("a").code(0x82).text("b-c").code(0x96).code(0x97).code(0xA0).code(0x81),
         "a\tb<nbhy>c-<shy><nbsp><page>"},
        {MwpFile().text("x").code(0x05).code(0x9F).text("y"), "xy"},
        // Characters of the WordPerfect sets: c with cedilla, the inverted exclamation mark; set 2 has none.
        {MwpFile().fixed(0xC0, {0, 26, 1}).fixed(0xC0, {0, 7, 4}).fixed(0xC0, {0, 1, 2}).fixed(0xC0, {'q', 0, 0}),
         "\xc3\x81\xc2\xa1q"},
        // Break codes: soft returns become spaces, hard returns end paragraphs.
        {MwpFile().text("a").variable(0xDC, 0x00, {}).text("b").variable(0xDC, 0x02, {}).text("c"), "a b\nc"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(mwp(file.bytes()), expected);
}

TEST(MacWordPerfectFilter, VariableCodesAreNPlusFourBytesAlsoWithoutTheRepeatedLength) {
    // N = 2: the subcode and the code byte follow the length directly.
    const Bytes shortCode = ByteBuilder().u8(0xD9).u8(0x01).u16be(2).u8(0x01).u8(0xD9).bytes();
    const Bytes file = cat({MwpFile().text("a").bytes(), shortCode, ByteBuilder().text("b").bytes()});
    EXPECT_EQ(mwp(file), "ab");
    // A closing byte that differs from the code is damage.
    const Bytes bad = cat({MwpFile().text("a").bytes(), ByteBuilder().u8(0xD9).u8(1).u16be(2).u8(1).u8(0xD8).bytes()});
    EXPECT_EQ(mwp(bad), "a<bailout>");
}

TEST(MacWordPerfectFilter, HiddenTextIsPassedOver) {
    const MwpFile file = MwpFile()
                             .text("shown ")
                             .fixed(0xCD, {0, 0, 0, 0, 0, 0, 0})
                             .text("hidden")
                             .variable(0xDC, 0x02, {})
                             .fixed(0xC3, {0, 1})
                             .fixed(0xCD, {1, 0, 0, 0, 0, 0, 0})
                             .text("again");
    EXPECT_EQ(mwp(file.bytes()), "shown again");
}

TEST(MacWordPerfectFilter, OpenFindsTheDocumentAndRefusesLockedFiles) {
    const Bytes plain = MwpFile().text("x").bytes();
    ByteBuilder macBinary;
    macBinary.u8(0).padTo(74).u8(0).padTo(128).raw(plain);
    EXPECT_EQ(mwp(macBinary.bytes()), "x");
    // A first byte that is not 0 is the document's own, whatever byte 74 holds.
    EXPECT_EQ(mwp(MwpFile(2, 0).text(std::string(80, 'y')).bytes()).size(), 80u);
    EXPECT_EQ(mwp(MwpFile(2, 0x1234).text("secret").bytes()), "<refused -4>");
}

TEST(MacWordPerfectFilter, AttributesAndSizes) {
    const TraceOptions fonts{.fonts = true};
    EXPECT_EQ(mwp(MwpFile()
                      .attribute(0, true)
                      .attribute(0, true)
                      .text("b")
                      .attribute(0, false)
                      .attribute(0, false)
                      .text("p")
                      .bytes()),
              "<b>b</b>p");
    // Large on a 12-point base: 24 x 12 / 10 half points.
    const std::string large =
        mwp(MwpFile().attribute(15, true).text("L").attribute(15, false).text("n").bytes(), fonts);
    EXPECT_NE(large.find("<size=28>L<size=24>n"), std::string::npos) << large;
    // After a relative-size code that gives large as 18 points, large is 36 half points.
    Bytes sizes = ByteBuilder().fill(11).u8(0x04).u16be(60).u16be(80).u16be(18).u16be(150).u16be(200).bytes();
    const std::string fixedSize =
        mwp(MwpFile().variable(0xD1, 0x04, sizes).attribute(15, true).text("L").bytes(), fonts);
    EXPECT_NE(fixedSize.find("<size=36>L"), std::string::npos) << fixedSize;
    // A font by name, and a point size.
    Bytes font = ByteBuilder().fill(8).u16be(3).u16be(0).u8(6).text("Geneva").bytes();
    const std::string named = mwp(MwpFile()
                                      .variable(0xD1, 0x01, font)
                                      .variable(0xD1, 0x02, ByteBuilder().u16be(0).u16be(10).bytes())
                                      .text("g")
                                      .bytes(),
                                  fonts);
    EXPECT_NE(named.find("<font=Geneva/0><size=20>g"), std::string::npos) << named;
}

TEST(MacWordPerfectFilter, ParagraphCodes) {
    const TraceOptions paragraphs{.paragraphs = true};
    // Centred justification, a left margin of 2 inches (an indent of 1 inch past the first margin), tabs.
    const Bytes margins = cat({fixedValue(0), fixedValue(0), fixedValue(144), fixedValue(72)});
    const Bytes tabs = cat({ByteBuilder().u8(0xFF).u8(0).u8(0x01).bytes(), fixedValue(36),
                            ByteBuilder().u8(0xFE).bytes(), fixedValue(36), ByteBuilder().u8(0xFF).bytes()});
    const std::string out = mwp(MwpFile()
                                    .variable(0xD0, 0x06, {0, 1})
                                    .variable(0xD0, 0x01, margins)
                                    .variable(0xD0, 0x04, tabs)
                                    .text("c")
                                    .code(0x84)
                                    .text("d")
                                    .bytes(),
                                paragraphs);
    EXPECT_NE(out.find("<align=centre>"), std::string::npos) << out;
    EXPECT_NE(out.find("<margins=1440,10800><indents=1440,0,1440>"), std::string::npos) << out;
    EXPECT_NE(out.find("<tabs=3@720/32 3@1440/32 3@2160/32>"), std::string::npos) << out;
    EXPECT_NE(out.find("c<indents=2160,0,1440>\td"), std::string::npos) << out;
}

// The line sent is the line height times the spacing factor over single spacing; a height and a factor of -20
// twips, which the filter keeps as 16-bit fields, multiply past 32 bits.
TEST(MacWordPerfectFilter, LineHeightTimesTheWidestSpacingComesOutWhole) {
    const Bytes minusOnePoint = ByteBuilder().u32be(0).u32be(0xFFFF0000).bytes();
    const std::string out =
        mwp(MwpFile().variable(0xD0, 0x00, minusOnePoint).variable(0xD0, 0x02, minusOnePoint).text("x").bytes(),
            {.paragraphs = true});
    EXPECT_NE(out.find("<spacing=3,35714955,"), std::string::npos) << out;  // 65516 x 65416 / 120
}

// A table definition code of `widths` cells (in inches), its lines in style 1 for the edges and 2 inside.
Bytes tableDefinition(std::initializer_list<double> widths) {
    ByteBuilder b;
    b.fill(8).u8(1).u8(1).u8(1).u8(1).fill(24).u8(2).u8(2).u8(2).u8(2).fill(24).fill(7).u8(0).u32be(0);
    b.raw(fixedValue(0)).raw(fixedValue(6)).raw(fixedValue(0)).raw(fixedValue(6)).fill(3);
    b.u8(static_cast<unsigned>(widths.size()));
    for (const double w : widths) b.u8(0).u8(0).raw(fixedValue(w * 72)).raw(fixedValue(0));
    return b.bytes();
}

TEST(MacWordPerfectFilter, TablesSendRowsAfterTheirText) {
    const MwpFile file = MwpFile()
                             .variable(0xE2, 0x01, tableDefinition({1.0, 2.0}))
                             .text("a")
                             .variable(0xDC, 0x16, {})
                             .text("b")
                             .variable(0xDC, 0x18, {})
                             .variable(0xE2, 0x02, {2, 0})
                             .text("wide")
                             .variable(0xDC, 0x16, {})
                             .variable(0xDC, 0x1A, {})
                             .text("after");
    EXPECT_EQ(mwp(file.bytes(), {.tables = true}),
              "<table>a<cell>b<cell><row left=0 height=240/1 gap=120 align=1 cells=2>"
              "<cellinfo width=1440 merge=0><cellinfo width=2880 merge=0><row>\n"
              "wide<cell><cell><row left=0 height=240/1 gap=120 align=1 cells=2>"
              "<cellinfo width=1440 merge=2><cellinfo width=2880 merge=1><row>\n</table>after");
    // Cell codes outside a table do nothing.
    EXPECT_EQ(mwp(MwpFile().text("x").variable(0xDC, 0x16, {}).variable(0xDC, 0x1A, {}).text("y").bytes()), "xy");
}

TEST(MacWordPerfectFilter, TableEdgesComeFromTheTableOnTheFirstRowAndLastRow) {
    std::vector<TableCellInfo> cells;
    TraceSink sink({.tables = true});
    const MwpFile file = MwpFile()
                             .variable(0xE2, 0x01, tableDefinition({1.0}))
                             .text("a")
                             .variable(0xDC, 0x18, {})
                             .text("b")
                             .variable(0xDC, 0x1A, {});
    const TempFile temp(file.bytes());
    FilterRun run("RF70MWP2", temp.path());
    run.start(sink);
    static std::vector<TableCellInfo>* seen;
    seen = &cells;
    run.routines().VWSETSORTN(
        static_cast<WORD>(Slot::PutTableCellInfo),
        slotRoutine<Slot::PutTableCellInfo>([](const TableCellInfo* c, SOUser, SOUser) { seen->push_back(*c); }),
        run.instance());
    run.readAll();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].top.kind, kBorderHairline);   // the table's top line, style 1
    EXPECT_EQ(cells[0].bottom.kind, kBorderSingle);  // the cell's own, style 2
    EXPECT_EQ(cells[1].top.kind, kBorderSingle);
    EXPECT_EQ(cells[1].bottom.kind, kBorderHairline);  // the table's bottom line on the last row
}

// A resource fork image with one resource of the type given, id 128, holding the picture bytes.
Bytes resourceFork(std::string_view type, const Bytes& picture) {
    constexpr unsigned kDataOffset = 256;
    const unsigned dataLength = 4 + static_cast<unsigned>(picture.size());
    const unsigned mapOffset = kDataOffset + dataLength;
    ByteBuilder b;
    b.u32be(kDataOffset).u32be(mapOffset).u32be(dataLength).u32be(50).padTo(kDataOffset);
    b.u32be(static_cast<unsigned>(picture.size())).raw(picture);
    // The map: 24 bytes of header and attributes, the type-list offset, the name-list offset.
    b.fill(24).u16be(28).u16be(0).u16be(0).text(type).u16be(0).u16be(10);
    b.u16be(128).u16be(0xFFFF).u32be(0).u32be(0);
    return b.bytes();
}

TEST(MacWordPerfectFilter, GraphicsBoxesPointAtTheirPictureInTheFile) {
    const Bytes pict = ByteBuilder().fill(10).u8(0x11).u8(0x01).fill(8).bytes();
    Bytes box = ByteBuilder()
                    .fill(20)
                    .raw(fixedValue(144))
                    .raw(fixedValue(72))
                    .fill(8)
                    .u16be(0)
                    .fill(8)
                    .u32be(0)
                    .u16be(128)
                    .fill(20)
                    .bytes();
    const Bytes resources = resourceFork("PICT", pict);
    const Bytes file = MwpFile(3, 0, resources).text("p").variable(0xDA, 0x00, box).bytes();
    const Bytes inMacBinary = ByteBuilder().u8(0).padTo(74).u8(0).padTo(128).raw(file).bytes();

    for (const Bytes* f : {&file, &inMacBinary}) {
        static std::vector<GraphicObject>* seen;
        std::vector<GraphicObject> objects;
        seen = &objects;
        const TempFile temp(*f);
        FilterRun run("RF70MWP2", temp.path());
        TraceSink sink;
        run.start(sink);
        run.routines().VWSETSORTN(
            static_cast<WORD>(Slot::PutGraphicObject),
            slotRoutine<Slot::PutGraphicObject>([](const GraphicObject* g, SOUser, SOUser) { seen->push_back(*g); }),
            run.instance());
        run.readAll();
        ASSERT_EQ(objects.size(), 1u);
        const long base = f == &file ? 0 : 128;
        const GraphicObject& g = objects[0];
        const WORD format = g.formatId;  // packed fields, read by value
        const LONG width = g.width, height = g.height;
        const DWORD offset = g.dataOffset, length = g.dataLength;
        EXPECT_EQ(format, static_cast<WORD>(FormatId::MacPICT2Binary));
        EXPECT_EQ(width, 2880);
        EXPECT_EQ(height, 1440);
        EXPECT_EQ(offset, static_cast<DWORD>(base + 16 + 256 + 4));
        EXPECT_EQ(length, pict.size());
        EXPECT_EQ(sink.text(), "p<eof>");  // reading goes on after the box
    }
    // Version 2 documents have no pictures; nor does a box whose id is not there.
    EXPECT_EQ(mwp(MwpFile(2, 0, resources).variable(0xDA, 0x00, box).text("q").bytes()), "q");
}

// The fixture of the filter check: every kind of unit, where a read step can stop between them.
Bytes sampler() {
    const Bytes margins = cat({fixedValue(0), fixedValue(0), fixedValue(108), fixedValue(72)});
    const MwpFile file =
        MwpFile()
            .variable(0xD0, 0x01, margins)
            .attribute(0, true)
            .text("bold")
            .fixed(0xC1, {1, 0, 0, 0, 0, 0})
            .code(0x80)
            .attribute(15, true)
            .text("large")
            .code(0x84)
            .text("indented")
            .code(0x80)
            .variable(0xD1, 0x01, ByteBuilder().fill(8).u16be(3).u16be(0).u8(6).text("Geneva").bytes())
            .variable(
                0xD0, 0x04,
                cat({ByteBuilder().u8(0xFF).u8(0).u8(0x01).bytes(), fixedValue(36), ByteBuilder().u8(0xFF).bytes()}))
            .text("hidden ")
            .fixed(0xCD, {0, 0, 0, 0, 0, 0, 0})
            .text("gone")
            .fixed(0xCD, {1, 0, 0, 0, 0, 0, 0})
            .fixed(0xC0, {0, 26, 1})
            .code(0x82)
            .text("tab")
            .code(0x80)
            .variable(0xE2, 0x01, tableDefinition({1.0, 2.0}))
            .text("a")
            .variable(0xDC, 0x16, {})
            .text("b")
            .variable(0xDC, 0x18, {})
            .text("c")
            .variable(0xDC, 0x1A, {})
            .text("after")
            .code(0x80)
            .text("end");
    return file.bytes();
}

TEST(MacWordPerfectFilter, FixtureMatchesItsRecipe) {
    holdsRecipe("RF70MWP2/sampler.mwp", sampler());
}

TEST(MacWordPerfectFilter, Samples) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string text = traceFile("RF70MWP2", samplesDirectory() + "/wordproc/mac-wordperfect-2/lo-WP3.wpd");
    EXPECT_EQ(text, "This is a file created by WP 2.1.3\n<b>Bold</b>\n<i>Italic\n</i>first column\t\nsecond column");
}

}  // namespace
}  // namespace vistrel::test
