// The text reader on scripted files, from a module directory of its own where the scripted filter reads every
// unrecognised file: filters that bail out, refuse, stop early or end inside a header, and what each leaves.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "tests/support/bytes.h"
#include "vistrel/textreader.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using test::TempFile;

using OpenForText = int16_t (*)(const char*, uint16_t*);
using CloseForText = void (*)(uint16_t);
using ReadBlock = int16_t (*)(uint16_t, char*, uint32_t, uint32_t*);

// The text reader loaded from a directory that holds our modules and, of the filters, the scripted one alone.
struct ScriptReader {
    ScriptReader() {
        for (const auto& entry : fs::directory_iterator(VISTREL_MODULE_DIR)) {
            const std::string name = entry.path().filename();
            if (name.ends_with(".DLL") && !name.starts_with("RF")) fs::create_symlink(entry.path(), dir() + name);
        }
        fs::create_symlink(filterSource(), filter());
        ::setenv("XDG_CONFIG_HOME", (modules.directory() + "config").c_str(), 1);  // no TEV.INI of the user's
        module = LoadLibrary(dir() + "KX70TX.DLL");
        open = ProcAs<OpenForText>(GetProcAddress(module, "TEVOPENFILEFORTEXT"));
        close = ProcAs<CloseForText>(GetProcAddress(module, "TEVCLOSEFILEFORTEXT"));
        first = ProcAs<ReadBlock>(GetProcAddress(module, "TEVREADFIRSTBLOCK"));
        next = ProcAs<ReadBlock>(GetProcAddress(module, "TEVREADNEXTBLOCK"));
    }
    const std::string& dir() const { return modules.directory(); }
    std::string filter() const { return dir() + "RF99TEST.DLL"; }
    static std::string filterSource() { return VISTREL_TEST_MODULE_DIR "/RF99TEST.DLL"; }

    TempFile modules{""};
    HINSTANCE module;
    OpenForText open = nullptr;
    CloseForText close = nullptr;
    ReadBlock first = nullptr;
    ReadBlock next = nullptr;
};

ScriptReader& reader() {
    static ScriptReader loaded;
    return loaded;
}

struct Block {
    std::string text;
    int16_t result;
    bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Block& block) {
    return out << "{\"" << block.text << "\", " << block.result << "}";
}

Block read(uint16_t handle, uint32_t size, bool first = false) {
    std::string buffer(size, '\0');
    uint32_t count = 0;
    const int16_t result = (first ? reader().first : reader().next)(handle, buffer.data(), size, &count);
    std::string text = buffer.substr(0, count);
    for (char& c : text) c = c == '\r' ? '/' : c;  // line ends shown as slashes
    return {text, result};
}

// The blocks of a script's text until a block that is not 0; the open's result alone when it fails.
std::vector<Block> blocks(const std::string& script, uint32_t size = 100) {
    const TempFile file(script);
    uint16_t handle = 0;
    if (const int16_t opened = reader().open(file.path().c_str(), &handle); opened != VISTREL_TEXT_OK)
        return {{"open", opened}};
    std::vector<Block> all{read(handle, size, true)};
    while (all.back().result == VISTREL_TEXT_OK && all.size() < 1000) all.push_back(read(handle, size));
    if (all.back().result != VISTREL_TEXT_ABANDONED) reader().close(handle);
    return all;
}

class TextReaderScripts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(reader().open && reader().first) << "the text reader did not load";
        blocks("warm");  // the first open builds the lists; count from after it
        blocks_ = GlobalBlockCount();
        files_ = OpenFileCount();
        modules_ = LoadedModuleCount();
    }
    void TearDown() override {
        EXPECT_EQ(GlobalBlockCount(), blocks_);
        EXPECT_EQ(OpenFileCount(), files_);
        EXPECT_EQ(LoadedModuleCount(), modules_);
    }

private:
    std::size_t blocks_ = 0, files_ = 0, modules_ = 0;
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
    ASSERT_EQ(reader().open(file.path().c_str(), &handle), VISTREL_TEXT_OK);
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
    fs::remove(reader().filter());
    EXPECT_EQ(blocks("text"), (std::vector<Block>{{"open", VISTREL_TEXT_NO_MODULE}}));
    fs::create_symlink(ScriptReader::filterSource(), reader().filter());
}

TEST_F(TextReaderScripts, AFailedRestartFreesTheHandle) {
    TempFile file("first|second");
    uint16_t handle = 0;
    ASSERT_EQ(reader().open(file.path().c_str(), &handle), VISTREL_TEXT_OK);
    EXPECT_EQ(read(handle, 6, true), (Block{"first/", 0}));
    fs::remove(file.path());
    EXPECT_EQ(read(handle, 6, true), (Block{"", VISTREL_TEXT_CANNOT_OPEN}));
    EXPECT_EQ(read(handle, 6), (Block{"", VISTREL_TEXT_ABANDONED}));
}

}  // namespace
}  // namespace vistrel
