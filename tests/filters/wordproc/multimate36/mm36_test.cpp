// The MultiMate 3.6 and Advantage II filter, through its module, on documents made from their pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/fileid/recognisers.h"
#include "tests/core/fileid/ask.h"
#include "tests/filters/wordproc/multimate/mm_files.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

const std::string kEndOfPage = "\x00"s;

std::string mm36(const Bytes& file, TraceOptions options = {}, WORD formatId = 0) {
    return trace("RF67MM", file, options, formatId);
}

// Pages whose table entry is empty are passed over; the text and the page parity go on after them.
TEST(MultiMate36Filter, PagesAfterAnEmptyPageAreRead) {
    const Bytes file = mm36Document(
        {{mmFirstFormatLine() + "one" + kEndOfPage}, {"", true}, {"two" + kEndOfPage}, {"three\xc1"}, {"four"}});
    EXPECT_EQ(mm36(file), "one\ntwo\nthree<page>\nfour");
    EXPECT_EQ(mm36(file, {}, static_cast<WORD>(FormatId::MultiMateAdvantage2)), "one\ntwo\nthree<page>\nfour");
}

// A page whose chain comes back on itself ends before the block it comes back to: each block's text is read
// once, and a step that stops inside it resumes there.
TEST(MultiMate36Filter, ChainCycleEnds) {
    const std::size_t xs = 510 - mmFirstFormatLine().size() - 1;  // both blocks' text runs to their ends
    // Block 3 follows block 2, and then itself or block 2.
    for (const BYTE back : {2, 3}) {
        Bytes file = mm36Document({{mmFirstFormatLine() + std::string(xs, 'x') + "\xae" + std::string(510, 'y')}});
        file[768 + 3] = back;
        const std::string text = mm36(file);
        EXPECT_EQ(text, std::string(xs, 'x') + "\n" + std::string(510, 'y')) << static_cast<int>(back);
        const TempFile stored(file);
        EXPECT_EQ(checkResume("RF67MM", stored.path()), std::vector<std::string>{}) << static_cast<int>(back);
    }
}

// The layout gives margins, indents and tabs; the spacing comes from the format line alone.
TEST(MultiMate36Filter, LayoutWithoutSpacing) {
    const std::string text = mm36(mm36Document({{mmFirstFormatLine() + "a\x04"
                                                                       "b"}}),
                                  {.paragraphs = true});
    EXPECT_NE(text.find("a\n<margins=0,10080><indents=1440,0,1440><tabs=1@2880 1@4320>b"), std::string::npos) << text;
}

// A step restored on a later page reads the format line in force again, also where it runs across a block end
// of an earlier page.
TEST(MultiMate36Filter, ResumesUnderAFormatLineAcrossBlocks) {
    const std::string line =
        "\xb3"
        "1" +
        std::string(8, '-') + "[" + std::string(9, '-') + "\xaf" + std::string(19, '-') + "\xaf" + std::string(9, '-') +
        "]\xae";
    std::string first = mmFirstFormatLine();
    first += std::string(510 - first.size() - 20, 'a') + line + "b\xae" + kEndOfPage;
    const TempFile file(mm36Document({{first},
                                      {"c\xae"
                                       "d\xae"
                                       "e"}}));
    EXPECT_EQ(checkResume("RF67MM", file.path()), std::vector<std::string>{});
}

TEST(MultiMate36Filter, RefusesWhatIsNoDocument) {
    Bytes unusedTable = mm36Document({{mmFirstFormatLine() + "x"}});
    unusedTable[1023] = 0xFF;
    EXPECT_EQ(mm36(unusedTable).rfind("<refused", 0), 0u);
    Bytes noFirstBlock = mm36Document({{mmFirstFormatLine() + "x"}});
    noFirstBlock[512] = 1;
    EXPECT_EQ(mm36(noFirstBlock).rfind("<refused", 0), 0u);
}

// The fixture of the filter check: a header, attributes, a page of two blocks, an empty page and columns.
Bytes sampler() {
    std::string first = mmFirstFormatLine();
    first +=
        "\xd7"
        "Memo\xd7\xae"
        "To all: \xb2"
        "read\xb2 this.\xae"
        "Sum\xfe"
        "3.25\xae";
    first += std::string(500, 'm') + "\xae" + kEndOfPage;
    std::string columns =
        "\xff\x03\xb3"
        "1" +
        std::string(8, '-') + "[" + std::string(19, '-') + "]2\xae";
    columns +=
        "one\x1b"
        "two\xae" +
        kEndOfPage;
    return mm36Document({{first},
                         {"", true},
                         {columns},
                         {"\xc5"
                          "gone\xc5 last"}});
}

TEST(MultiMate36Filter, FixtureIsItsRecipeAndIdentified) {
    const std::string path = std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/RF67MM/memo.mm";
    const Bytes recipe = sampler();
    if (std::getenv("VISTREL_WRITE_FIXTURES")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(recipe.data()), static_cast<std::streamsize>(recipe.size()));
    }
    EXPECT_EQ(readFile(path), recipe) << path << " differs from its recipe";
    EXPECT_EQ(ask(fileid::multiMate, recipe), FormatId::MultiMate36);
    EXPECT_EQ(ask(fileid::multiMate, mm36Document({{mmFirstFormatLine()}}, 'A')), FormatId::MultiMateAdvantage2);
    const std::string text = traceFile("RF67MM", path);
    EXPECT_NE(text.find("To all: <b>read</b> this.\nSum\t3.25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("one\ntwo\n\n<s>gone</s> last"), std::string::npos) << text;
}

}  // namespace
}  // namespace vistrel::test
