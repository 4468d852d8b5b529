// The MacWrite II filter, through its module: the block chains, runs and paragraphs, rulers, damage.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/mac/fixture.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr unsigned kBlock = 256;

Bytes fixed(int whole, unsigned fraction = 0) {
    return ByteBuilder().u16be(static_cast<unsigned>(whole) & 0xFFFF).u16be(fraction).bytes();
}

struct Run {
    unsigned index;  // of the format or the ruler
    unsigned count;
};

struct RulerRecipe {
    unsigned align = 0;
    int left = 0, firstLine = 0, right = 0;  // points at 72 units an inch
    int line = 0;
    unsigned lineUnit = 0xFF;
    std::vector<int> tabs;  // points from the margin
};

// A MacWrite II document at 72 units an inch, its margins an inch, one column: the header blocks, the
// structure chain from block 3, the text structure and the text blocks, each chain laid into blocks of its own
// that link to the next.
class MacWriteFile {
public:
    std::vector<std::array<unsigned, 3>> formats = {{3, 24, 0}};  // font, size, style
    std::vector<RulerRecipe> rulers = {RulerRecipe{}};
    std::vector<Run> runs, paragraphs;
    std::vector<std::string> texts;  // one per text block
    bool extent = false;             // the structure chain goes on in an extent of blocks

    Bytes bytes() const {
        std::vector<Bytes> blocks(2, Bytes(kBlock, 0));
        header(blocks);
        Bytes withWindow = structureStream();
        const std::size_t windowAt = withWindow.size();
        ByteBuilder window;
        window.fill(38).u16be(0).fill(42).u32be(1).u16be(2);  // one window record, its text block patched in
        for (const std::uint8_t b : window.bytes()) withWindow.push_back(b);
        std::vector<Bytes> trial = blocks;
        layStructure(trial, withWindow);
        const auto textStructureBlock = static_cast<unsigned>(trial.size() + 1);
        withWindow[windowAt + 38] = static_cast<std::uint8_t>(textStructureBlock >> 8);
        withWindow[windowAt + 39] = static_cast<std::uint8_t>(textStructureBlock);
        layStructure(blocks, withWindow);
        unsigned textLength = 0;
        for (const std::string& t : texts) textLength += static_cast<unsigned>(t.size());
        const unsigned firstTextBlock = textStructureBlock + blocksFor(textStructure(0), 4);
        lay(blocks, textStructure(firstTextBlock), 4, ByteBuilder().u32be(textLength).bytes());
        for (const std::string& t : texts) {
            Bytes block(kBlock, 0);
            std::copy(t.begin(), t.end(), block.begin());
            blocks.push_back(block);
        }
        ByteBuilder out;
        for (const Bytes& b : blocks) out.raw(b);
        return out.bytes();
    }

private:
    static unsigned blocksFor(const Bytes& stream, unsigned startOffset) {
        const unsigned first = 254 - startOffset;
        return stream.size() <= first ? 1 : 1 + static_cast<unsigned>((stream.size() - first + 253) / 254);
    }

    // A stream from startOffset of a new block on, each block's last two bytes linking to the next.
    static void lay(std::vector<Bytes>& blocks, const Bytes& stream, unsigned startOffset, const Bytes& lead) {
        std::size_t at = 0;
        unsigned offset = startOffset;
        Bytes block(kBlock, 0);
        std::copy(lead.begin(), lead.end(), block.begin());
        for (;;) {
            while (offset < 254 && at < stream.size()) block[offset++] = stream[at++];
            const auto next = static_cast<unsigned>(blocks.size() + 2);  // blocks count from 1
            block[254] = static_cast<std::uint8_t>(next >> 8);
            block[255] = static_cast<std::uint8_t>(next);
            blocks.push_back(block);
            if (at >= stream.size()) return;
            block.assign(kBlock, 0);
            offset = 0;
        }
    }

