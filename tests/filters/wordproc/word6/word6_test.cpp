// The Word 6 filter, through its module, on documents built from recipes and on the shared samples.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/filters/wordproc/word/word_test_support.h"
#include "tests/fixtures/word6/word6_recipes.h"
#include "tests/support/filter_check.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

using word6::CharRun;
using word6::ParaRun;
using word6::StyleRecipe;
using word6::Word6Recipe;

// Sprms as the recipes write them.
const Bytes kBold{85, 1}, kHidden{92, 1}, kSpecial{117, 1}, kCentred{5, 1};
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes pictureAt(unsigned location) {
    return {68, 4, static_cast<std::uint8_t>(location), static_cast<std::uint8_t>(location >> 8), 0, 0};
}

// One paragraph whose field marks (19, 20 and 21) are special characters.
Word6Recipe fieldParagraph(const std::string& body) {
    Word6Recipe r;
    r.pieces = {{body + "\r"}};
    for (unsigned i = 0; i < body.size(); ++i) {
        const bool mark = body[i] >= 19 && body[i] <= 21;
        r.chars.push_back({i + 1, mark ? kSpecial : Bytes{}});
    }
    r.chars.push_back({static_cast<unsigned>(body.size()) + 1, {}});
    r.paras = {{static_cast<unsigned>(body.size()) + 1, {}}};
    return r;
}

// One paragraph of text, every character with the same sprms but its mark.
Word6Recipe paragraph(const std::string& text, const Bytes& sprms = {}, unsigned style = 0) {
    Word6Recipe r;
    r.pieces = {{text + "\r"}};
    const auto end = static_cast<unsigned>(text.size());
    r.chars = {{end, sprms}, {end + 1, {}}};
    r.paras = {{end + 1, {}, style}};
    return r;
}

std::string text(const Word6Recipe& r, TraceOptions options = {}) {
    return word::changesOnly(trace("RF70W6", word6::word6File(r), options));
}

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(directory.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::string(e->d_name).rfind("GRAF", 0) == 0) names.push_back(directory + e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

TEST(Word6Filter, TextRunsAndTheLastParagraph) {
    Word6Recipe r;
    r.pieces = {{"Hello\rWorld\r"}};
    r.chars = {{5, kBold}, {12, {}}};
    r.paras = {{6, {}}, {12, {}}};
    EXPECT_EQ(text(r), "<b>Hello</b>\nWorld");
    r.compound = false;  // a plain file is the document stream itself
    EXPECT_EQ(text(r), "<b>Hello</b>\nWorld");
    r.encrypted = true;
    EXPECT_EQ(text(r), "<refused -4>");
}

TEST(Word6Filter, FastSavedPiecesAndTheirModifiers) {
    Word6Recipe r;
    r.pieces = {{"one "}, {"two", 0x0B}, {" three\r"}};  // 0x0B: modifier list 5
    r.modifierLists = {{}, {}, {}, {}, {}, kBold};
    r.chars = {{14, {}}};
    r.paras = {{14, {}}};
    EXPECT_EQ(text(r), "one <b>two</b> three");
}

// A modifier without a list names one sprm with a one-byte operand, whatever operand the sprm would take:
// the picture-scaling sprm (120) reads no further than the modifier holds.
TEST(Word6Filter, APieceModifierReadsNoMoreThanItsOneByteOperand) {
    Word6Recipe r;
    r.pieces = {{"one "}, {"two", 120 << 1 | 0x7F00}, {" three\r"}};
    r.chars = {{14, {}}};
    r.paras = {{14, {}}};
    EXPECT_EQ(text(r), "one two three");
}

TEST(Word6Filter, StylesBuildOnTheirBases) {
    // Style 1's list starts with its own index, which must not undo what it took from its base.
    Word6Recipe inherits = paragraph("styled", {}, 1);
    inherits.styles = {StyleRecipe{1, 4095, {}, kBold}, StyleRecipe{1, 0, kCentred, {}}};
    EXPECT_EQ(text(inherits), "<b>styled");
    EXPECT_NE(text(inherits, {.paragraphs = true}).find("<align=centre>"), std::string::npos);
    // Bases that form a cycle end: a base being built counts as none.
    Word6Recipe cycle = paragraph("loop", {}, 1);
    cycle.styles = {StyleRecipe{}, StyleRecipe{1, 2, {}, kBold}, StyleRecipe{1, 1, {}, {}}};
    EXPECT_EQ(text(cycle), "<b>loop");
}

TEST(Word6Filter, FieldsShowTheirResult) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"a\x13 PAGE \x14"
         "3\x15"
         "b",
         "a3b"},
        {"\x13 QUOTE \x14one\x0btwo\x1e"
         "x\xa0y\x15",
         "one<br>two<nbhy>x<nbsp>y"},  // breaks in a result show
        {"\x13 IF \x13 PAGE \x14"
         "1\x15 = 1 \x14yes\x15",
         "yes"},                               // a field in a code stays hidden
        {"x\x13 SYMBOL 65 \x14\x15y", "xAy"},  // the character 65 of the font Symbol
        {"x\x13 symbol 65 \x14\x15y", "xy"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(text(fieldParagraph(body)), expected) << body;
}

