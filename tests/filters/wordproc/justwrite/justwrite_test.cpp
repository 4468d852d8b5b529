// The JustWrite filter, through its module, on the documents its fixture recipe writes, and on damaged copies.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr std::uint32_t kMagic = 0x0DF0FE5A;
constexpr unsigned kFormats = 3;

Bytes fixture(const std::string& name) {
    std::ifstream file(std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/RF67JW/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string jw(const Bytes& file, TraceOptions options = {}) {
    return trace("RF67JW", file, options);
}

std::uint32_t dword(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The header of the record of that kind and number.
std::size_t recordAt(const Bytes& file, std::uint32_t kind, unsigned number) {
    for (std::size_t at = 0; at + 22 <= file.size(); ++at) {
        if (dword(file, at) == kMagic && dword(file, at + 8) == kind &&
            static_cast<unsigned>(file[at + 14] | file[at + 15] << 8) == number) {
            return at;
        }
    }
    ADD_FAILURE() << "no record " << kind << "/" << number;
    return 0;
}

void patch32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(JustWriteFilter, ReadsTextRunsAndFormats) {
    const std::string text = jw(fixture("letter.jw"), {.paragraphs = true, .fonts = true});
    const char* expected[] = {
        "<fontdef 0 4114 Times New Roman><fontdef 1 4130 Arial><margins=1440,10800>",
        // a format run takes effect at the next paragraph; explicit tabs that go back are not sent, and the
        // default interval fills the line after the last one
        "<indents=720,720,360><align=justify><spacing=2,360,120,120><tabs=1@2880 2@5760/46 4@7200/95 1@7920>",
        "<b>bold</b> and <i>italic</i>, with a\ttab and a<nbsp>hard space.\n",
        "<u>Underlined 0</u> then plain<sup>2</sup> and <size=40>large<size=24> text.\n",
        "age <pagenum><shy> of the letter: ====",  // a field names what it is by its run's value
        "= after a long run\n<s>struck</s> and<page> a new page\n",
    };
    for (const char* part : expected) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

// Version 0 has no font record: the document is read all the same, without a font table.
TEST(JustWriteFilter, VersionZeroHasNoFontTable) {
    const std::string text = jw(fixture("plain.jw"), {.fonts = true});
    EXPECT_EQ(text.find("<fontdef"), std::string::npos) << text;
    EXPECT_NE(text.find("Quarterly letter\nDear reader"), std::string::npos) << text;
}

TEST(JustWriteFilter, RefusesOtherVersionsAndLoopingChains) {
    Bytes version = fixture("letter.jw");
    version[8] = 9;
    EXPECT_EQ(jw(version), "<refused -1>");
    // The last paragraph format's next link leads back to the first: the walk over them would never end.
    Bytes loop = fixture("letter.jw");
    patch32(loop, recordAt(loop, kFormats, 3) + 4, static_cast<std::uint32_t>(recordAt(loop, kFormats, 2)));
    EXPECT_EQ(jw(loop), "<refused -2>");
}

// A document that cannot be set up is not shown as an empty success.
TEST(JustWriteFilter, MissingDocumentRecordBailsOut) {
    Bytes file = fixture("letter.jw");
    file[recordAt(file, 4, 1) + 14] = 9;  // the document record renumbered
    EXPECT_EQ(jw(file), "<bailout>");
}

// Packed data: EE 00 is EE itself, and data that is not packed reads as empty.
TEST(JustWriteFilter, RunLengthCode) {
    Bytes file = fixture("letter.jw");
    const std::size_t piece = recordAt(file, 4, 2);
    const std::size_t data = piece + 22;
    // "Qu" of the first text becomes EE 00: one byte EE, a circumflexed i.
    file[data] = 0xEE;
    file[data + 1] = 0x00;
    EXPECT_EQ(jw(file).rfind("\xc3\xae"
                             "arterly",
                             0),
              0U)
        << jw(file);
    Bytes plain = fixture("letter.jw");
    plain[piece + 13] &= 0x7F;  // the text piece no longer packed
    const std::string text = jw(plain);
    EXPECT_EQ(text.find("Quarterly"), std::string::npos) << text;
}

}  // namespace
}  // namespace vistrel::test
