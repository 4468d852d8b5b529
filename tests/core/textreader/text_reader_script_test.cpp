// The text reader on scripted files, from a module directory of its own where the scripted filter reads every
// unrecognised file: filters that bail out, refuse, stop early or end inside a header, and what each leaves.
#include <stdlib.h>

#include <filesystem>

#include "tests/core/textreader/reader_driver.h"

namespace vistrel::test {
namespace {

namespace fs = std::filesystem;

// The text reader loaded from a directory that holds our modules and, of the filters, the scripted one alone.
struct ScriptModules {
    ScriptModules() {
        for (const auto& entry : fs::directory_iterator(VISTREL_MODULE_DIR)) {
            const std::string name = entry.path().filename();
            if (name.ends_with(".DLL") && !name.starts_with("RF")) fs::create_symlink(entry.path(), dir() + name);
        }
        fs::create_symlink(filterSource(), filter());
        ::setenv("XDG_CONFIG_HOME", (modules.directory() + "config").c_str(), 1);  // no TEV.INI of the user's
    }
    const std::string& dir() const { return modules.directory(); }
    std::string filter() const { return dir() + "RF99TEST.DLL"; }
    static std::string filterSource() { return VISTREL_TEST_MODULE_DIR "/RF99TEST.DLL"; }

    TempFile modules{""};
};

ScriptModules& scriptModules() {
    static ScriptModules made;
    return made;
}

const TextReaderModule& scriptReader() {
    static const TextReaderModule loaded(scriptModules().dir() + "KX70TX.DLL");
    return loaded;
}

// Line ends shown as slashes, so that the scripts' expectations read easily.
Block shown(Block block) {
    for (char& c : block.text) c = c == '\r' ? '/' : c;
    return block;
}

Block read(uint16_t handle, uint32_t size, bool first = false) {
    return shown(readBlock(scriptReader(), handle, size, first));
}

std::vector<Block> blocks(const std::string& script, uint32_t size = 100) {
    std::vector<Block> all = readBlocks(scriptReader(), TempFile(script).path(), size);
    for (Block& block : all) block = shown(block);
    return all;
}

class TextReaderScripts : public NothingLeftBehind {
protected:
    const TextReaderModule& reader() const override { return scriptReader(); }
};

TEST_F(TextReaderScripts, HowScriptsEnd) {
    const struct {
        std::string script;
        std::vector<Block> expected;
    } cases[] = {
        {"ab|cd", {{"ab/cd/", -6}}},
        {"ab|cd#ef", {{"ab/cd/", -6}}},
        {"ab|cd!ef", {{"", -7}}},                // a bail-out abandons the text and its handle
        {"ab[cd", {{"ab/", -6}}},                // the file ends inside a header
        {"ab[c[d]e]f|g[h#i", {{"abf/g/", -6}}},  // nested headers, and the end inside one
        {"ab^cd", {{"ab/", -6}}},                // a step that returns with no break has reached the end
        {"ab%cd", {{"abcd/", -6}}},              // the next section is read on into the same block
    };
    for (const auto& [script, expected] : cases) EXPECT_EQ(blocks(script), expected) << script;
    EXPECT_EQ(blocks("ab%cd", 2), (std::vector<Block>{{"ab", 0}, {"cd", 0}, {"/", -6}}));
}

TEST_F(TextReaderScripts, AnAbandonedHandleIsGone) {
    const TempFile file("text!");
    uint16_t handle = 0;
    ASSERT_EQ(scriptReader().open(file.path().c_str(), &handle), VISTREL_TEXT_OK);
    EXPECT_EQ(read(handle, 10, true), (Block{"", VISTREL_TEXT_ABANDONED}));
    EXPECT_EQ(read(handle, 10), (Block{"", VISTREL_TEXT_ABANDONED}));
    EXPECT_EQ(read(handle, 10, true), (Block{"", VISTREL_TEXT_ABANDONED}));
}

TEST_F(TextReaderScripts, RefusalsByTheFiltersReason) {
    const struct {
        char code;
        int16_t expected;
    } cases[] = {{'2', VISTREL_TEXT_NO_TEXT},   {'3', VISTREL_TEXT_EMPTY},   {'4', VISTREL_TEXT_PROTECTED},
                 {'5', VISTREL_TEXT_COMPANION}, {'6', VISTREL_TEXT_NO_TEXT}, {'7', VISTREL_TEXT_NO_TEXT}};
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(blocks(std::string("REFUSE") + code), (std::vector<Block>{{"open", expected}})) << code;
    }
}

TEST_F(TextReaderScripts, FormatsWithoutTextOrWithoutAFilter) {
    // A picture is refused before the file is opened; no filter here reads RTF.
    const std::string picture("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
    EXPECT_EQ(blocks(picture), (std::vector<Block>{{"open", VISTREL_TEXT_NO_TEXT}}));
    EXPECT_EQ(blocks("{\\rtf1\\ansi text}"), (std::vector<Block>{{"open", VISTREL_TEXT_NO_FILTER}}));
}

TEST_F(TextReaderScripts, AFilterThatIsListedButGoneCannotBeLoaded) {
    fs::remove(scriptModules().filter());
    EXPECT_EQ(blocks("text"), (std::vector<Block>{{"open", VISTREL_TEXT_NO_MODULE}}));
    fs::create_symlink(ScriptModules::filterSource(), scriptModules().filter());
}

TEST_F(TextReaderScripts, AFailedRestartFreesTheHandle) {
    TempFile file("first|second");
    uint16_t handle = 0;
    ASSERT_EQ(scriptReader().open(file.path().c_str(), &handle), VISTREL_TEXT_OK);
    EXPECT_EQ(read(handle, 6, true), (Block{"first/", 0}));
    fs::remove(file.path());
    EXPECT_EQ(read(handle, 6, true), (Block{"", VISTREL_TEXT_CANNOT_OPEN}));
    EXPECT_EQ(read(handle, 6), (Block{"", VISTREL_TEXT_ABANDONED}));
}

}  // namespace
}  // namespace vistrel::test
