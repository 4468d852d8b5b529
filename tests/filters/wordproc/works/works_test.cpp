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

// A property page: run limits by position and each run's property (none: the defaults), placed in the page.
Bytes page(const std::vector<std::pair<unsigned, Bytes>>& runs) {
    ByteBuilder b;
    b.u32le(0);
    for (const auto& run : runs) b.u32le(run.first);
    std::size_t at = 4 + 5 * runs.size();
    Bytes properties;
    for (const auto& run : runs) {
        b.u8(run.second.empty() ? 0 : static_cast<unsigned>(at + properties.size()));
        properties.insert(properties.end(), run.second.begin(), run.second.end());
    }
    b.raw(properties).padTo(127).u8(static_cast<unsigned>(runs.size()));
    return b.bytes();
}

// A Works document with its character pages from page 4 and its paragraph pages after them.
Bytes worksFile(std::string_view text, const std::vector<Bytes>& charPages, const std::vector<Bytes>& paraPages) {
    Bytes file = worksFile(text);
    ByteBuilder b;
    b.raw(file).padTo(4 * 128);
    for (const Bytes& p : charPages) b.raw(p);
    const auto paraPage = static_cast<unsigned>(4 + charPages.size());
    for (const Bytes& p : paraPages) b.raw(p);
    const std::size_t bins = b.size();
    b.u32le(0).u32le(0).u16le(4).u32le(0).u32le(0).u16le(paraPage);
    b.patch32le(46, static_cast<std::uint32_t>(bins)).patch16le(50, 10);
    b.patch32le(52, static_cast<std::uint32_t>(bins + 10)).patch16le(56, 10);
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

TEST(WorksFilter, CharacterPropertiesReadOnlyTheirCountedBytes) {
    // The first property counts 4 bytes: its size flag names byte 5, which is the next property's count (40).
    const Bytes counted{4, 0x01, 0x10 | 0x08, 3, 0}, next{40, 0};
    const Bytes file = worksFile("ab", {page({{257, counted}, {258, next}, {260, {}}})}, {page({{260, {}}})});
    EXPECT_EQ(trace("RF70WORK", file, {.fonts = true}, kDos).find("<size=40>"), std::string::npos)
        << trace("RF70WORK", file, {.fonts = true}, kDos);
    EXPECT_NE(trace("RF70WORK", file, {.fonts = true}, kDos).find("<b>"), std::string::npos);
}

TEST(WorksFilter, ParagraphsOfEachPageAndHangingIndents) {
    const Bytes centred{5, 0, 0, 0, 5, 1}, right{5, 0, 0, 0, 5, 2};
    // Both paragraphs' properties stand at the same offset, each in its own page.
    const Bytes file = worksFile("one\ntwo", {page({{266, {}}})}, {page({{260, centred}}), page({{266, right}})});
    const std::string t = trace("RF70WORK", file, {.paragraphs = true}, kDos);
    EXPECT_NE(t.find("<align=right>"), std::string::npos) << t;
    // A hanging paragraph after one with tabs keeps the stop at its left indent.
    const Bytes tabs{9, 0, 0, 0, 15, 0, 0, 1, 0xA0, 0x05, 0}, hanging{9, 0, 0, 0, 18, 0xD0, 0x02, 20, 0x98, 0xFE};
    const Bytes indented = worksFile("one\ntwo", {page({{266, {}}})}, {page({{260, tabs}, {266, hanging}})});
    const std::string h = trace("RF70WORK", indented, {.paragraphs = true}, kDos);
    EXPECT_EQ(h.substr(h.rfind("<tabs=")), "<tabs=1@720/32>two") << h;
}

TEST(WorksFilter, ResumesAnywhereAndEndsOnDamage) {
    const TempFile file(worksFile("first\nsecond paragraph\nthird\n"));
    FilterCheckLimits limits;
    limits.formatId = kDos;
    EXPECT_EQ(checkFilter("RF70WORK", file.path(), limits), std::vector<std::string>{});
}

}  // namespace
}  // namespace vistrel::test
