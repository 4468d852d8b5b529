// What the word-processor filters answer at open: the refusal of a file that is not theirs, and the name that
// the open information gives when it is not simply that of the id opened with.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string fixturePath(const std::string& module, const std::string& name) {
    return std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/" + module + "/" + name;
}

// A file that is not of the format is refused with -1, which tells a host that it is a bad file and not that
// there is no filter for it.
TEST(WordProcessorOpen, RefusesAFileOfAnotherFormatAsBad) {
    const struct {
        const char* module;
        Bytes file;
        const char* what;
    } cases[] = {
        {"RF67LEG", Bytes(1024, 0), "no container letters at bytes 3 and 7"},
        {"RF67MM4", Bytes(2048, 0), "no first block of the first page"},
        {"RF67MM", Bytes(2048, 0), "no first block of the first page"},
        {"RF70WM", Bytes{'t', 'e', 'x', 't'}, "no formatting block"},
        {"RF70DX", Bytes{}, "no first byte"},
    };
    for (const auto& [module, file, what] : cases)
        EXPECT_EQ(trace(module, file), "<refused -1>") << module << ": " << what;
}

// Some filters give one name for every id of theirs, or the name of what the file shows.
TEST(WordProcessorOpen, NamesWhatTheFormatSays) {
    const struct {
        const char* module;
        std::string path;
        WORD formatId;
        const char* name;
    } cases[] = {
        {"RF70DX", fixturePath("RF70DX", "memo30.dx"), 1077, "DEC DX 3.0 and below"},  // first byte 't'
        {"RF70DX", fixturePath("RF70DX", "memo31.dx"), 1021, "DEC DX 3.1"},
        {"RF67JW", fixturePath("RF67JW", "letter.jw"), 1069, "JustWrite 1.0"},
        {"RF70MANU", fixturePath("RF70MANU", "report.ms"), 1045, "Lotus Manuscript 1"},
        {"RF67TXT", fixturePath("RF70MANU", "report.ms"), 1053, "IBM DisplayWrite 3"},  // it checks nothing
        {"RF67PFS", fixturePath("RF67PFS", "memo.fc"), 1013, "PFS: WRITE B"},
        {"RF67PFS", fixturePath("RF67PFS", "memo.fc"), 1044, "PFS: First Choice 3.0"},  // an id not its own
    };
    for (const auto& [module, path, formatId, name] : cases) {
        const FilterRun run(module, path, formatId);
        ASSERT_TRUE(run.opened()) << module << " " << formatId;
        EXPECT_STREQ(run.openInfo().name, name) << module << " " << formatId;
    }
}

}  // namespace
}  // namespace vistrel::test
