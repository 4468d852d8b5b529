// The plain-text filter, through its module.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vistrel::test
