// The Mac WordPerfect 1 filter, through its module: text and codes, attributes, tab sets, regions, damage.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/mac/fixture.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string mwpf(const Bytes& file, TraceOptions options = {}) {
    return trace("RF70MWPF", file, options);
}
std::string mwpf(const ByteBuilder& file, TraceOptions options = {}) {
    return mwpf(file.bytes(), options);
}

// A header or footer code: its length, flags, 14 bytes, margins, then the text, the length again and the code.
ByteBuilder& header(ByteBuilder& b, std::string_view text, unsigned flags = 0x02) {
    const unsigned length = 19 + static_cast<unsigned>(text.size());
    return b.u8(0xD1).u32be(length).u8(flags).fill(14).u16be(72).u16be(72).text(text).u32be(length).u8(0xD1);
}

// A note code with no counted items, then its text.
ByteBuilder& note(ByteBuilder& b, unsigned number, std::string_view text) {
    const unsigned length = 23 + static_cast<unsigned>(text.size());
    b.u8(0xE2).u32be(length).u8(0).u16be(number).fill(8).u16be(72).u16be(72).fill(4).u16be(0).u16be(0);
    return b.text(text).u32be(length).u8(0xE2);
}

TEST(MacWordPerfect1Filter, TextAndCodes) {
    const struct {
        ByteBuilder file;
        std::string expected;
    } cases[] = {
        {ByteBuilder().text("one\ntwo\rthree"), "one\ntwo three"},
        {ByteBuilder().text("a\tb-c").u8(0xA9).u8(0xAC).u8(0xA0).u8(0x0C), "a\tb<nbhy>c-<shy><nbsp><page>"},
        {ByteBuilder().u8(0x9D).u8(0x9D).text("b").u8(0x9C).u8(0x9C).u8(0xB2).text("i").u8(0xB3), "<b>b</b><i>i</i>"},
        // Characters by code: 0 is none, 0xFF is a character of its own.
        {ByteBuilder().u8(0xE1).u8(0x8E).u8(0xE1).u8(0xE1).u8(0).u8(0xE1).text("x"), "\xc3\xa9x"},
        // Codes of a fixed size and codes of a length are passed over whole.
        {ByteBuilder().text("a").u8(0xE3).fill(148, 'z').u8(0xE3).u8(0xDF).u32be(3).text("zzz").u32be(3).u8(0xDF).text(
             "b"),
         "ab"},
        // Codes that run to their closing byte; a date format writes one date.
        {ByteBuilder().u8(0xEA).text("zz").u8(0xEA).u8(0xEB).u8(0xE1).u8(0xE2).u8(0xEB).text("."), "<date>."},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(mwpf(file), expected);
    EXPECT_EQ(mwpf(ByteBuilder().text("x").u8(0xEA).text("unended")), "x<bailout>");
    EXPECT_EQ(mwpf(ByteBuilder().text("x").u8(0xD8).u8(0).u8('.').u8(0xD9)), "x<bailout>");
}

TEST(MacWordPerfect1Filter, MacBinaryHeaderByItsZeroBytes) {
    EXPECT_EQ(mwpf(ByteBuilder().u8(0).padTo(74).u8(0).padTo(128).text("doc")), "doc");
    EXPECT_EQ(mwpf(ByteBuilder().u8(0).padTo(74).u8(1).text("x")), "x");
}

TEST(MacWordPerfect1Filter, UnderlineModesAndSizes) {
    const TraceOptions fonts{.fonts = true};
    // Mode 2 underlines plainly; a change to mode 0 while underlining turns it into word underline.
    const std::string out =
        mwpf(ByteBuilder().u8(0xDA).u8(0).u8(2).u8(0xDA).u8(0x94).text("a").u8(0xDA).u8(0).u8(0).u8(0xDA).text("b"));
    EXPECT_EQ(out, "<u>a</u><wu>b");
    const std::string sized = mwpf(ByteBuilder().u8(0xF4).u8(0).u8(12).u8(0xF4).text("s"), fonts);
    EXPECT_NE(sized.find("<size=24>s"), std::string::npos) << sized;
}

TEST(MacWordPerfect1Filter, TabSetsRepeatThePreviousTab) {
    ByteBuilder b;
    const unsigned length = 1 + 6 + 1;  // the empty old list, two entries, the end
    b.u8(0xC9).u32be(length).u8(0xFF).u8(2).u16be(36).u8(0xFE).u16be(36).u8(0xFF).u32be(0).u8(0xC9).text("t");
    const std::string out = mwpf(b, {.paragraphs = true});
    EXPECT_NE(out.find("<tabs=2@720/32 2@1440/32 2@2160/32>t"), std::string::npos) << out;
}

TEST(MacWordPerfect1Filter, ParagraphIndentsEndWithTheParagraph) {
    ByteBuilder b;
    b.u8(0xCC).u16be(0).u16be(36).u8(0xCC).text("in").u8(0x0A).text("out");
    const std::string out = mwpf(b, {.paragraphs = true});
    EXPECT_NE(out.find("<indents=720,0,720>in\n<indents=0,0,0>out"), std::string::npos) << out;
}

TEST(MacWordPerfect1Filter, HeadersFootersAndNotesAreSubdocuments) {
    ByteBuilder b;
    b.text("before ");
    header(b, "Head\ntext");
    note(b, 7, "Note");
    b.text("after");
    EXPECT_EQ(mwpf(b), "before after");
    // A header that holds no text is passed over whole.
    ByteBuilder empty;
    empty.text("a").u8(0xD1).u32be(19).fill(19).u32be(19).u8(0xD1).text("b");
    EXPECT_EQ(mwpf(empty), "ab");
    // A code at the end of a region's text that runs past its length: the region still ends, and reading goes
    // on behind the region's code.
    ByteBuilder overrun;
    overrun.text("a").u8(0xD1).u32be(22).u8(2).fill(14).u16be(72).u16be(72).text("hd").u8(0xC6);
    overrun.u32be(22).u8(0xD1).text("b");
    EXPECT_EQ(mwpf(overrun), "ab");
    // The end of the file inside a note closes the note first.
    ByteBuilder cut;
    cut.text("x").u8(0xE2).u32be(100).u8(0).u16be(1).fill(8).u16be(72).u16be(72).fill(4).u16be(0).u16be(0).text("n");
    TraceSink sink;
    const TempFile temp(cut.bytes());
    FilterRun run("RF70MWPF", temp.path());
    run.start(sink);
    run.readAll();
    EXPECT_EQ(sink.text(), "x<eof>");
    EXPECT_TRUE(sink.endOfFile());
}

// The fixture of the filter check: every kind of unit, where a read step can stop between them.
Bytes sampler() {
    ByteBuilder b;
    b.u8(0xC0).fill(4).u16be(90).u16be(72).u8(0xC0);
    b.u8(0x9D).text("bold").u8(0x0A).u8(0xC3).u8(0).fill(5).text("centred").u8(0x0A);
    b.u8(0xCC).u16be(0).u16be(36).u8(0xCC).text("indented").u8(0x0A);
    header(b, "Head\nmore");
    b.text("body").u8(0x0A).u8(0xFB).u8(0).u8(3).u8(0xFB).text("justified").u8(0x0A).text("end");
    return b.bytes();
}

TEST(MacWordPerfect1Filter, FixtureMatchesItsRecipe) {
    holdsRecipe("RF70MWPF/sampler.mwp1", sampler());
}

TEST(MacWordPerfect1Filter, Samples) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string text = traceFile("RF70MWPF", samplesDirectory() + "/wordproc/mac-wordperfect-1/lo-WP1.wpd");
    EXPECT_EQ(text, "Fridrich \xc3\x9ctrba");
}

}  // namespace
}  // namespace vistrel::test
