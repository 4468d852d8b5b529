// RTF documents as the engines save them made into one: one font table, each part's font numbers renumbered into
// it, the style sheets left out, the text kept byte for byte, and a heading before each part.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/viewwindow/rtf_join.h"
#include "tests/support/bytes.h"

namespace vistrel::view {
namespace {

// The parts written as files and joined: the joined document, or nothing when the join failed.
std::optional<std::string> join(const std::vector<std::pair<std::string, std::string>>& parts) {
    // Each TempFile lives until the function returns, since the recipe handed to joinRtf names the
    // parts by path.
    std::vector<std::unique_ptr<test::TempFile>> files;
    std::vector<RtfPart> recipe;
    for (const auto& [heading, text] : parts) {
        files.push_back(std::make_unique<test::TempFile>(std::string_view(text), "part.rtf"));
        recipe.push_back({files.back()->path(), heading});
    }
    // The output goes beside the first part, so parts must hold at least one entry: front() of an
    // empty vector is undefined.
    const std::string joined = files.front()->directory() + "joined.rtf";
    const HFILE out = _lcreat(joined, 0);
    // A zero handle means the output could not be created, and joinRtf is then not called. A
    // handle that was opened is closed on both outcomes before the file is removed or read back.
    const bool ok = out && joinRtf(recipe, out);
    if (out) _lclose(out);
    if (!ok) {
        std::remove(joined.c_str());
        return std::nullopt;
    }
    const test::Bytes b = test::readFile(joined);
    std::remove(joined.c_str());
    return std::string(b.begin(), b.end());
}

// Arial is number 1 in the first part and 0 in the second. It keeps 1 in the joined table, so the
// second part's \f0 turns into \f1, and Courier New, new to the table, moves from 1 to 2.
TEST(RtfJoin, OneFontTableServesEveryPartAndEachFaceStandsInItOnce) {
    const auto joined = join({
        {"Letter",
         "{\\rtf1 \\ansi \\deff0 \r\n{\\fonttbl\\f0\\froman Times New Roman;\r\n\\f1\\fswiss Arial;\r\n}\r\n"
         "{\\stylesheet{\\s0\\f1\\fs21\\qx0 Normal;}}\\pard \\plain \\f1 a\\f0 b\\par \r\n}"},
        {"Sheet1",
         "{\\rtf1\\ansi \\deff0 \r\n{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}\r\n"
         "\\plain\\f1\\fs20 c\\cell \\plain\\f0 d}"},
    });
    ASSERT_TRUE(joined);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix check.
    EXPECT_EQ(joined->rfind("{\\rtf1\\ansi \\deff0 \r\n{\\fonttbl\\f0\\froman Times New Roman;\r\n\\f1\\fswiss "
                            "Arial;\r\n\\f2\\fmodern Courier New;\r\n}\r\n",
                            0),
              0u)
        << *joined;
    EXPECT_NE(joined->find("\\f1 \\fs28 \\b Letter\\par"), std::string::npos) << "the heading is in Arial";
    EXPECT_NE(joined->find("{\\plain \\f0 \\pard \\plain \\f1 a\\f0 b\\par \r\n}"), std::string::npos) << *joined;
    // The part's group opens with its own default font, \deff0 renumbered to \f1. \fs20 also
    // begins with \f but is a size, and stays.
    EXPECT_NE(joined->find("{\\plain \\f1 \\plain\\f2\\fs20 c\\cell \\plain\\f1 d}"), std::string::npos) << *joined;
    EXPECT_EQ(joined->find("stylesheet"), std::string::npos);
    EXPECT_EQ(joined->back(), '}');
}

TEST(RtfJoin, TextIsCopiedAsItStandsAndHeadingsAreEscaped) {
    // Cases that a careless scan would misread: \\f9 is an escaped backslash followed by plain
    // text, and the four bytes after \bin4 are raw data, so their braces and backslash neither
    // close a group nor start a control word.
    const std::string text = "\\'e9\\{ \\} \\\\f9 {\\i x}\\bin4 }}{\\ \\ul-\\ul0 z";
    const auto joined = join({{"A {b} \\c \xe9", "{\\rtf1{\\fonttbl\\f0\\fnil Helv;}" + text + "}"},
                              {"Second", "{\\rtf1{\\fonttbl\\f0\\fnil Helv;}y}"}});
    ASSERT_TRUE(joined);
    EXPECT_NE(joined->find("\\b A \\{b\\} \\\\c \\'e9\\par"), std::string::npos) << *joined;
    EXPECT_NE(joined->find("{\\plain \\f0 " + text + "}"), std::string::npos) << *joined;
    EXPECT_NE(joined->find("\\b Second\\par\r\n{\\plain \\f0 y}"), std::string::npos) << *joined;
}

// The first part is whole each time, so one bad part is enough to fail the join: a missing last
// brace, no RTF at all, an empty file, a font table left open.
TEST(RtfJoin, APartThatIsNoWholeDocumentFailsTheJoin) {
    for (const std::string part : {"{\\rtf1{\\fonttbl\\f0\\fnil Helv;}text without its end", "plain text", "",
                                   "{\\rtf1{\\fonttbl\\f0\\fnil Helv;"}) {
        EXPECT_FALSE(join({{"Whole", "{\\rtf1{\\fonttbl\\f0\\fnil Helv;}x}"}, {"Cut", part}})) << part;
    }
}

}  // namespace
}  // namespace vistrel::view
