// The Lotus Manuscript filter, through its module, on documents made from their command lines and text runs.
#include <gtest/gtest.h>

#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr const char* kModule = "RF70MANU";
constexpr TraceOptions kParagraphs{.paragraphs = true};

// A text run: a "T" line's text up to its 0 byte.
std::string run(const std::string& text) {
    return "T" + text + "\0\r\n"s;
}

std::string manuscript(const std::string& opening, const std::string& body, int version = 2) {
    return "*R" + std::to_string(version) + "\r\n" + opening + "*B\r\n" + body + "*E\r\n";
}

std::string ms(const std::string& file, TraceOptions options = {}) {
    return trace(kModule, file, options);
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Case {
    std::string file;
    std::string expected;
};

TEST(ManuscriptFilter, TextAndAttributes) {
    const Case cases[] = {
        {manuscript("", run("one\x1dtwo")), "one\ntwo\n"},
        {manuscript("", run("a\x12\x01\x00"s + "bold\x12\x00\x00"s + " b\x12\x04\x02"s + "iu\x12\x00\x00"s)),
         "a<b>bold</b> b<i><u>iu</u></i>\n"},
        {manuscript("", run("x\x10yz\x1e"s + "a\x1f" + "b\x1a\x1c\x01\x02" + "c")), "x\t<nbsp>a<shy>bc\n"},
        // Version 1: 255 and a byte set attributes, and byte 17 ends a paragraph.
        {manuscript("", run("\xff\x01"s + "bold\xff" + std::string(1, '\0') + " end\x11next"), 1),
         "<b>bold</b> end\nnext\n"},
        // Escapes pass over what they hold; 17 shows its letter as hidden text.
        {manuscript("", run("a\x13"
                            "05 hidden \x13"
                            "07x\x13) more\x13) b")),
         "a b\n"},
        // The end of the file inside a command line or a text run ends the document.
        {"*R2\r\n*B\r\nTcut off", "cut off"},
        {"*R2\r\n*B\r\nCF", ""},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(ms(file), expected) << file;
}

TEST(ManuscriptFilter, FormatsResolveInOrder) {
    // Level 0's text format justifies, its tabs are right and centred stops; a C line indents the first line.
    const std::string file = manuscript("F0TJ3\r\nF0TT10,20R30C\r\nF0TL0150\r\n",
                                        "CFI1\r\n" + run("first") + run("second") + "BFJ2\r\n" + run("third"));
    const std::string out = ms(file, kParagraphs);
    // A justified first paragraph is sent as justified, and its tabs with it.
    EXPECT_TRUE(holds(out, "<indents=0,0,1440><align=justify><spacing=3,360,0,0><tabs=1@1440 2@2880 3@4320>first"))
        << out;
    // The C line holds for its text alone.
    EXPECT_TRUE(holds(out, "first<indents=0,0,0>\nsecond\n")) << out;
    EXPECT_TRUE(holds(out, "\n<align=centre>third")) << out;
}

TEST(ManuscriptFilter, LevelsAndExtraIndents) {
    // Levels 0 and 1 add 5 and -2, level 3's text format indents its left edge to its first tab.
    const std::string opening = "FI05\r\nF1I-02\r\nF3TI2\r\nF3TT12\r\nF9I40\r\n";
    const std::string out = ms(manuscript(opening, "+\r\n+\r\n+\r\n" + run("deep") + "-\r\n-\r\n-\r\n-\r\n" +
                                                       run("below zero counts as zero")),
                               kParagraphs);
    EXPECT_TRUE(holds(out, "<indents=2160,0,432><tabs=1@1728>deep")) << out;  // left 12 + 3, first line 0 + 3
    EXPECT_TRUE(holds(out, "deep\n<indents=0,0,0><tabs=1@720>below zero")) << out;
}

TEST(ManuscriptFilter, HeadersNotesAndNamedFormats) {
    const std::string named = "FNquote\0BFJ2\r\nBFI2\r\nFN\0\r\n"s;
    const std::string opening = "P4HB\r\n" + run("Page header") + named;
    const std::string body = "BGquote\0\r\n"s + run("quoted") +
                             run("note\x13"
                                 "01 \r\n" +
                                 run("in the note") + "T\x13)after");
    const std::string out = ms(manuscript(opening, body), {.paragraphs = true, .sections = true});
    EXPECT_FALSE(holds(out, "Page header")) << out;
    EXPECT_FALSE(holds(out, "in the note")) << out;
    EXPECT_TRUE(holds(out, "<indents=720,0,0><align=centre>quoted")) << out;
    EXPECT_TRUE(holds(out, "noteafter")) << out;
    // The heading flag after "*B1" makes a text line start in bold.
    EXPECT_EQ(ms("*R2\r\n*B1\r\nS\r\n" + run("Heading") + run("body") + "*E\r\n"), "<b>Heading\n</b>body\n");
}

}  // namespace
}  // namespace vistrel::test
