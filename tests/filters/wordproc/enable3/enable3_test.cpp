// The Enable 3 filter, through its module, on documents made from their record heads, texts and trailers.
#include <gtest/gtest.h>

#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr const char* kModule = "RF67ENW";
constexpr TraceOptions kParagraphs{.paragraphs = true};

constexpr BYTE kJoins = 0x02;   // the record's text runs on into the next
constexpr BYTE kEnds = 0x04;    // the record ends its paragraph
constexpr BYTE kMarked = 0x10;  // a wide record whose trailer may mark it

// A document: the header, then records from offset 8.
struct Enable3 {
    std::string records;
    // A full line head and its text, which continuation records then follow.
    Enable3& full(BYTE flags, const std::string& text) {
        records += static_cast<char>(flags) + "\xff"s + static_cast<char>(text.size()) + text;
        return *this;
    }
    Enable3& more(const std::string& text) {
        records += static_cast<char>(text.size()) + text;
        return *this;
    }
    // A record with a text length of its own and an eleven-byte trailer whose last byte is the mark.
    Enable3& marked(BYTE flags, const std::string& text, BYTE mark) {
        const std::string trailer = std::string(10, '\0') + static_cast<char>(mark);
        records += static_cast<char>(flags) + "\xff"s + static_cast<char>(1 + text.size() + trailer.size()) +
                   static_cast<char>(text.size()) + text + trailer;
        return *this;
    }
    Enable3& ruler(const std::string& characters, BYTE mark = 0) { return marked(0x08, " " + characters, mark); }
    Enable3& block(const std::string& bytes) {
        records += "\x01\xff"s + static_cast<char>(bytes.size()) + bytes;
        return *this;
    }
    std::string file(int version = 3) const {
        return "\x81\xcd\xab\x08\x00"s + static_cast<char>(version) + "\0\0"s + records + "\x04\xff\xff\xff"s;
    }
};

std::string enw(const Enable3& d, TraceOptions options = {}) {
    return trace(kModule, d.file(), options);
}

TEST(Enable3Filter, RecordsJoinIntoParagraphs) {
    EXPECT_EQ(enw(Enable3().full(kJoins, "one ").more("two ").full(kEnds, "three").more("four")),
              "one two three\nfour\n");
    // A zero byte as the first head is an empty paragraph.
    EXPECT_EQ(trace(kModule, "\x81\xcd\xab\x08\x00\x03\0\0\0"s + "\x04\xff\x02hi\x04\xff\xff\xff"s), "\nhi\n");
    // Text after a block that was passed over is read; the block ends a paragraph of its own.
    EXPECT_EQ(enw(Enable3().block("binary block").full(kEnds, "after")), "\nafter\n");
    // The end of the file where the end marker should be ends the document.
    std::string cut = Enable3().full(kEnds, "kept").file();
    cut.resize(cut.size() - 3);
    EXPECT_EQ(trace(kModule, cut), "kept\n");
}

TEST(Enable3Filter, TextCodesAndEscapes) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"a\tb\x01"
         "c",
         "a\tbc"},
        {"\xf4\x03-|", "---|"},
        {"\xf8\x44"
         "bu\xf8\x00x"s,
         "<b><u>bu</b></u>x"},
        {"\xf8\xd3"
         "s\xf8\xd3"
         "t",
         "<sub>s</sub>t"},
        {"\xf8\xf1\x01\x02"
         "k",
         "k"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(enw(Enable3().full(kEnds, text)), expected + "\n") << text;
    EXPECT_EQ(trace(kModule, Enable3().full(kEnds, "x").file(64)), "<refused -7>");
    EXPECT_NE(trace(kModule, Enable3().full(kEnds, "x").file(63)), "<refused -7>");
}

TEST(Enable3Filter, RulersAndTrailerMarks) {
    const std::string out = enw(Enable3()
                                    .ruler("  L  T  N  \xf4\x05^  J")
                                    .full(kEnds, "under the ruler")
                                    .ruler("T T", 1)
                                    .full(kEnds, "not in force"),
                                kParagraphs);
    EXPECT_NE(out.find("<margins=288,2592><indents=288,0,288><tabs=1@720 4@1152 3@1872><align=justify>under"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<tabs=>not in force"), std::string::npos) << out;  // a ruler out of force empties the stops
    // Trailer mark 1 opens a header and closes it; mark 10 is a page break.
    EXPECT_EQ(enw(Enable3()
                      .full(kEnds, "body")
                      .marked(kMarked, "", 1)
                      .full(kEnds, "header text")
                      .marked(kMarked, "", 1)
                      .marked(kMarked, "", 10)
                      .full(kEnds, "more")),
              "body\n<page>more\n");
    // The end of the file inside a header ends the document.
    EXPECT_EQ(enw(Enable3().full(kEnds, "body").marked(kMarked, "", 1).full(kEnds, "header")), "body\n");
}

}  // namespace
}  // namespace vistrel::test