// A file written on the Macintosh holds its text in the Macintosh character set, which its open information
// declares (the Macintosh table gives its curly quotes as straight ones); the same bytes from Windows are ANSI.
TEST(Word6Filter, TextOfAFileWrittenOnTheMacintoshIsInItsCharacterSet) {
    Word6Recipe r = paragraph("It\xd5s caf\x8e");
    for (const bool macintosh : {true, false}) {
        r.macintosh = macintosh;
        const TempFile file(word6::word6File(r));
        const FilterRun run("RF70W6", file.path());
        EXPECT_EQ(run.openInfo().charSet, macintosh ? 2 : 3);
        EXPECT_EQ(text(r), macintosh ? "It's caf\u00e9" : "It\u00d5s caf\u017d") << macintosh;
    }
}

TEST(Word6Filter, HiddenTextShowsNothing) {
    Word6Recipe r;
    r.pieces = {{"a\tb\tc\r"}};
    r.chars = {{1, {}}, {4, kHidden}, {6, {}}};
    r.paras = {{6, {}}};
    EXPECT_EQ(text(r), "a<hidden \t><hidden \t>c");  // a hidden tab is kept, marked hidden
}

// An embedded picture's bytes go to a picture file of their own, which close deletes; a picture that cannot be
// copied is still sent, as a failed picture with no file left behind.
TEST(Word6Filter, PicturesAreCopiedToFilesThatCloseDeletes) {
    Word6Recipe r = paragraph("\x01", pictureAt(word6::kExtraPosition) + kSpecial);
    ByteBuilder header;
    header.u32le(72).u16le(68).u16le(8).padTo(28).u16le(2880).u16le(1440).u16le(500).u16le(1000);
    header.padTo(68).text("WMF!");
    r.extra = header.bytes();
    const TempFile file(word6::word6File(r));
    const std::string& directory = file.directory();
    ::setenv("TMPDIR", directory.c_str(), 1);
    {
        FilterRun run("RF70W6", file.path());
        TraceSink sink;
        run.start(sink);
        run.readAll();
        EXPECT_NE(sink.text().find("<graphic format=5000 2880x1440>"), std::string::npos) << sink.text();
        const std::vector<std::string> made = filesIn(directory);
        ASSERT_EQ(made.size(), 1u);
        std::ifstream in(made[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "WMF!");
    }
    EXPECT_TRUE(filesIn(directory).empty());
    ::setenv("TMPDIR", (directory + "none").c_str(), 1);  // no picture file can be made there
    {
        FilterRun run("RF70W6", file.path());
        TraceSink sink;
        run.start(sink);
        run.readAll();
        EXPECT_NE(sink.text().find("<graphic format=1999"), std::string::npos) << sink.text();
    }
    ::unsetenv("TMPDIR");
}

// A picture's size on the page is its goal size less its crops, scaled per mille; the widest fields a header can
// hold multiply past 32 bits and must still come out whole.
TEST(Word6Filter, PictureSizeIsItsGoalLessItsCropsScaled) {
    struct Case {
        unsigned goal, scale;
        int crop;  // at both ends
        const char* expected;
    };
    const Case cases[] = {
        {2880, 500, 0, "<graphic format=5000 2880x2880 scaled=1440x1440>"},
        {2880, 1000, 720, "<graphic format=5000 2880x2880 scaled=1440x1440>"},
        {65535, 65535, -32768, "<graphic format=5000 65535x65535 scaled=8589737x8589737>"},
    };
    for (const auto& [goal, scale, crop, expected] : cases) {
        Word6Recipe r = paragraph("\x01", pictureAt(word6::kExtraPosition) + kSpecial);
        ByteBuilder header;
        header.u32le(72).u16le(68).u16le(8).padTo(28).u16le(goal).u16le(goal).u16le(scale).u16le(scale);
        for (int side = 0; side < 4; ++side) header.u16le(static_cast<unsigned>(crop) & 0xFFFF);
        header.padTo(68).text("WMF!");
        r.extra = header.bytes();
        EXPECT_NE(text(r, {.pictures = true}).find(expected), std::string::npos) << text(r, {.pictures = true});
    }
}

TEST(Word6Filter, Ole2ObjectsTakeTheirMetafileFromTheObjectPool) {
    Word6Recipe r = paragraph("\x01", pictureAt(word6::kExtraPosition) + Bytes{75, 1} + kSpecial);
    ByteBuilder description;
    description.padTo(20).u32le(1440).u32le(720).padTo(44).u32le(1000).u32le(1000).padTo(76);
    r.streams = {{"ObjectPool/_000016384/\3PIC", description.bytes()},
                 {"ObjectPool/_000016384/\3META", ByteBuilder().fill(8).text("META").bytes()}};
    EXPECT_NE(text(r).find("<graphic format=5000 1440x720>"), std::string::npos) << text(r);
    r.streams.pop_back();  // no metafile: a failed picture, whose file goes at once
    const TempFile file(word6::word6File(r));
    ::setenv("TMPDIR", file.directory().c_str(), 1);
    FilterRun run("RF70W6", file.path());
    TraceSink sink;
    run.start(sink);
    run.readAll();
    ::unsetenv("TMPDIR");
    EXPECT_NE(sink.text().find("<graphic format=1999"), std::string::npos) << sink.text();
    EXPECT_TRUE(filesIn(file.directory()).empty());
}

TEST(Word6Filter, ResumesAnywhereAndEndsOnDamage) {
    Word6Recipe r;
    r.pieces = {
        {"first\rsecond\x13 PAGE \x14"
         "2\x15\r\x07\x07third\r"}};
    const Bytes table{24, 1};
    r.chars = {{13, {}}, {24, kSpecial}, {32, {}}};
    r.paras = {{6, {}}, {25, kCentred}, {26, table}, {27, table + Bytes{25, 1}}, {32, {}}};
    r.styles = {StyleRecipe{1, 4095, {}, kBold}};
    const TempFile file(word6::word6File(r));
    EXPECT_EQ(checkFilter("RF70W6", file.path()), std::vector<std::string>{});
}

std::string sample(const std::string& name) {
    return samplesDirectory() + "/wordproc/word-6/" + name;
}

TEST(Word6Filter, SamplesOfEncryptionAndSections) {
    VISTREL_REQUIRE_SAMPLES();
    for (const char* name : {"wv-95-password1.doc", "wv-EncryptedDoc95PasswordIs--_password1.doc"})
        EXPECT_EQ(traceFile("RF70W6", sample(name)), "<refused -4>") << name;
    EXPECT_EQ(word::changesOnly(traceFile("RF70W6", sample("poi-Word6_sections.doc"))),
              "This is a test.\n\n<page>This is a new section.\n<page>");
}

}  // namespace
}  // namespace vistrel::test
