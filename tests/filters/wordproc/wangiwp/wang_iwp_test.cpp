// The Wang IWP filter, through its module, on documents of pages in chains of blocks.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr std::size_t kBlock = 1024;
constexpr std::size_t kData = 1022;

struct AttributePair {
    unsigned count;
    unsigned code;
};

// A document: block 0 holds the page list, each page a chain of the blocks after it, in order.
class Document {
public:
    // The page's text, its end marker and its runs as they lie in the file, the closing one last.
    Document& page(const std::string& text, const std::vector<AttributePair>& runs = {{0xff, 0xff}}) {
        std::string data = text + "\x1f\xff"s;
        for (const AttributePair& run : runs) data += {static_cast<char>(run.count), static_cast<char>(run.code)};
        pages_.push_back(blocks_.size() + 1);
        for (std::size_t at = 0; at == 0 || at < data.size(); at += kData) {
            std::string block = data.substr(at, kData);
            block.resize(kData, '\0');
            const bool last = at + kData >= data.size();
            const std::size_t next = last ? 0xffff : blocks_.size() + 2;
            block += {static_cast<char>(next & 0xff), static_cast<char>(next >> 8)};
            blocks_.push_back(block);
        }
        return *this;
    }
    // Links a page's last block back to its first.
    Document& cycle() {
        std::string& last = blocks_.back();
        last[kData] = static_cast<char>(pages_.back() & 0xff);
        last[kData + 1] = static_cast<char>(pages_.back() >> 8);
        return *this;
    }
    std::string str() const {
        ByteBuilder b;
        b.padTo(256).u16le(static_cast<unsigned>(pages_.size())).u16le(0);
        for (std::size_t i = 0; i < 2; ++i) b.u16le(i < pages_.size() ? static_cast<unsigned>(pages_[i]) : 0);
        b.u16le(0);
        for (std::size_t i = 2; i < pages_.size(); ++i) b.u16le(static_cast<unsigned>(pages_[i]));
        b.u16le(0xffff).padTo(kBlock);
        std::string file = b.str();
        for (const std::string& block : blocks_) file += block;
        return file;
    }

private:
    std::vector<std::size_t> pages_;
    std::vector<std::string> blocks_;
};

