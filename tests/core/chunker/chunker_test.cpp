// The chunker driven by the plain-text filter: chunks are cut at paragraph starts or continued inside long
// paragraphs, and every chunk made again from its saved position is the chunk first made.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"

namespace vistrel::test {
namespace {

std::string lines(int count, int width) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        for (int c = 0; c < width; ++c) text += static_cast<char>('a' + (k + c) % 26);
        text += "\r\n";
    }
    return text;
}

TEST(Chunker, CutsAtParagraphsAndMakesEveryChunkAgain) {
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"short paragraphs", lines(400, 60)},
        {"one long paragraph", std::string(20000, 'x')},
        {"long and short mixed", lines(50, 3000) + lines(100, 10)},
        {"empty", ""},
    };
    for (const auto& [name, file] : cases) {
        const TempFile temp(file);
        const auto faults = checkChunker("RF70ASC8", temp.path());
        EXPECT_TRUE(faults.empty()) << name << ": " << (faults.empty() ? "" : faults.front());
    }
}

TEST(Chunker, ChunksHoldWholeParagraphsAndAllTheText) {
    const TempFile temp(std::string(9000, 'y'));
    ChunkerRun run("RF70ASC8", temp.path());
    ASSERT_TRUE(run.ready());
    ASSERT_TRUE(run.readAll());
    const SectionInfo info = run.section(0);
    EXPECT_STREQ(info.name, "Document 1");
    EXPECT_TRUE(info.flags & kSectionComplete);
    ASSERT_GE(info.lastChunk, 2);
    EXPECT_FALSE(run.entry(0, 1).flagsB & kChunkContinuation) << "a chunk cut at a paragraph start";
    std::string text;
    for (WORD k = 0; k <= info.lastChunk; ++k) {
        const std::vector<BYTE> chunk = run.chunk(0, k);
        ASSERT_FALSE(chunk.empty());
        EXPECT_LE(run.entry(0, k).text.length, kChunkLimit);
        text += chunkText(chunk, run.entry(0, k).text.length);
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), 'y'), 9000);
}

TEST(Chunker, EmptyFileLeavesSectionWithoutData) {
    const TempFile temp(std::string{});
    ChunkerRun run("RF70ASC8", temp.path());
    ASSERT_TRUE(run.readAll());
    EXPECT_TRUE(run.section(0).flags & kSectionNoData);
    EXPECT_FALSE(run.step()) << "after the end no step runs";
}

}  // namespace
}  // namespace vistrel::test
