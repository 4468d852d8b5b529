// The SmartWare II filter, through its module, on documents made from their font table and control codes.
#include <gtest/gtest.h>

#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using namespace std::string_literals;

constexpr const char* kModule = "RF67SMT";

std::string word(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A font record: its id, height in tenths of a point, style flags and name.
std::string font(int id, int height, int style, const std::string& name) {
    const std::string body = "\0"s + static_cast<char>(id) + std::string(4, '\0') + word(height) + word(style) +
                             word(0) + std::string(10, '\0') + name + "\0"s;
    return "\xe2"s + word(static_cast<int>(body.size())) + body;
}

std::string document(const std::string& text, const std::string& fonts = font(1, 120, 0, "Courier")) {
    return std::string(200, 'h') + "\xda\x01\x00"s + fonts + text + "\xee"s;
}

std::string ruler(const std::vector<std::pair<int, int>>& stops) {
    std::string body;
    for (const auto& [kind, twips] : stops) body += static_cast<char>(kind) + word(twips);
    return "\xe7"s + word(static_cast<int>(body.size())) + body;
}

std::string smt(const std::string& file, TraceOptions options = {}) {
    return trace(kModule, file, options);
}

TEST(SmartWareFilter, TextAndCodes) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"one\xe4two two\0next"s, "one two<nbsp>two\nnext"},
        {"a\xfa"
         "b\xe8"
         "c\xff\x82",
         "a\tb<shy>c\xc3\xa9"},
        {"page\xea"
         "after",
         "page<page>\nafter"},
        {"\xf1\x21"
         "bold\xf1\x01"
         "plain",
         "<b>bold</b>plain"},
        {"\xe0\x03xyzkept", "kept"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(smt(document(text)), expected) << text;
    }
}

TEST(SmartWareFilter, FontTableAndRulers) {
    const std::string fonts = font(1, 120, 0, "Courier") + font(2, 100, 0, "\x02") + "\xe2\x02\x00\x00\x00"s;
    const std::string out = smt(document("\xf1\x01x"s, fonts), {.fonts = true});
    EXPECT_NE(out.find("draft"), std::string::npos) << out;
    const std::string tabs = smt(document(ruler({{1, 1440}, {2, 2880}}) + "a\xfa"
                                                                          "b"),
                                 {.paragraphs = true});
    EXPECT_NE(tabs.find("<tabs=1@720 4@2160>a\tb"), std::string::npos) << tabs;
}

TEST(SmartWareFilter, PageRecordsAndParagraphFormats) {
    // The first page record sends no page break; its header text stays in the body.
    // The header's length, its text and 0; the footer's length, its text and 0; a count of bytes passed over.
    const std::string page = "\xf2\x00"s + word(5) + "head\0"s + word(5) + "foot\0"s + word(0);
    EXPECT_EQ(smt(document(page + "body\0"s)), "head\nfoot\nbody\n");
    // A paragraph format sets margins, the first-line indent, alignment and spacing.
    const std::string format = "\xf4"s + word(360) + word(0) + word(1440) + word(10080) + "\x03\x02"s;
    const std::string out = smt(document(format + "centred\0"s), {.paragraphs = true});
    EXPECT_NE(out.find("<margins=1440,10080><indents=0,0,360><align=centre><spacing=3,240,0,0>centred"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace vistrel::test
