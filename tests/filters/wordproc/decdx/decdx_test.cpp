// The DEC DX filter, through its module, on 3.1 streams and on 3.0 records of the same text.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr std::size_t kTextStart = 118;

// A version 3.1 file: the text as it stands after the header.
std::string dx31(const std::string& text) {
    return std::string(kTextStart, 'x') + text;
}

// A version 3.0 file: the text cut into records at the sizes given, the last record taking the rest.
std::string dx30(const std::string& text, const std::vector<std::size_t>& sizes = {}) {
    std::string file = "t" + std::string(kTextStart - 1, '\0');
    std::size_t at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
        const std::size_t size = i < sizes.size() ? sizes[i] : text.size() - at;
        file += static_cast<char>(size & 0xff);
        file += static_cast<char>(size >> 8);
        file += text.substr(at, size);
        at += size;
    }
    return file;
}

std::string dx(const std::string& text, TraceOptions options = {}) {
    return trace("RF70DX", dx31(text), options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Case {
    std::string text;
    std::string expected;
};

TEST(DecDxFilter, EscapesAndCodesMarkTheText) {
    const Case cases[] = {
        {"{#bold{\" plain {%u{$|Jnext", "<b>bold</b> plain <u>u</u>\nnext"},
        {"x{)2{( y{+3{*", "x<sup>2</sup> y<sub>3</sub>"},
        {"a{@\x00#b{@c"s, "a<b>b@c"},          // "{@" and 0 lead an escape; "{@" before another byte writes '@'
        {"a|Ib|@\x00Ic\x01\x1f"s, "a\tb\tc"},  // "|@" and 0 lead a code; control bytes are dropped
        {"a\xff"
         "b\xff\xff"
         "c",
         "ab"},                                     // one 0xFF is dropped, two end the text
        {"|I{#tabbed{&{#bold", "\ttabbed<b>bold"},  // bold does not begin after a tab
        {"a|Ib|J{#c", "a\tb\n<b>c"},                // up to the paragraph's end
        {"a|Lb", "a<page>b"},
        // Soft line ends: a blank, and a place to hyphenate within a word; with nothing counted, a paragraph's end.
        {"{'wo|Jrd", "wo<shy> rd"},
        {"{'hyph-|Jen|J", "hyph- en<shy> "},
        {"{'|Jx", "\nx"},
        {"{'a|J b|Jc", "a<shy>  b<shy>\nc"},  // after a blank, nothing counts up to the next "{'"
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dx(text), expected) << text;
}

TEST(DecDxFilter, CharacterSequencesWriteAlternateSets) {
    const Case cases[] = {
        {"|H 2!Mx", "\xc2\xa1x"},  // set 2 at '!'
        {"|H 3|;M", "\x1b"},       // "|;" picks the first of set 3's arrows
        {"|H 2@\x00"
         "aM"s,
         "\xc3\xa1"},                                  // an "@" pair leads the byte
        {"a|H  Mb", "a<nbsp>b"},                       // a blank: a hard space
        {"|H{#@x 2dM{\"", "<b>\xc3\xa4</b>"},          // escapes and "@" pairs before the blank
        {"|H 4(Mx", "x"},                              // 0x7E writes nothing
        {"|H 2" + std::string(20, 'a') + "Mz", "Mz"},  // no 'M' within 20 bytes: the sequence ends there
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dx(text), expected) << text;
}

TEST(DecDxFilter, RulersSetTabsIndentsSpacingAndAlignment) {
    const Case cases[] = {
        {"|N14C50EOx", "<align=left><tabs=1@2880/32><margins=720,11520><indents=-144,-144,-144>x"},
        {"|N8I3H20A18B7FOx",
         "<spacing=3,480,0,0><tabs=1@432/32 4@4608/32 2@3456/32><margins=720,11520><indents=1296,0,864>x"},
        {"|N3C@5CO", "<tabs=1@720/32><margins=720,11520>"},  // '@' before a byte other than 0 starts the list again
        {"|N50G|O", "<align=justify><tabs=><margins=720,11520><indents=-144,-144,-144>"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dx(text, kParagraphs), expected) << text;
}

TEST(DecDxFilter, EmbeddedCommandsSetPitchLinePitchAndJustification) {
    const TraceOptions fonts{.paragraphs = true, .fonts = true};
    const Case cases[] = {
        {"{)|L{(horizontal_p12|L{*x", "<size=20>x"},
        {"{)|L{(vertical_p6|L{*x", "<spacing=3,240,0,0>x"},
        {"{)|L{(justify_on|L{*x", "<align=justify>x"},
        {"{)|L{(justify_off|L{*x", "x"},
        {"{)|L{(horizontal_p0|L{*x", "x"},
        {"{)|L{(other|Lx{*y", "</sup>otherxy"},  // nothing is read of an unknown command
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dx(text, fonts), expected) << text;
}

TEST(DecDxFilter, RecordsReadAsTheStreamDoes) {
    const std::string text = "|N14C50EO{#Bold{\" and|Ia|H 2!M|Jsecond{)|L{(horizontal_p12|L{*|Jthird";
    const std::string stream = trace("RF70DX", dx31(text), kParagraphs);
    EXPECT_EQ(trace("RF70DX", dx30(text, {3, 2, 7, 1, 20}), kParagraphs), stream);
    EXPECT_EQ(trace("RF70DX", dx31("ab\r\ncd")), "abcd");
    EXPECT_EQ(trace("RF70DX", dx30("abcde", {3, 2})), "abcde");
    EXPECT_EQ(trace("RF70DX", ""), "<refused -1>");
}

// Alignment, pitch and spacing set after the ruler, and a ruler's centring for its first line, in every
// restored chunk as in the straight read.
TEST(DecDxFilter, RestoredChunksKeepAlignmentHeightAndSpacing) {
    const std::string texts[] = {
        "|N50GOone|Jtwo|Jthree",
        "{+|Jcentred|J{*plain|Jmore",
        "{)|L{(horizontal_p12|L{*{)|L{(vertical_p4|L{*a|Jb|Jc",
        "{)|L{(justify_on|L{*a|Jb|N50EOc|Jd",
        "|N50JOtitle|Jbody|Jmore",
        "{#bold|Jstill{\"|J{%under|J{$done",
    };
    for (const std::string& text : texts) {
        for (const std::string& file : {dx31(text), dx30(text, {5, 1, 2, 3})}) {
            const TempFile temp(file);
            const std::vector<std::string> faults = checkResume("RF70DX", temp.path());
            EXPECT_TRUE(faults.empty()) << faults.front() << " in " << text;
        }
    }
    EXPECT_EQ(dx("|N50JOtitle|Jbody", kParagraphs),
              "<align=centre><tabs=><margins=720,11520><indents=-144,-11664,-144>title\n<align=left>body");
}

// The memo the filter check reads, as a 3.1 stream and as 3.0 records of 64 and 90 bytes: rulers, attribute
// codes, a table on tab stops, a justified paragraph over soft line ends, a page end and a centred ruler.
TEST(DecDxFilter, FixturesAreTheirRecipes) {
    const std::string memo =
        "|N@\x00"
        "14C20A30B50E|O{+|J"
        "Quarterly report|J"
        "{*{)|L{(horizontal_p12|L{*The {#figures{\" for the quarter are in; sales rose in {%every{$ region.|J"
        "Region|ITarget|I12.5|J"
        "North|I100|I3.75|J"
        "|N@\x00"
        "08D60G|O{'A justified paragraph with soft line ends that |J"
        "run on as one, with |H 2!M and |H  M and E=mc{)2{(.|J"
        "|J"
        "{&{)|L{(vertical_p4|L{*Four lines an inch; then a page end.|L|N@\x00"
        "50J|OCentred by its ruler|J"
        "and the next line left again.|J"
        "H{+2{*O, the end.|J"
        "\xFF\xFF"s;
    holdFixtureRecipe("RF70DX", "memo31.dx", ByteBuilder().text(dx31(memo)).bytes());
    holdFixtureRecipe("RF70DX", "memo30.dx", ByteBuilder().text(dx30(memo, {64, 90, 90, 90, 90})).bytes());
}

}  // namespace
}  // namespace vistrel::test
