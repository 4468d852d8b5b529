// The Q&A Write filter, through its module, on documents built from their blocks.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Block {
    std::string text;
    unsigned flags = 0;  // attributes on at the block's start
    int left = 0;        // columns from the page's margins
    int right = 0;
};

// A document: the header, the directory, the blocks' text one after another, then the page measures (8.5 inches
// with margins of one inch, in tenths, at a scale of 1000) and the block numbers.
Bytes document(const std::vector<Block>& blocks, unsigned first = 0, int count = -1) {
    ByteBuilder file;
    file.u16le(0).text("WP").padTo(38);
    std::uint32_t text = static_cast<std::uint32_t>(blocks.size() * 11);
    for (const Block& block : blocks) {
        file.u16le(0).u8(static_cast<std::uint8_t>(block.left)).u8(static_cast<std::uint8_t>(block.right));
        file.u16le(static_cast<unsigned>(block.text.size())).u32le(text).u8(block.flags);
        text += static_cast<std::uint32_t>(block.text.size());
    }
    for (const Block& block : blocks) file.text(block.text);
    const auto a = static_cast<std::uint32_t>(file.bytes().size());
    file.patch32le(27, a).patch32le(31, 0);
    file.u32le(0).u16le(85).u16le(10).u16le(10).fill(16).u16le(1000).fill(339 - 4 - 6 - 16 - 2);
    file.u16le(0).u16le(first).u32le(count < 0 ? static_cast<std::uint32_t>(blocks.size()) : count);
    return file.bytes();
}

std::string qa(const Bytes& file, TraceOptions options = {}) {
    return trace("RF67QA", file, options);
}

// Every step starts by sending each attribute, off ones too.
const std::string kOff = "</b></u></sup></sub></i></s>";

std::string code(int c) {
    return std::string{'\xff', static_cast<char>(c)};
}

TEST(QAndAWriteFilter, TextCodesAndAttributes) {
    struct Case {
        std::vector<Block> blocks;
        std::string expected;
    };
    const Case cases[] = {
        {{{"one" + code(1) + "two"}}, "one\ntwo"},
        {{{"a" + code(0x80) + "b" + code(0x90) + code(0x90) + "c"}}, "a<b>b</b></b>c"},
        {{{"x" + code(0x85) + "i" + code(0x95) + code(0x83) + "2" + code(0x93) + code(0x86) + "s" + code(0x96)}},
         "x<i>i</i><sup>2</sup><s>s</s>"},
        {{{"a" + code(4) + "b" + code(0x40) + "c" + code(0x30) + "xyd" + code(0x99) + "e"}}, "a<shy>b<page>cde"},
        {{{"first "}, {"second"}}, "first second"},  // blocks read on into one another
        {{}, ""},
    };
    for (const auto& [blocks, expected] : cases) EXPECT_EQ(qa(document(blocks)), kOff + expected) << expected;
}

TEST(QAndAWriteFilter, RefusesOtherFiles) {
    Bytes wrong = document({{"x"}});
    wrong[3] = 'Q';
    EXPECT_EQ(qa(wrong), "<refused -1>");
    EXPECT_EQ(qa(document({{"x"}}, 2)), "<refused -1>");  // the first block beyond the count
}

// A block's flags say which attributes are on at its start: those it does not name go off.
TEST(QAndAWriteFilter, BlockFlagsSetTheAttributes) {
    const std::string text = qa(document({{"a" + code(0x85), 0x01}, {"b", 0x02}, {"c", 0}}));
    EXPECT_EQ(text, "<b></u></sup></sub></i></s>a<i></b></i><u>b</u>c");
}

TEST(QAndAWriteFilter, IndentsAlignmentAndSpacing) {
    const std::string text = qa(document({{"a" + code(0x21) + "\x05\x08" + "   b" + code(0x22) + "\x04x" + code(1) +
                                               code(0x41) + "   c" + code(1) + code(0x24) + "2x" + "d" + code(1),
                                           0, 2, 1}}),
                                kParagraphs);
    // Margins 1 and 7.5 inches; the block's own columns start every paragraph.
    EXPECT_NE(text.find("<margins=1440,10800>"), std::string::npos) << text;
    EXPECT_NE(text.find("ab<indents=2160,576,2592>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<align=centre>c<indents=1728,144,1728>\n<align=left>"), std::string::npos) << text;
    EXPECT_NE(text.find("<spacing=3,480,0,0>d"), std::string::npos) << text;
}

// 120 blocks: the directory is read fifty records at a time.
TEST(QAndAWriteFilter, ManyBlocksThroughTheWindow) {
    std::vector<Block> blocks;
    std::string expected;
    for (int i = 0; i < 120; ++i) {
        blocks.push_back({"b" + std::to_string(i) + code(1)});
        expected += "b" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(qa(document(blocks)), kOff + expected);
}

// A block longer than the file: the document ends where the file does.
TEST(QAndAWriteFilter, EndOfFileInsideABlock) {
    ByteBuilder file;
    file.raw(document({{"abc"}})).patch16le(38 + 4, 60000);
    const std::string text = qa(file.bytes());
    EXPECT_EQ(text.rfind(kOff + "abc", 0), 0U) << text;
    EXPECT_EQ(text.find("<runaway>"), std::string::npos) << text;
}

}  // namespace
}  // namespace vistrel::test
