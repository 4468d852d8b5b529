// The text reader through its exports, on files that identification leaves unrecognised and the plain-text
// filter reads: blocks and the carry between them, starting again, result codes, and nothing left behind.
#include <filesystem>

#include "tests/core/textreader/reader_driver.h"

namespace vistrel::test {
namespace {

const TextReaderModule& moduleReader() {
    static const TextReaderModule loaded("KX70TX.DLL");
    return loaded;
}

std::vector<Block> blocks(const std::string& path, uint32_t size) {
    return readBlocks(moduleReader(), path, size);
}

Block read(uint16_t handle, uint32_t size, bool first = false) {
    return readBlock(moduleReader(), handle, size, first);
}

std::string joined(const std::vector<Block>& all) {
    std::string text;
    for (const Block& block : all) text += block.text;
    return text;
}

class TextReader : public NothingLeftBehind {
protected:
    const TextReaderModule& reader() const override { return moduleReader(); }
};

TEST_F(TextReader, BlocksAndTheCarryBetweenThem) {
    const struct {
        std::string file;
        uint32_t size;
        std::vector<Block> expected;
    } cases[] = {
        // The block fills at its last byte: the line end after it comes with the next block.
        {"abcd\nef", 4, {{"abcd", 0}, {"\ref\r", -6}}},
        // The carried text fills the next block exactly, and nothing is read in it.
        {"abcdefg\nxy", 4, {{"abcd", 0}, {"efg\r", 0}, {"xy\r", -6}}},
        // A paragraph longer than several blocks is handed out from the carry buffer block by block.
        {"abcdefghij\nk", 3, {{"abc", 0}, {"def", 0}, {"ghi", 0}, {"j\rk", 0}, {"\r", -6}}},
        {"one\ntwo\n", 100, {{"one\rtwo\r\r", -6}}},
        {"caf\x82", 100, {{"caf\xE9\r", -6}}},  // OEM text becomes ANSI
    };
    for (const auto& [file, size, expected] : cases) {
        const TempFile fixture(file);
        EXPECT_EQ(blocks(fixture.path(), size), expected) << file << " in blocks of " << size;
    }
}

TEST_F(TextReader, EveryBlockSizeGivesTheSameText) {
    std::string file;
    for (int line = 0; line < 40; ++line)
        file += std::string(line * 7 % 50, static_cast<char>('a' + line % 26)) + "\r\n";
    file += std::string(5000, 'z');  // cut by the filter into paragraphs of 2049
    const TempFile fixture(file);
    const std::string whole = joined(blocks(fixture.path(), 1 << 20));
    ASSERT_GT(whole.size(), file.size() - 100);
    for (const uint32_t size : {1u, 2u, 3u, 7u, 64u, 2049u, 2050u, 4096u}) {
        const auto all = blocks(fixture.path(), size);
        EXPECT_EQ(joined(all), whole) << size;
        EXPECT_EQ(all.back().result, VISTREL_TEXT_END) << size;
        for (std::size_t n = 0; n + 1 < all.size(); ++n) EXPECT_LE(all[n].text.size(), size);
    }
}

TEST_F(TextReader, FirstBlockStartsTheTextAgain) {
    const TempFile fixture("first\nsecond\nthird\n");
    uint16_t handle = 0;
    ASSERT_EQ(moduleReader().open(fixture.path().c_str(), &handle), VISTREL_TEXT_OK);
    const Block first = read(handle, 5, true);
    EXPECT_EQ(first, (Block{"first", 0}));
    EXPECT_EQ(read(handle, 5), (Block{"\rseco", 0}));
    EXPECT_EQ(read(handle, 5, true), first);
    while (read(handle, 5).result == VISTREL_TEXT_OK) {
    }
    EXPECT_EQ(read(handle, 5), (Block{"", VISTREL_TEXT_END})) << "after the end, the end again";
    EXPECT_EQ(read(handle, 5, true), first);
    moduleReader().close(handle);

    ASSERT_EQ(moduleReader().open(fixture.path().c_str(), &handle), VISTREL_TEXT_OK);
    EXPECT_EQ(read(handle, 5), first) << "reading may begin with the next block";
    EXPECT_EQ(read(handle, 5, true), first) << "and the first block then starts again";
    moduleReader().close(handle);
}

TEST_F(TextReader, ResultCodes) {
    const TempFile fixture("text");
    uint16_t handle = 0;
    EXPECT_EQ(moduleReader().open((fixture.directory() + "missing").c_str(), &handle), VISTREL_TEXT_CANNOT_OPEN);
    EXPECT_EQ(moduleReader().open(fixture.directory().c_str(), &handle), VISTREL_TEXT_CANNOT_OPEN);
    EXPECT_EQ(moduleReader().open(nullptr, &handle), VISTREL_TEXT_CANNOT_OPEN);

    ASSERT_EQ(moduleReader().open(fixture.path().c_str(), &handle), VISTREL_TEXT_OK);
    EXPECT_EQ(read(handle, 0, true), (Block{"", VISTREL_TEXT_OK})) << "a block of no bytes holds nothing";
    EXPECT_EQ(read(handle, 100), (Block{"text\r", VISTREL_TEXT_END}));
    moduleReader().close(handle);
    EXPECT_EQ(read(handle, 100), (Block{"", VISTREL_TEXT_ABANDONED})) << "a closed handle is refused";
    moduleReader().close(handle);  // and closing it again does nothing
}

TEST_F(TextReader, PathsWithBlanksAndHighBytesOfAnyLength) {
    const TempFile base("");
    const std::string deep = base.directory() + std::string(200, 'p') + "/a dir \xC3\xA9\xFF/";
    std::filesystem::create_directories(deep);
    const TempFile text("long path\n");
    std::filesystem::copy_file(text.path(), deep + "name with blanks.txt");
    EXPECT_EQ(blocks(deep + "name with blanks.txt", 100), (std::vector<Block>{{"long path\r\r", -6}}));
}

}  // namespace
}  // namespace vistrel::test