    void layStructure(std::vector<Bytes>& blocks, const Bytes& stream) const {
        const Bytes lead = ByteBuilder().u32be(0).bytes();
        if (!extent) return lay(blocks, stream, 4, lead);
        // Block 3 links to an extent: its first block starts with the count of its blocks, the blocks run on
        // into one another, and the last ends with a link again.
        Bytes first(kBlock, 0);
        std::copy(lead.begin(), lead.end(), first.begin());
        std::size_t at = 0;
        for (unsigned offset = 4; offset < 254 && at < stream.size();) first[offset++] = stream[at++];
        const auto start = static_cast<unsigned>(blocks.size() + 2);
        first[254] = static_cast<std::uint8_t>((0x10000 - start) >> 8);
        first[255] = static_cast<std::uint8_t>(0x10000 - start);
        blocks.push_back(first);
        const std::size_t rest = stream.size() - at;
        unsigned count = 2;
        while (254 + 256 * (count - 2) + 254 < rest) ++count;
        for (unsigned i = 0; i < count; ++i) {
            Bytes block(kBlock, 0);
            unsigned offset = 0;
            if (i == 0) {
                block[0] = static_cast<std::uint8_t>(count >> 8);
                block[1] = static_cast<std::uint8_t>(count);
                offset = 2;
            }
            const unsigned end = i + 1 == count ? 254 : 256;
            while (offset < end && at < stream.size()) block[offset++] = stream[at++];
            if (i + 1 == count) {
                const auto next = static_cast<unsigned>(blocks.size() + 2);
                block[254] = static_cast<std::uint8_t>(next >> 8);
                block[255] = static_cast<std::uint8_t>(next);
            }
            blocks.push_back(block);
        }
    }

    static void header(std::vector<Bytes>& blocks) {
        ByteBuilder h;
        h.u16be(0x2E).u16be(0x2E).padTo(148).u16be(1).padTo(154).raw(fixed(612)).padTo(166).raw(fixed(72));
        h.raw(fixed(72)).u16be(1).raw(fixed(0)).padTo(264).u16be(72).padTo(512);
        const Bytes& b = h.bytes();
        std::copy(b.begin(), b.begin() + kBlock, blocks[0].begin());
        std::copy(b.begin() + kBlock, b.end(), blocks[1].begin());
    }

    Bytes structureStream() const {
        ByteBuilder s;
        s.u32be(0).u16be(0);
        s.u32be(static_cast<unsigned>(formats.size() * 10));
        for (const auto& [font, size, style] : formats) s.u16be(0).u16be(font).u16be(size).u16be(style).u16be(0);
        s.u32be(static_cast<unsigned>(rulers.size() * 202));
        for (const RulerRecipe& r : rulers) {
            s.u16be(0).u16be(r.align).u16be(0).raw(fixed(r.left)).raw(fixed(r.firstLine)).raw(fixed(r.right));
            s.raw(fixed(r.line)).raw(fixed(0)).raw(fixed(0)).u32be(r.lineUnit).u32be(0).u32be(0);
            for (std::size_t k = 0; k < 20; ++k) {
                s.u8(0).u8(' ');
                if (k < r.tabs.size()) {
                    s.raw(fixed(r.tabs[k]));
                } else {
                    s.u32be(0xFFFFFFFF);
                }
                s.u8('.').u8(0);
            }
        }
        for (int i = 0; i < 2; ++i) s.fill(101).u16be(2);
        return s.bytes();
    }

    Bytes textStructure(unsigned firstTextBlock) const {
        ByteBuilder s;
        s.u32be(static_cast<unsigned>(texts.size() * 4));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            s.u16be(firstTextBlock + static_cast<unsigned>(i)).u16be(static_cast<unsigned>(texts[i].size()));
        }
        for (const auto* list : {&runs, &paragraphs}) {
            s.u32be(static_cast<unsigned>(list->size() * 6));
            for (const Run& r : *list) s.u16be(r.index).u32be(r.count);
        }
        return s.bytes();
    }
};

std::string macwrite(const MacWriteFile& file, TraceOptions options = {}) {
    return trace("RF70MCW", file.bytes(), options);
}

MacWriteFile twoParagraphs() {
    MacWriteFile f;
    f.formats.push_back({3, 24, 0x01});
    f.texts = {"Plain ", "bold\rNext\r"};
    f.runs = {{0, 6}, {1, 5}, {0, 5}};
    f.paragraphs = {{0, 11}, {0, 5}};
    return f;
}

TEST(MacWriteFilter, RunsParagraphsAndTextBlocks) {
    EXPECT_EQ(macwrite(twoParagraphs()), "Plain <b>bold</b>\nNext\n");
    // Characters through the PC table (0xA5, the bullet, is character 7 of the PC set), and the codes of the
    // text.
    MacWriteFile f;
    f.texts = {std::string("\x8e\xa5\xd2q\xd5\x09-\x02\x0c\x1f\r")};
    f.runs = {{0, 11}};
    f.paragraphs = {{0, 11}};
    EXPECT_EQ(macwrite(f), "\xc3\xa9\x07\"q'\t-<pagenum><page><shy>\n");
}

