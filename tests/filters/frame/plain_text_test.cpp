// The plain-text filter, through its module.
#include <gtest/gtest.h>

#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string plain(std::string_view file) {
    return trace("RF70ASC8", file);
}

TEST(PlainTextFilter, LineEndsControlsAndSpecials) {
    const struct {
        std::string_view file;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"a\r\nb\n\rc\rd\ne", "a\nb\nc\nd\ne"},
        {"a\r\rb\n\nc", "a\n\nb\n\nc"},
        {std::string_view("x\0y\x1az", 5), "xyz"},
        {"a\tb\fc", "a\tb<page>c"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(plain(file), expected) << file;
}

TEST(PlainTextFilter, CutsLongLinesAndRunsOfTabs) {
    const std::string line(3000, 'x');
    EXPECT_EQ(plain(line), std::string(2049, 'x') + "\n" + std::string(951, 'x'));
    EXPECT_EQ(plain(std::string(11, '\t') + "y"), std::string(11, '\t') + "\ny");
}

TEST(PlainTextFilter, HighBytesAreOemCharacters) {
    // Code page 437: 0x82 is é, 0xE1 is ß, and box drawing has no ANSI form.
    EXPECT_EQ(plain("\x82t\xe1\xc4\xb3"), "\xc3\xa9t\xc3\x9f-|");
}

// The files the filter check reads: every kind of line end, a line longer than a paragraph holds, a run of tabs,
// and every byte value once.
TEST(PlainTextFilter, FixturesAreTheirRecipes) {
    const std::string lines =
        "First line of a plain file.\r\nSecond line\twith a tab.\r\n\r\n"
        "After an empty line, a form feed:\fand CR alone\rand LF alone\nLF CR pair\n\rend without a line end";
    holdFixtureRecipe("RF70ASC8", "lines.txt", ByteBuilder().text(lines).bytes());
    ByteBuilder everything;
    everything.fill(3000, 'x').text("\r\n").fill(12, '\t').text("tabs\r\n");
    for (unsigned b = 0; b < 256; ++b) everything.u8(b);
    holdFixtureRecipe("RF70ASC8", "long-lines-and-every-byte.txt", everything.bytes());
}

}  // namespace
}  // namespace vistrel::test
