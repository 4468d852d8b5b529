// The PFS and Professional Write filter, through its module, on documents made from their headers and lines.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr const char* kModule = "RF67PFS";
constexpr TraceOptions kParagraphs{.paragraphs = true};

void put(std::string& file, std::size_t at, const std::string& bytes) {
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
    file.replace(at, bytes.size(), bytes);
}

std::string word(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A PFS: Write or Professional Write file: the signature, margins, areas, and the text after a form feed.
std::string writeFile(const std::string& signature, char version, int left, int right, const std::string& text,
                      const std::string& header1 = "", const std::string& footer2 = "") {
    std::string file(1024, '\0');
    put(file, 640, "\x06" + signature);
    put(file, 649, std::string(1, version));
    put(file, 10, word(left + 1) + word(right + 1));
    put(file, 16, "\x0f\x00"s);  // tab slot 0 is a normal tab
    put(file, 172, word(10));
    put(file, 328, static_cast<char>(header1.size()) + header1);
    put(file, 558, static_cast<char>(footer2.size()) + footer2);
    put(file, 822, word(1) + word(1));
    return file + "\x0c" + text;
}

// A First Choice file: GERBILDOC, its version byte, margins and areas, text from 512.
std::string gerbilFile(char version, int left, int right, const std::string& text, const std::string& header1 = "",
                       const std::string& header2 = "") {
    std::string file(512, '\0');
    put(file, 0, word(left + 1) + word(right + 1));
    put(file, 8, "\x0cGERBILDOC"s + version);
    put(file, 28, static_cast<char>(header1.size()) + header1);
    put(file, 110, static_cast<char>(header2.size()) + header2);
    put(file, 356, "LL");
    return file + text;
}

std::string pfs(const std::string& file, TraceOptions options = {}) {
    return trace(kModule, file, options);
}

TEST(PfsFilter, VariantsAndRefusal) {
    EXPECT_EQ(pfs(std::string(2000, 'x')), "<refused -1>");
    EXPECT_EQ(pfs(writeFile("WRD PC", '3', 0, 60, "\rtext\r\x0e")), "<refused -1>");
    EXPECT_EQ(pfs(writeFile("WRD PC", '1', 0, 60, "\rtext\r\x0e")), "text\n");
    EXPECT_EQ(pfs(gerbilFile('1', 0, 60, "text\r\x0e")), "text\n");
}

TEST(PfsFilter, WrappedLinesLookAheadAtTheNextWord) {
    const std::string line19(19, 'w');
    // The line's column is one below the right margin: a one-letter word fits and ends the paragraph.
    EXPECT_EQ(pfs(writeFile("WRD PC", '1', 0, 20, "\r" + line19 + "\ra b\r\x0e")), line19 + "\na b\n");
    EXPECT_EQ(pfs(writeFile("WRD PC", '1', 0, 20, "\r" + line19 + "\rab c\r\x0e")), line19 + " ab c\n");
    // Leading blanks indent the paragraph; an empty line is a paragraph of its own.
    EXPECT_TRUE(pfs(writeFile("TYPE 2", '2', 0, 60, "\r   indented\r\rnext\r\x0e"), kParagraphs)
                    .find("indented<indents=432,0,432>\n<indents=0,0,0>\nnext") != std::string::npos)
        << pfs(writeFile("TYPE 2", '2', 0, 60, "\r   indented\r\rnext\r\x0e"), kParagraphs);
}

TEST(PfsFilter, CharactersAndCommands) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"a\xe2\x02"
         "c\xef\x01"
         "d\xff"
         "e",
         "a<b>b</b>c<u>o</u>d e"},
        {"page*N*after", "page<page><hidden *><hidden N><hidden *>after"},  // the command is hidden text
        {"*JUSTIFY MAYBE* plain", "*JUSTIFY MAYBE* plain"},
        {"a*star", "a*star"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(pfs(writeFile("WRD PC", '1', 0, 60, "\r" + text + "\r\x0e")), expected + "\n") << text;
    }
}

TEST(PfsFilter, HeaderAndFooterLinesAreSentOnce) {
    // Both header lines make one header; the body follows, and the read ends.
    const auto start = std::chrono::steady_clock::now();
    const std::string both = pfs(gerbilFile('1', 0, 60, "body\r\x0e", "Title", "Subtitle"), {.sections = true});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(both.find("Title"), std::string::npos) << both;
    EXPECT_NE(both.find("body\n"), std::string::npos) << both;
    // The second footer line alone makes a footer.
    EXPECT_EQ(pfs(writeFile("WRD PC", '1', 0, 60, "\rbody\r\x0e", "", "Page")), "body\n");
}

TEST(PfsFilter, CodedAndFlaggedLines) {
    // Codes 0 run a line on, 1 end a paragraph.
    EXPECT_EQ(pfs(writeFile("TYPE 3", '1', 0, 60, "\x00one\x00two\x01three\x01\x0e"s)), "one two three\n");
    // A flagged ruler line sets the stops and margins; two flag bytes with bit 0 end a paragraph.
    const std::string ruler = "\x0c...[  T   T    ]\r"s;
    const std::string out = pfs(gerbilFile('3', 0, 60,
                                           ruler + "\x40\x01"
                                                   "first\r\x00"
                                                   "runs \r\x40\x01"
                                                   "on\r\x0e"s),
                                kParagraphs);
    EXPECT_NE(out.find("<tabs=1@432 1@1008><margins=0,1728>"), std::string::npos) << out;
    EXPECT_NE(out.find("first\nruns on\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vistrel::test
