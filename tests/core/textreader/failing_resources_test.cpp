// The text reader when resources fail: every allocation, every read and every write of a whole open, read and
// close is made to fail in turn, the first, then the second, and so on, until the whole passes untouched. Each
// failure must end in a clear error or in the complete text, never in success with text missing; it must leave
// no memory block, open file or temporary file behind; and the next file must open and read whole.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/kernel/fault.h"
#include "platform/kernel/profile.h"
#include "tests/core/textreader/reader_driver.h"

namespace vistrel::test {
namespace {

namespace fs = std::filesystem;

// A scratch tree for the whole program: the user directory that holds the store, and the temporary directory.
struct Scratch {
    Scratch() {
        char name[] = "/tmp/vistrel-failing-XXXXXX";
        root = ::mkdtemp(name);
        fs::create_directories(root + "/config");
        fs::create_directories(root + "/user");
        fs::create_directories(root + "/tmp");
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        WritePrivateProfileString("TEVVIEWER99", "userdir", root + "/user/", "TEV.INI");
    }
    ~Scratch() { fs::remove_all(root); }
    std::string root;
};

const Scratch& scratch() {
    static const Scratch made;
    return made;
}

const TextReaderModule& moduleReader() {
    scratch();
    static const TextReaderModule loaded("KX70TX.DLL");
    return loaded;
}

// What a whole open, read and close gave. The text is gathered in storage reserved beforehand, so that the
// test itself makes no allocation while a failure is armed.
struct Outcome {
    int16_t opened = 0;
    int16_t last = 0;
    std::string text;
};

void readWhole(const std::string& path, Outcome& out) {
    const TextReaderModule& reader = moduleReader();
    out.text.clear();
    out.last = 0;
    uint16_t handle = 0;
    out.opened = reader.open(path.c_str(), &handle);
    if (out.opened != VISTREL_TEXT_OK) return;
    char block[512];
    uint32_t count = 0;
    int16_t result = reader.first(handle, block, sizeof block, &count);
    for (int blocks = 0; blocks < 100000; ++blocks) {
        if (out.text.size() + count <= out.text.capacity()) out.text.append(block, count);
        if (result != VISTREL_TEXT_OK) break;
        result = reader.next(handle, block, sizeof block, &count);
    }
    out.last = result;
    if (result != VISTREL_TEXT_ABANDONED) reader.close(handle);
}

// The results that tell the caller plainly that the file could not be read whole. A filter whose open runs out
// of memory or cannot read the file refuses it, and a refusal without a reason of its own gives no text.
bool clearFailure(int16_t result) {
    static const std::set<int16_t> failures = {VISTREL_TEXT_NO_MEMORY, VISTREL_TEXT_ABANDONED, VISTREL_TEXT_CANNOT_OPEN,
                                               VISTREL_TEXT_NO_MODULE, VISTREL_TEXT_NO_TEXT};
    return failures.contains(result);
}

// Empty when the outcome is a clear failure or what the file gives when nothing fails; otherwise what is wrong.
std::string judge(const Outcome& got, const Outcome& whole) {
    if (got.opened == whole.opened && got.last == whole.last && got.text == whole.text) return "";
    if (got.opened != VISTREL_TEXT_OK)
        return clearFailure(got.opened) ? "" : "the open answered " + std::to_string(got.opened);
    if (got.last == VISTREL_TEXT_END) return "success with text missing or changed";
    return clearFailure(got.last) ? "" : "a read answered " + std::to_string(got.last);
}

std::set<std::string> filesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
    return names;
}

const struct Case {
    const char* fixture;
} kFiles[] = {
    {"RF70ASC8/lines.txt"},  {"RF70RTF/formatting.rtf"}, {"RF70WP5/sampler.wp"},    {"RF70WP6/sampler.wpd"},
    {"RF70MCW/sampler.mw2"}, {"RF70MWP2/sampler.mwp"},   {"RF70MWPF/sampler.mwp1"}, {"RF70MWRK/sampler.mwrk"},
};

std::string fixturePath(const Case& c) {
    return std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/" + c.fixture;
}

// Fails the nth call of the kind for n = 1, 2, 3... on each file until the whole read passes untouched.
void walkFailures(Fault kind) {
    ASSERT_TRUE(moduleReader().loaded());
    const std::string next = fixturePath(kFiles[0]);
    Outcome outcome;
    outcome.text.reserve(1 << 20);
    readWhole(next, outcome);  // builds the module's lists before anything is counted
    const std::string nextText = outcome.text;
    for (const Case& c : kFiles) {
        const std::string path = fixturePath(c);
        readWhole(path, outcome);
        const Outcome whole = outcome;
        const Holdings before;
        const auto temporaries = filesIn(scratch().root + "/tmp");
        std::size_t n = 1;
        for (; n < 100000; ++n) {
            FailNthCall(kind, n);
            readWhole(path, outcome);
            const bool injected = FaultInjected();
            FailNthCall(kind, 0);
            const std::string fault = judge(outcome, whole);
            const bool heldNothing = Holdings() == before;
            const bool leftNoFile = filesIn(scratch().root + "/tmp") == temporaries;
            EXPECT_EQ(fault, "") << c.fixture << ", failing call " << n;
            EXPECT_TRUE(heldNothing) << c.fixture << ", failing call " << n << ": " << Holdings() << " after, "
                                     << before << " before";
            EXPECT_TRUE(leftNoFile) << c.fixture << ", failing call " << n << " left a temporary file";
            readWhole(next, outcome);
            const bool nextRead = outcome.last == VISTREL_TEXT_END && outcome.text == nextText;
            EXPECT_TRUE(nextRead) << "the next file after " << c.fixture << ", failing call " << n;
            if (!injected || !fault.empty() || !heldNothing || !leftNoFile || !nextRead) break;
        }
        EXPECT_GT(n, 1u) << c.fixture << " made no call of the kind";
    }
}

// The reader writes only its store of lists, on the first open of a process that finds none; each failing
// write is tried in a child process of its own, with the store removed, so that every one is a first open. It
// comes first, so that a run of the whole program has opened nothing before it.
TEST(FailingResources, EveryWrite) {
    ASSERT_TRUE(moduleReader().loaded());
    const std::string user = scratch().root + "/user/";
    const std::string path = fixturePath(kFiles[1]);
    std::size_t n = 1;
    for (; n < 1000; ++n) {
        fs::remove_all(user);
        fs::create_directories(user);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Outcome outcome;
            outcome.text.reserve(1 << 20);
            const std::size_t filesBefore = OpenFileCount();
            FailNthCall(Fault::Write, n);
            readWhole(path, outcome);
            const bool injected = FaultInjected();
            FailNthCall(Fault::Write, 0);
            Outcome again;
            again.text.reserve(1 << 20);
            readWhole(path, again);  // the file read again, with the store in place, is the whole text
            std::string fault = judge(outcome, again);
            for (const std::string& name : filesIn(user))
                if (name != "KX70VW.CA") fault += " left " + name;
            if (OpenFileCount() != filesBefore) fault += " left a file open";
            if (!fault.empty()) std::fprintf(stderr, "failing write %zu: %s\n", n, fault.c_str());
            ::_exit(!fault.empty() ? 1 : injected ? 0 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "failing write " << n;
        ASSERT_NE(WEXITSTATUS(status), 1) << "failing write " << n;
        if (WEXITSTATUS(status) == 2) break;
    }
    EXPECT_GT(n, 1u) << "the reader wrote nothing";
}

TEST(FailingResources, EveryAllocation) {
    walkFailures(Fault::Allocation);
}

TEST(FailingResources, EveryRead) {
    walkFailures(Fault::Read);
}

}  // namespace
}  // namespace vistrel::test