std::string wang(const Document& doc, TraceOptions options = {}) {
    return trace("RF70IWP", doc.str(), options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Case {
    std::string text;
    std::string expected;
};

TEST(WangIwpFilter, TextBytesAndPages) {
    const Case cases[] = {
        {"one\x83two\x88x\x82y\xabz", "one\ntwo x\ty<nbsp>z"},
        {"a\x1f"
         "b\x01"
         "c",
         "a\nbc"},  // a lone 0x1F ends the paragraph and the byte after it is read
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(wang(Document().page(text)), expected) << text;
    EXPECT_EQ(wang(Document().page("first").page("second").page("third")), "first<page>\nsecond<page>\nthird");
    EXPECT_EQ(wang(Document()), "");
    EXPECT_EQ(wang(Document().page(std::string(1500, 'a') + "b")), std::string(1500, 'a') + "b");
}

TEST(WangIwpFilter, RunsGiveAttributesFromTheLastPairBack) {
    const Case cases[] = {
        // The closing pair gives the first run, in the attributes in force.
        {"0123456789uuuBBBBBzz", "0123456789<u>uuu<b></u>BBBBBzz"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(wang(Document().page(text, {{5, 18}, {3, 1}, {10, 0xff}})), expected);
    }
    // Code 22: bold, raised and underlined; a code outside the table leaves bold; code 0 ends it all.
    EXPECT_EQ(wang(Document().page("ab"
                                   "cd"
                                   "ef"
                                   "gh",
                                   {{2, 0}, {2, 30}, {2, 22}, {2, 0xff}})),
              "ab<b><u><sup>cd</u></sup>ef</b>gh");
    // A lone 0x1F in the last block before the end marker is text, not where the pairs begin.
    EXPECT_EQ(wang(Document().page("a\x1f"
                                   "bcd",
                                   {{2, 1}, {3, 0xff}})),
              "a\nb<u>cd");
    // Runs go on across the blocks of a chain.
    const std::string longText = std::string(1030, 'a') + "bb";
    EXPECT_EQ(wang(Document().page(longText, {{2, 1}, {255, 0}, {255, 0}, {255, 0}, {255, 0}, {10, 0xff}})),
              std::string(1030, 'a') + "<u>bb");
}

TEST(WangIwpFilter, RulersAndTabs) {
    const std::string ruler =
        "\x86"
        "2" +
        std::string(10, ' ') + "\x82" + std::string(5, ' ') + "\x83";
    EXPECT_EQ(wang(Document().page(ruler + "x"), kParagraphs),
              "<margins=0,11520><align=left><indents=0,0,0><tabs=1@1872/32><margins=0,2592><spacing=3,480,0,0>x");
    const std::string five =
        "\x86"
        "1" +
        std::string(4, ' ') +
        "\x82"
        "\x82" +
        std::string(3, ' ') + "\x83";
    const std::string indented = wang(Document().page(five + "\x84"
                                                             "a\x84"
                                                             "b\x83"
                                                             "c"),
                                      kParagraphs);
    EXPECT_NE(indented.find("<indents=1008,0,1008>a\t<indents=1152,0,0>b\n<indents=0,0,0>c"), std::string::npos)
        << indented;
    const std::string decimal = wang(Document().page(five + "a\x82"
                                                            "b\x85"
                                                            "1.5\x83"
                                                            "c"),
                                     kParagraphs);
    EXPECT_NE(decimal.find("a\tb<tabs=1@1008/32 4@1152/32>\t1.5"), std::string::npos) << decimal;
    const std::string centred = wang(Document().page("\x81title\x83"
                                                     "body"),
                                     kParagraphs);
    EXPECT_NE(centred.find("<align=centre>title\n<align=left>body"), std::string::npos) << centred;
}

// Runs, alignment, indents and aligned tabs in every restored chunk as in the straight read.
TEST(WangIwpFilter, RestoredChunksKeepRunsAndLayout) {
    std::string text;
    std::vector<AttributePair> runs;
    for (int i = 0; i < 150; ++i) {
        text += "w" + std::to_string(i % 10) + "\x83";
        runs.insert(runs.begin(), {3, static_cast<unsigned>(i % 3 == 0 ? 18 : i % 3 == 1 ? 1 : 0)});
    }
    runs.back().code = 0xff;
    const std::string five =
        "\x86"
        "1" +
        std::string(4, ' ') +
        "\x82"
        "\x82" +
        std::string(3, ' ') + "\x83";
    const Document docs[] = {
        Document().page(text, runs),
        Document()
            .page("\x81"
                  "centred\x83"
                  "plain\x83"
                  "more")
            .page("\x84"
                  "indent\x83"
                  "plain"),
        Document().page(five + "a\x82"
                               "b\x85"
                               "1.5\x83"
                               "next\x82"
                               "c\x83"
                               "end"),
        Document()
            .page("a\x1f"
                  "bc\x83"
                  "de",
                  {{2, 2}, {2, 20}, {3, 0xff}})
            .page("p2 text\x83"
                  "x",
                  {{4, 19}, {6, 0xff}}),
    };
    for (const Document& doc : docs) {
        const TempFile file(doc.str());
        const std::vector<std::string> faults = checkResume("RF70IWP", file.path());
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

TEST(WangIwpFilter, ACyclicChainEnds) {
    const std::string text = trace("RF70IWP", Document().page("loop").cycle().page("after").str());
    EXPECT_EQ(text.substr(0, 4), "loop");
    EXPECT_EQ(text.find("<runaway>"), std::string::npos);
}

// The report the filter check reads: three pages, each opening with its format line of tab stops. The first
// holds a centred title, a table on tabs and decimal tabs, and an indented paragraph, with runs of attributes;
// the second, sixty times a sentence over two blocks; the third, super- and subscripts.
TEST(WangIwpFilter, FixtureIsItsRecipe) {
    const auto spaces = [](std::size_t n) { return std::string(n, ' '); };
    Document doc;
    doc.page(
        "\x86"
        "1" +
            spaces(9) + "\x82" + spaces(14) + "\x82" + spaces(10) + "\x82" + spaces(30) +
            "\x83\x81Quarterly Report\x83The figures for the quarter are in.\x83Region\x82Target\x85"
            "12.5\x83"
            "North\x82"
            "100\x85"
            "3.75\x83\x84"
            "An indented paragraph that keeps its indent.\x83Plain again.",
        {{100, 0}, {6, 18}, {36, 0}, {86, 0xff}});
    std::string doubled =
        "\x86"
        "2" +
        spaces(20) + "\x82" + spaces(40) + "\x83";
    for (int k = 0; k < 60; ++k) doubled += "Double spaced text ";
    doc.page(doubled +
                 "\x83"
                 "End of page two.",
             {{255, 0}, {255, 0}, {255, 0}, {255, 0}, {255, 0}, {255, 0}, {40, 19}, {30, 0}, {30, 1}, {40, 0xff}});
    doc.page(
        "\x86"
        "0" +
            spaces(60) +
            "\x83Last page: H2O and E=mc2\x1f"
            "done.",
        {{20, 0}, {1, 3}, {10, 0}, {1, 6}, {74, 0xff}});
    holdFixtureRecipe("RF70IWP", "report.iwp", ByteBuilder().text(doc.str()).bytes());
}

}  // namespace
}  // namespace vistrel::test