TEST(MacWriteFilter, HardSpacesOfAStyleAndUnchangedFormats) {
    MacWriteFile f;
    f.formats.push_back({3, 24, 0x80});
    f.formats.push_back({3, 24, 0});
    f.texts = {"a b-c d\r"};
    f.runs = {{1, 4}, {0, 2}, {2, 2}};
    f.paragraphs = {{0, 8}};
    // The last two runs have equal formats: nothing is written between them.
    const std::string fonts = macwrite(f, {.fonts = true});
    EXPECT_EQ(fonts.find("<size", fonts.find("<size") + 1), std::string::npos) << fonts;
    EXPECT_EQ(macwrite(f), "a<nbsp>b<nbhy>c d\n");
}

TEST(MacWriteFilter, RulersGiveIndentsSpacingAlignmentAndTabs) {
    MacWriteFile f = twoParagraphs();
    RulerRecipe hanging;
    hanging.align = 1;
    hanging.left = 72;
    hanging.firstLine = -36;
    hanging.line = 12;
    hanging.lineUnit = 0;
    hanging.tabs = {72};
    f.rulers.push_back(hanging);
    f.paragraphs = {{0, 11}, {1, 5}};
    const std::string out = macwrite(f, {.paragraphs = true});
    // The first ruler's missing tabs are the default ones, every half inch less a tenth.
    EXPECT_NE(out.find("<tabs=1@576/32 1@1296/32"), std::string::npos) << out;
    EXPECT_NE(out.find("<spacing=2,240,0,0>"), std::string::npos) << out;
    // The second: a hanging first line left of the indent, centred, a line of 12 points exactly.
    EXPECT_NE(out.find("<indents=1440,0,720>"), std::string::npos) << out;
    EXPECT_NE(out.find("<spacing=3,180,0,0>"), std::string::npos) << out;
    EXPECT_NE(out.find("<align=centre>"), std::string::npos) << out;
    EXPECT_NE(out.find("<tabs=1@1296/32>Next"), std::string::npos) << out;
}

TEST(MacWriteFilter, FormatAndRulerIndexesAreCheckedAgainstTheirTables) {
    MacWriteFile f;
    f.formats.push_back({3, 24, 0x02});
    f.texts = {"abc\r"};
    // Three runs but two formats: index 2 is beyond the table and leaves italic in force; a paragraph with
    // ruler 5 of one keeps the ruler.
    f.runs = {{1, 1}, {2, 1}, {0, 2}};
    f.paragraphs = {{5, 4}};
    EXPECT_EQ(macwrite(f), "<i>ab</i>c\n");
}

TEST(MacWriteFilter, StructureChainsThroughAnExtent) {
    MacWriteFile f = twoParagraphs();
    f.extent = true;
    EXPECT_EQ(macwrite(f), "Plain <b>bold</b>\nNext\n");
}

TEST(MacWriteFilter, BehindAMacBinaryHeader) {
    const Bytes doc = twoParagraphs().bytes();
    const Bytes file = ByteBuilder().u8(0).padTo(65).text("MW2DMWII").padTo(128).raw(doc).bytes();
    EXPECT_EQ(trace("RF70MCW", file), "Plain <b>bold</b>\nNext\n");
}

TEST(MacWriteFilter, DamagedStructureIsABadFile) {
    Bytes file = twoParagraphs().bytes();
    file[1] = 0x2F;
    EXPECT_EQ(trace("RF70MCW", file), "<refused -2>");
    EXPECT_EQ(trace("RF70MCW", std::string_view("short")), "<refused -2>");
}

// The fixture of the filter check: every kind of unit, where a read step can stop between them.
Bytes sampler() {
    MacWriteFile f = twoParagraphs();
    RulerRecipe centred;
    centred.align = 1;
    centred.left = 18;
    f.rulers.push_back(centred);
    f.texts = {"Plain ", "bold\rNext\rCentred\rLast\r"};
    f.runs = {{0, 6}, {1, 5}, {0, 18}};
    f.paragraphs = {{0, 11}, {0, 5}, {1, 8}, {0, 5}};
    return f.bytes();
}

TEST(MacWriteFilter, FixtureMatchesItsRecipe) {
    holdsRecipe("RF70MCW/sampler.mw2", sampler());
}

}  // namespace
}  // namespace vistrel::test
