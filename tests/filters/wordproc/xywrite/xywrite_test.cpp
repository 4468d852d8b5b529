// The XyWrite and Nota Bene filter, through its module, on documents made from their commands.
#include <gtest/gtest.h>

#include "tests/support/trace.h"
#include "vistrel/formats.h"

namespace vistrel::test {
namespace {

constexpr TraceOptions kParagraphs{.paragraphs = true};
constexpr TraceOptions kFonts{.fonts = true};
constexpr auto kNotaBene = static_cast<WORD>(FormatId::Signature);

// A command between the guillemets.
std::string cmd(std::string_view text) {
    return "\xae" + std::string(text) + "\xaf";
}

std::string xy(const std::string& file, TraceOptions options = {}, WORD id = 0) {
    return trace("RF67XY", file, options, id);
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Case {
    std::string file;
    std::string expected;
};

TEST(XyWriteFilter, TextAndCharacterEscapes) {
    const Case cases[] = {
        {"one\r\ntwo", "one\ntwo"},
        {"a\tb~c\xfa"
         "d",
         "a\tb<shy>c<nbhy>d"},
        {"kept\x1alost", "kept"},
        {"a\xff"
         "41\xff"
         "20\xff"
         "2Db\xff"
         "FFc\xff"
         "4gd",
         "aA<nbsp><nbhy>bcd"},                    // FF and a digit that is not hexadecimal sends nothing
        {std::string("\xfe\x7b\x00x", 4), "fx"},  // code 123: OEM ED, a phi, given as its nearest ANSI letter
        {"\xfe"
         "AAz",
         "\xc2\xa6"
         "AAz"},  // a code beyond the table: FE itself, and its two bytes read again
        {"a" + cmd("") + "b" + cmd("ZZ nested " + cmd("MDBO") + " text") + "c", "abc"},
        {"x" + cmd("PG") + "y" + cmd("PN") + cmd("DA") + cmd("TM"), "x<page>y<pagenum><date><time>"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(xy(file), expected) << file;
}

TEST(XyWriteFilter, NotaBeneEscapes) {
    const Case cases[] = {
        {"\xff"
         "A0",
         "\xc3\xa1"},  // its map entry, OEM A0
        {"\xff"
         "9B",
         "@"},
        {"\xfe"
         "AAz",
         "z"},  // a code beyond the table is dropped with its bytes
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(xy(file, {}, kNotaBene), expected) << file;
}

TEST(XyWriteFilter, CharacterModes) {
    const Case cases[] = {
        {cmd("MDBO") + "a" + cmd("MD+UL") + "b" + cmd("MD-BO") + "c" + cmd("MDNM") + "d", "<b>a<u>b</b>c</u>d"},
        {cmd("MDbi") + "a" + cmd("MDxx") + "b" + cmd("MDNM"), "<b><i>ab</b></i>"},  // an unknown name changes nothing
        {cmd("MDUL") + "a" + cmd("UL2") + "b" + cmd("UL0") + "c", "<u>a</u><wu>b</wu><u>c"},
        {cmd("MDSU") + "2" + cmd("MDSD") + "x", "<sup>2</sup><sub>x"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(xy(file), expected) << file;
}

// Spacing is sent as (kind, line, 0, after) in twips; sizes in half points.
TEST(XyWriteFilter, MeasuresAndUnits) {
    const Case cases[] = {
        {cmd("LS2"), "<spacing=3,480,0,0>"},
        {cmd("LS12PT"), "<spacing=3,240,0,0>"},  // a unit's half points count five each
        {cmd("LS0.5CM"), "<spacing=3,280,0,0>"},
        {cmd("LS1.5CI"), "<spacing=3,370,0,0>"},
        {cmd("LS2") + cmd("LS+1"), "<spacing=3,720,0,0>"},
        {cmd("LL12PT"), "<spacing=3,240,0,240>"},
        {cmd("LL1.5"), "<spacing=3,240,0,360>"},
        {cmd("AL0"), "<spacing=2,240,0,0>"},
        {cmd("LM10") + cmd("IP5,2"), "<indents=1728,0,2160>"},
        {cmd("LM10") + cmd("IP5") + cmd("IP+2"), "<indents=1440,0,2448>"},
        {cmd("LM2.75CM"), "<indents=1296,0,1296>"},
        {cmd("LM300"), "<indents=0,0,0>"},  // out of range
        {cmd("RM70"), "<indents=0,1152,0>"},
        {cmd("RM0"), "<indents=0,11088,0>"},  // 0 gives 1
        {cmd("LM 10"), "<indents=0,0,0>"},    // a blank ends the arguments
        {cmd("FC") + cmd("JU") + cmd("NJ"), "<align=centre><align=justify><align=centre>"},
    };
    for (const auto& [file, expected] : cases) {
        const std::string text = xy(file + "x", kParagraphs);
        EXPECT_TRUE(holds(text, expected + "x")) << file << "\n" << text;
    }
    const Case sizes[] = {{cmd("SZ300"), "<size=240>"},
                          {cmd("SZ0"), "<size=24>"},
                          {cmd("SZ12PT"), "<size=24>"},
                          {cmd("SZ20") + cmd("SZ+4"), "<size=24>"}};
    for (const auto& [file, expected] : sizes) {
        const std::string text = xy(file + "x", kFonts);
        EXPECT_TRUE(holds(text, expected + "x")) << file << "\n" << text;
    }
}

TEST(XyWriteFilter, TabLists) {
    const std::string defaults = xy("x", kParagraphs);
    EXPECT_TRUE(holds(defaults, "<tabs=1@1152 1@2304 1@3456")) << defaults;
    EXPECT_TRUE(holds(defaults, "1@24192>")) << defaults;
    const Case cases[] = {
        {cmd("TS10,20R,30C,40D"), "<tabs=1@1440 2@2880 3@4320 4@5760>"},
        {cmd("TS1IN,2CM"), "<tabs=1@1440 1@1008>"},
        {cmd("TS10,300,20"), "<tabs=1@1440>"},  // a value out of range ends the list
        {cmd("TS10,20") + cmd("TS+5,-5"), "<tabs=1@2160 1@2160>"},
        {cmd("TS,"), "<tabs=>"},
        {cmd("TC") + cmd("TR"), "<tabs=><tabs=1@1152"},
    };
    for (const auto& [file, expected] : cases) {
        const std::string text = xy(file + "x", kParagraphs);
        EXPECT_TRUE(holds(text, expected)) << file << "\n" << text;
    }
}

// Headers, footers and footnotes run to their closing »; their text is not the body's, and whatever they set
// is the body's again after them.
TEST(XyWriteFilter, SubDocuments) {
    const Case cases[] = {
        {"a" + cmd("RHE title " + cmd("DA") + " more") + "b", "ab"},
        {"a" + cmd("FN " + cmd("MDBO") + "note " + cmd("PN") + " text") + "b", "a</b>b"},
    };
    for (const auto& [file, expected] : cases) {
        EXPECT_EQ(xy(file), expected) << file;
    }
    EXPECT_TRUE(holds(xy("a" + cmd("RFO" + cmd("SZ40") + "foot") + "b", kFonts), "<size=24>b"));
    // The end of the file inside a header ends the document.
    EXPECT_EQ(xy("a" + std::string("\xaeRHE unclosed")), "a");
    EXPECT_EQ(xy("a\xaeRHE title\x1a" + cmd("MDBO") + "b"), "a");
}

// «CT» keeps the settings in force, «CO» and «EC» bring them back at a paragraph of their own.
TEST(XyWriteFilter, StoredSettings) {
    const std::string text = xy(
        cmd("LM10") + cmd("MDBO") + cmd("CT") + "a\n" + cmd("LM0") + cmd("MDNM") + "b" + cmd("CO") + "c", kParagraphs);
    EXPECT_TRUE(holds(text, "<b>\na\n")) << text;
    EXPECT_TRUE(holds(text, "</b>b\n<indents=1440,0,1440><b>c")) << text;
}

}  // namespace
}  // namespace vistrel::test
