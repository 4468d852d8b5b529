// What the display engines share: the pattern search, the escapes of the writers and the safe save.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engines/common/escapes.h"
#include "engines/common/file_writer.h"
#include "engines/common/pattern_search.h"
#include "platform/kernel/file.h"

namespace vistrel {
namespace {

// A view without a copy: the string must outlive the span, so the tests keep their text in a named
// variable.
std::span<const BYTE> bytesOf(const std::string& s) {
    return {reinterpret_cast<const BYTE*>(s.data()), s.size()};
}

TEST(PatternSearch, WithoutCaseOnlyLettersFold) {
    const std::string text = "Tab\there, line\rend {brace} [square] \xC9t\xE9 \xD7\xF7";
    struct Case {
        const char* pattern;
        bool found;
    };
    // The pairs that must not match differ by 0x20, just as upper and lower case do: ')' and tab,
    // '[' and '{', '-' and carriage return, \xD7 and \xF7. Folding by that bit alone would wrongly
    // find them. The accented \xC9 and \xE9 are letters and do fold.
    const Case cases[] = {
        {"TAB", true},       {"here,", true},    {"*", false},        {")", false},
        {"[BRACE]", false},  {"{Brace}", true},  {"\xE9T\xC9", true}, {"\xF7\xF7", false},
        {"\xD7\xD7", false}, {"\xD7\xF7", true}, {"LINE\rEND", true}, {"line-end", false},
    };
    for (const auto& [pattern, found] : cases) {
        EXPECT_EQ(PatternSearch(pattern, false).findForward(bytesOf(text), 0).has_value(), found) << pattern;
    }
    EXPECT_FALSE(PatternSearch("tab", true).findForward(bytesOf(text), 0));
}

TEST(PatternSearch, FindsForwardAndBackwardFromAPlace) {
    const std::string text = "one two one two one";
    const PatternSearch one("one", true);
    // The word stands at 0, 8 and 16. From 1 the next start is 8; backward from 15 the start at 16
    // is still ahead, so 8 is found; a place beyond the text's 19 bytes finds the last one.
    EXPECT_EQ(one.findForward(bytesOf(text), 1), 8u);
    EXPECT_EQ(one.findBackward(bytesOf(text), 15), 8u);
    EXPECT_EQ(one.findBackward(bytesOf(text), 100), 16u);
    EXPECT_FALSE(one.findForward(bytesOf(text), 17));
    // An empty pattern matches nothing, and neither does one longer than the text.
    EXPECT_FALSE(PatternSearch("", false).findForward(bytesOf(text), 0));
    EXPECT_FALSE(PatternSearch("longer than the text itself", false).findBackward(bytesOf(text), 5));
}

TEST(Escapes, FaceNamesCannotBreakTheMarkup) {
    // The semicolon is dropped, since it would end the font table's entry; braces and backslashes
    // are kept behind a backslash.
    EXPECT_EQ(rtfFaceName("Evil;}{\\rtf1 x"), "Evil\\}\\{\\\\rtf1 x");
    EXPECT_EQ(rtfFaceName("Caf\xE9"), "Caf\\'e9");
    EXPECT_EQ(tagFaceName("<b>Arial, Bold</b>", false), "bArial, Bold/b");
    // The flag also drops the comma; the angle brackets go in both cases.
    EXPECT_EQ(tagFaceName("<b>Arial, Bold</b>", true), "bArial Bold/b");
    std::string out;
    appendRtfText(out, "a\\b{c}\n");
    EXPECT_EQ(out, "a\\\\b\\{c\\}\\'0a");
}

TEST(FileBeside, ReplacesItsTargetOnlyWhenCommitted) {
    const std::string dir = ::testing::TempDir() + "beside-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    const std::string target = dir + "/saved.txt";
    auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Counts whatever stands in the folder, so a leftover partial file shows up under any name.
    auto entries = [&] {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.exists() ? 1 : 0;
        return n;
    };
    // The temporary stream closes at the end of this statement, so the old contents are on disk
    // before the first save begins.
    std::ofstream(target) << "old";
    {
        // The inner scope matters: leaving it without commit() runs the destructor, which must
        // discard the half-written file before the checks below.
        FileBeside out(target);
        ASSERT_TRUE(out);
        _lwrite(out.file(), "half", 4);
    }  // dropped: a failure, a cancel or a throw
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(entries(), 1u) << "no partial file is left";
    {
        FileBeside out(target);
        _lwrite(out.file(), "new contents", 12);
        EXPECT_EQ(contents(target), "old") << "the target stays until the commit";
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(contents(target), "new contents");
    EXPECT_EQ(entries(), 1u);
    EXPECT_TRUE(writeFileSafely(target, "whole"));
    EXPECT_EQ(contents(target), "whole");
    // The folder is missing, so there is nowhere to write; the answer is false and not a throw.
    EXPECT_FALSE(writeFileSafely(dir + "/missing/x.txt", "x"));
    std::filesystem::remove_all(dir);
}

// A save made in pieces stands whole at its path, and one whose writer or sink fails mid-way leaves the file that
// was there and nothing beside it.
TEST(FileWriter, PiecesStandWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vistrel-writer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string target = (dir / "out.rtf").string();
    const auto contents = [&] {
        std::ostringstream s;
        s << std::ifstream(target, std::ios::binary).rdbuf();
        return s.str();
    };
    ASSERT_TRUE(writeFileSafely(target, [](const FileSink& sink) { return sink("one ") && sink("two"); }));
    EXPECT_EQ(contents(), "one two");
    // The sink has already taken "half" when the writer answers false, so this is a failure after
    // a piece was written, not before.
    EXPECT_FALSE(writeFileSafely(target, [](const FileSink& sink) { return sink("half") && false; }));
    // The writer's exception must reach the caller, with the cleanup done on its way out.
    EXPECT_THROW(writeFileSafely(target,
                                 [](const FileSink& sink) -> bool {
                                     sink("half");
                                     throw std::bad_alloc();
                                 }),
                 std::bad_alloc);
    EXPECT_EQ(contents(), "one two");
    // Exactly one entry, the target itself, after one good save and two failed ones.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no partial file is left";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vistrel
