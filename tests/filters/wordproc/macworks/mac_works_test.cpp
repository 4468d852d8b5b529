// The Mac Works word-processor filter, through its module: records, formats, the document header, damage.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/mac/fixture.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A Works document: the 32 bytes before the first record, then records of a 6-byte header and data.
class WorksFile {
public:
    WorksFile() { b_.padTo(32); }
    WorksFile& record(unsigned flags, const Bytes& data, unsigned breaks = 0) {
        b_.u8(flags).u8(0).u8(breaks).u8(0).u16be(static_cast<unsigned>(data.size())).raw(data);
        return *this;
    }
    WorksFile& text(std::string_view s, bool endsParagraph = true) {
        return record(endsParagraph ? 0x20 : 0x00, ByteBuilder().text(s).bytes());
    }
    Bytes bytes() const { return b_.bytes(); }

private:
    ByteBuilder b_;
};

// A character format inside text: font, size in points, attribute byte.
Bytes format(unsigned font, unsigned points, unsigned style) {
    return ByteBuilder().u8(2).u16be(font).u8(points).u8(style).u8(0).bytes();
}

Bytes paragraphFormat(char align, std::initializer_list<unsigned> tabs = {}, unsigned left = 0) {
    ByteBuilder b;
    b.u8(static_cast<unsigned>(align)).u8(1).fill(8).u16be(540).u16be(left).u16be(0);
    for (const unsigned tab : tabs) b.u16be(tab);
    return b.bytes();
}

Bytes documentHeader(std::string_view header, std::string_view footer) {
    ByteBuilder b;
    b.fill(28).u16be(1020).padTo(120).u16be(120).u16be(0).u16be(120).fill(4);
    b.u8(static_cast<unsigned>(header.size())).text(header).padTo(230);
    b.u8(static_cast<unsigned>(footer.size())).text(footer).padTo(240);
    return b.bytes();
}

std::string works(const Bytes& file, TraceOptions options = {}) {
    return trace("RF70MWRK", file, options);
}

TEST(MacWorksFilter, TextRecordsFormatsAndParagraphs) {
    Bytes bold = ByteBuilder().raw(format(3, 12, 0x01)).text("b").raw(format(3, 14, 0x00)).text("c").bytes();
    const struct {
        Bytes file;
        std::string expected;
    } cases[] = {
        {WorksFile().text("one", false).text(" two").text("three").bytes(), "one two\nthree\n"},
        // Carriage returns and other control bytes show nothing; tabs and Macintosh characters do.
        {WorksFile().text("a\rb\tc\x8e").bytes(), "ab\tc\xc3\xa9\n"},
        {WorksFile().record(0x20, bold).bytes(), "<b>b</b>c\n"},
        // An object's 67 bytes are passed over.
        {WorksFile().record(0x20, ByteBuilder().text("x").u8(5).fill(67, 'z').text("y").bytes()).bytes(), "xy\n"},
        // A format cut off by the end of its record is dropped, and the next record is read as usual.
        {WorksFile().record(0x20, ByteBuilder().text("x").u8(2).u16be(1).bytes()).text("y").bytes(), "x\ny\n"},
        {WorksFile().record(0x00, {}, 0x02).text("p").bytes(), "<page>p\n"},
        {WorksFile().record(0x01, ByteBuilder().text("skipped").bytes()).text("kept").bytes(), "kept\n"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(works(file), expected);
}

TEST(MacWorksFilter, BehindAHeaderOfItsOwn) {
    Bytes file = ByteBuilder().u8('x').fill(127).raw(WorksFile().text("after").bytes()).bytes();
    EXPECT_EQ(works(file), "after\n");
}

TEST(MacWorksFilter, ParagraphFormatsAndTabs) {
    const TraceOptions paragraphs{.paragraphs = true};
    const Bytes file = WorksFile()
                           .record(0x80, paragraphFormat('C', {0xC000 | 72, 0x4000 | 144}, 36))
                           .text("centred")
                           .record(0x80, paragraphFormat('C'))
                           .text("same")
                           .bytes();
    const std::string out = works(file, paragraphs);
    EXPECT_NE(out.find("<tabs=3@1440/32 4@2880/32>"), std::string::npos) << out;
    EXPECT_NE(out.find("<align=centre>"), std::string::npos) << out;
    // A record of exactly 16 bytes keeps the tab list; one shorter clears it.
    EXPECT_EQ(out.find("<tabs=>", out.find("centred")), std::string::npos) << out;
    const Bytes shorter = WorksFile()
                              .record(0x80, paragraphFormat('L', {144}))
                              .record(0x80, ByteBuilder().text("R").bytes())
                              .text("x")
                              .bytes();
    const std::string cleared = works(shorter, paragraphs);
    EXPECT_NE(cleared.find("<tabs=>", cleared.find("<tabs=1")), std::string::npos) << cleared;
}

TEST(MacWorksFilter, HeaderAndFooterLinesKeepTheirStyleToThemselves) {
    const Bytes file = WorksFile().record(0x02, documentHeader("&C&BHead", "&IFoot&&")).text("body").bytes();
    const std::vector<StyledChar> chars = [&] {
        TraceSink sink;
        FilterRun run("RF70MWRK", TempFile(file).path());
        run.start(sink);
        run.readAll();
        return sink.styled();
    }();
    ASSERT_FALSE(chars.empty());
    EXPECT_EQ(works(file), "<b>Head\n</b><i>Foot&\n</i>body\n");
    const StyledChar& last = chars[chars.size() - 3];  // the 'y' of the body
    EXPECT_EQ(last.glyph, "y");
    EXPECT_EQ(last.state.attributes, 0u);
    EXPECT_EQ(last.state.align, static_cast<WORD>(ParaAlign::Left));
}

// The fixture of the filter check: every kind of unit, where a read step can stop between them.
Bytes sampler() {
    const Bytes file = WorksFile()
                           .record(0x02, documentHeader("&CHead", "Foot"))
                           .record(0x80, paragraphFormat('R', {144, 0x8000 | 288}))
                           .record(0x20, ByteBuilder().raw(format(2, 10, 0x05)).text("first").bytes())
                           .text("second")
                           .record(0x80, paragraphFormat('F'))
                           .text("third")
                           .bytes();
    return file;
}

TEST(MacWorksFilter, FixtureMatchesItsRecipe) {
    holdsRecipe("RF70MWRK/sampler.mwrk", sampler());
}

TEST(MacWorksFilter, HeaderCutShortIsABailOut) {
    const Bytes file = ByteBuilder().raw(WorksFile().text("whole").bytes()).u8(0x20).u8(0).u8(0).bytes();
    EXPECT_EQ(works(file), "whole\n<bailout>");
}

TEST(MacWorksFilter, Samples) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string text = traceFile("RF70MWRK", samplesDirectory() + "/wordproc/mac-works-2/pronom-Article");
    EXPECT_NE(text.find("Hit the Slopes!</b></shadow>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("St. Etienne\tMay 10\tLucerne\tMay 28\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vistrel::test
