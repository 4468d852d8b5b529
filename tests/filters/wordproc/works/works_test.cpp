// The Works filter, through its module, on documents built from recipes.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr unsigned kDos = 1049, kWindows = 1068, kWindows3 = 1093;
// A read step sends every attribute, on or off, before its text.
constexpr std::string_view kStepStart = "</b></i></s></u></sub></sup>";

// A plain Works document: the header, then the text at 256; no property pages, so every run has the defaults.
Bytes worksFile(std::string_view text) {
    ByteBuilder b;
    b.padTo(34).u32le(256).u32le(static_cast<std::uint32_t>(256 + text.size() + 2));
    b.padTo(104).u16le(1440).u16le(1440).u16le(0).u16le(12240);
    b.padTo(256).text(text).text("\r\n");
    return b.bytes();
}

TEST(WorksFilter, CharactersOfEachKind) {
    const struct {
        unsigned format;
        std::string_view text;
        std::string expected;
    } cases[] = {
        {kDos, "one\ntwo", "one\ntwo"},
        {kDos, "a\rb\tc", "ab\tc"},
        {kDos, "hard\xc4hy\xcasp", "hard<nbhy>hy<nbsp>sp"},
        {kWindows, "caf\x82", "caf\xc3\xa9"},
        {kWindows, "x\xc4y\xcaz", "x-y<nbsp>z"},  // 0xCA is a hard space, not nothing
        {kWindows3,
         "a\x1f\x11"
         "b\x1f"
         "c",
         "a<nbhy>b<shy>c"},
    };
    for (const auto& [format, text, expected] : cases)
        EXPECT_EQ(trace("RF70WORK", worksFile(text), {}, static_cast<WORD>(format)), std::string(kStepStart) + expected)
            << text;
}

TEST(WorksFilter, ResumesAnywhereAndEndsOnDamage) {
    const TempFile file(worksFile("first\nsecond paragraph\nthird\n"));
    FilterCheckLimits limits;
    limits.formatId = kDos;
    EXPECT_EQ(checkFilter("RF70WORK", file.path(), limits), std::vector<std::string>{});
}

}  // namespace
}  // namespace vistrel::test
