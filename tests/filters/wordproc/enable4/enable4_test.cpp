// The Enable 4 filter, through its module, on documents made from their records.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr const char* kModule = "RF70EN4";
constexpr TraceOptions kParagraphs{.paragraphs = true};

constexpr BYTE kHardReturn = 0x04;
constexpr BYTE kWrapped = 0x10;

// A document: the header, then records from offset 16.
struct Enable4 {
    std::string records;
    Enable4& record(BYTE flags1, BYTE flags2, const std::string& body) {
        records += static_cast<char>(body.size() & 0xFF);
        records += static_cast<char>(body.size() >> 8);
        records += static_cast<char>(flags1);
        records += static_cast<char>(flags2);
        records += body;
        return *this;
    }
    // A text line: its first byte is an attribute escape (0x10: none).
    Enable4& line(const std::string& text, BYTE flags1 = kHardReturn, BYTE flags2 = 0, BYTE attributes = 0x10) {
        return record(flags1, flags2, static_cast<char>(attributes) + text);
    }
    Enable4& ruler(const std::string& characters, BYTE kind = 0) {
        std::string body;
        body += static_cast<char>(characters.size() & 0xFF);
        body += static_cast<char>(characters.size() >> 8);
        return record(0x08, 0, body + characters + "\0\0"s + static_cast<char>(kind));
    }
    // A format line: its text, then its two code bytes.
    Enable4& format(const std::string& text, BYTE a, BYTE b) {
        const std::size_t m = text.empty() ? 0 : text.size() - 1;
        std::string body;
        body += static_cast<char>(m & 0xFF);
        body += static_cast<char>(m >> 8);
        body += text.empty() ? " "s : text;
        return record(0xC0, 0x48, body + static_cast<char>(a) + static_cast<char>(b));
    }
    Enable4& empty() { return record(0, 0, ""); }
    std::string file() const {
        const std::string header = "\x81\xcd\xab\x10\x00\x41"s + std::string(10, '\0');
        return header + records + "\xff\xff\0\0"s;
    }
};

std::string en4(const Enable4& d, TraceOptions options = {}) {
    return trace(kModule, d.file(), options);
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Enable4Filter, LinesJoinIntoParagraphs) {
    const std::string full(66, 'x');
    // Before any ruler a line is 75 columns wide: a short one ends its paragraph, a full one runs on.
    EXPECT_EQ(en4(Enable4().line("short", 0)), "short\n");
    EXPECT_EQ(en4(Enable4().line(full, 0).line("next")), full + "next\n");
    EXPECT_EQ(en4(Enable4().line("wrapped", 0, kWrapped).line("on")), "wrapped on\n");
    EXPECT_EQ(en4(Enable4().line("a").empty().line("b\t")), "a\n\nb\n");  // a tab that ends a line is dropped
    // Under a ruler with margins 5 and 70, 40 bytes end a paragraph and 60 run on.
    const std::string ruler = "     L" + std::string(63, '-') + "R";
    EXPECT_EQ(en4(Enable4().ruler(ruler).line(std::string(39, 'y'), 0).line("z")), std::string(39, 'y') + "\nz\n");
    EXPECT_EQ(en4(Enable4().ruler(ruler).line(std::string(59, 'y'), 0).line("z")), std::string(59, 'y') + "z\n");
    // Text before any ruler is as wide as the line.
    EXPECT_TRUE(holds(en4(Enable4().line("t"), kParagraphs), "<indents=0,0,0>"))
        << en4(Enable4().line("t"), kParagraphs);
}

TEST(Enable4Filter, CodesAndKeywords) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"a\x07"
         "b\xc4"
         "c",
         "a<nbsp>b<nbhy>c"},
        {"\xf4\x03"
         "-|\xf5\x02|",
         "---|  |"},
        {"%TIME %date %numdate", "<time> <date> <date>"},
        {"[%linkend]", "[]"},  // the longest keyword wins
        {"%link.", "."},
        {"%gr color!", "!"},
        {"%go x", "%go x"},
        {"%zzz", "%zzz"},
        {"a\xf8\x04"
         "bold\xf8\x10 \xf8\x08it\xf8\x10",
         "a<b>bold</b> <i>it</i>"},
        {"\xf8\xfd\x04O"
         "struck\xf8\xfd\x04O"
         "x",
         "<s>struck</s>x"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(en4(Enable4().line(text + " ")), expected + " \n") << text;
    }
}

TEST(Enable4Filter, RulersAndFormatLines) {
    const std::string out = en4(Enable4()
                                    .ruler("L   T   ^   N   X,  \xf4\x03T   J")
                                    .line("tabbed")
                                    .format("Line spacing: 1.5", 6, 0x0D)
                                    .line("spaced")
                                    .ruler("L   T", 21)
                                    .line("no stops"),
                                kParagraphs);
    EXPECT_TRUE(holds(out,
                      "<indents=0,7200,0><align=justify><tabs=1@576 3@1152 4@1728 4@2304 1@2736 1@2880 "
                      "1@3024>tabbed"))
        << out;
    EXPECT_TRUE(holds(out, "<spacing=2,360,0,0>spaced")) << out;
    EXPECT_TRUE(holds(out, "<tabs=>no stops")) << out;
    // A single digit of spacing, and page breaks.
    EXPECT_TRUE(
        holds(en4(Enable4().format("Line spacing: 2 ", 6, 0x0D).line("x"), kParagraphs), "<spacing=2,480,0,0>x"));
    EXPECT_EQ(en4(Enable4().line("a").format("", 0x0A, 0x0A).line("b")), "a\n<page>b\n");
}

TEST(Enable4Filter, ProtectedFilesAreRefused) {
    std::string file = Enable4().line("x").file();
    file[8] = 1;
    EXPECT_EQ(trace(kModule, file), "<refused -4>");
    // A file cut before its end record ends where it is cut.
    std::string cut = Enable4().line("kept").line("cut off").file();
    cut.resize(cut.size() - 8);
    EXPECT_EQ(trace(kModule, cut), "kept\ncut\n");
}

}  // namespace
}  // namespace vistrel::test
