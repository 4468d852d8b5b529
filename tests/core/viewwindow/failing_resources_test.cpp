// The view window when resources fail: every allocation, every read and every write of a whole view (the window
// made, the file opened through its filter and the document engine, read to the end, copied and closed, the
// window destroyed) is made to fail in turn, the first, then the second, and so on, until the whole passes
// untouched. Each failure must end in a result and status pair that say what went wrong, or in the complete
// copy; never in success with text missing. It must leave no memory block, open file, module, window or GDI
// object behind and no temporary file, and the next file must open and copy whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "platform/gdi/gdi.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/dialog.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// A scratch tree for the whole program: the Windows directory, the user directory that holds the stores, and
// the temporary directory.
struct Scratch {
    Scratch() {
        char name[] = "/tmp/vistrel-vw-failing-XXXXXX";
        root = ::mkdtemp(name);
        fs::create_directories(root + "/config");
        fs::create_directories(root + "/user");
        fs::create_directories(root + "/tmp");
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        WritePrivateProfileString(TEVVW_VIEW_CLASS, "userdir", root + "/user/", "TEV.INI");
        WritePrivateProfileString("TEVVIEWER99", "userdir", root + "/user/", "TEV.INI");
    }
    ~Scratch() { fs::remove_all(root); }
    std::string root;
};

const Scratch& scratch() {
    static const Scratch made;
    return made;
}

bool viewerLoaded() {
    scratch();
    static const bool loaded = static_cast<bool>(LoadLibrary("KX70VW.DLL"));
    return loaded;
}

// The clipboard formats the document engine can write, by their registered names; CF_TEXT is "".
constexpr const char* kFormats[] = {
    "",           "Rich Text Format", "Ami Text Format", "Am\xED Text Format", "ProWrite Plus Text Format",
    "WSWin Text", "Legacy Text"};
constexpr std::size_t kFormatCount = std::size(kFormats);

// What a whole view gave. Strings are reserved beforehand, so that the test itself allocates nothing while a
// failure is armed.
struct Outcome {
    Outcome() {
        for (std::string& s : copied) s.reserve(1 << 16);
        boxes.reserve(1 << 12);
    }
    bool made = false;
    LRESULT opened = -1;
    DWORD statusAfterOpen = 0;
    DWORD statusAfterCopy = 0;
    std::array<std::string, kFormatCount> copied;
    std::string boxes;  // the text of every message box shown, one per line
    LRESULT saveAnswer = 0;
    std::string saved;  // the RTF file the view saved, in the walk of writes

    auto key() const {
        return std::tie(made, opened, statusAfterOpen, statusAfterCopy, copied, boxes, saveAnswer, saved);
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "made " << o.made << ", open " << o.opened << ", status " << (o.statusAfterOpen & 0xFFFF) << "/"
        << (o.statusAfterOpen >> 16) << " then " << (o.statusAfterCopy & 0xFFFF) << "/" << (o.statusAfterCopy >> 16);
    for (std::size_t k = 0; k < kFormatCount; ++k) out << ", format " << k << ": " << o.copied[k].size() << " bytes";
    return out << ", boxes \"" << o.boxes << "\"";
}

constexpr DWORD pair(WORD status, WORD message) {
    return static_cast<DWORD>(status) | static_cast<DWORD>(message) << 16;
}

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND makeHost() {
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = hostProc;
        wc.lpszClassName = "FailingViewHost";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return CreateWindow("FailingViewHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, HWND{}, HMENU{}, HINSTANCE{},
                        0);
}

// Where the walk of writes has the view save the document: a view whose options did not change writes nothing
// else.
std::string savePath() {
    return scratch().root + "/user/saved.rtf";
}

// The view's part: what runs while a failure may be armed.
void viewWhole(HWND host, const std::string& path, Outcome& out, bool save) {
    const HWND view =
        CreateWindow(TEVVW_VIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, host, HMENU{1}, HINSTANCE{}, 0);
    out.made = static_cast<bool>(view);
    if (!view) return;
    out.opened = SendMessage(view, TEVVWM_VIEWFILE, 0x8000 | 4000, reinterpret_cast<LPARAM>(path.c_str()));
    out.statusAfterOpen = static_cast<DWORD>(SendMessage(view, TEVVWM_GETSTATUS, 0, 0));
    SendMessage(view, TEVVWM_SELECTALL, 0, 0);
    SendMessage(view, TEVVWM_COPY, 0, 0);
    out.statusAfterCopy = static_cast<DWORD>(SendMessage(view, TEVVWM_GETSTATUS, 0, 0));
    if (save) out.saveAnswer = SendMessage(view, TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(savePath().c_str()));
    SendMessage(view, TEVVWM_CLOSEFILE, 0, 0);
    DestroyWindow(view);
}

// Takes what the clipboard holds into the outcome and empties it.
void takeClipboard(Outcome& out) {
    for (std::string& s : out.copied) s.clear();
    if (!OpenClipboard(HWND{})) return;
    for (std::size_t k = 0; k < kFormatCount; ++k) {
        const UINT format = *kFormats[k] ? RegisterClipboardFormat(kFormats[k]) : CF_TEXT;
        const HGLOBAL block = GetClipboardData(format);
        if (!block) continue;
        const GlobalLockGuard<char> bytes(block);
        if (bytes) out.copied[k].assign(bytes.get(), strnlen(bytes.get(), GlobalSize(block)));
    }
    EmptyClipboard();
    CloseClipboard();
}

// Where the message boxes of the view running now are written.
std::string* boxSink = nullptr;

// Runs the view with the failing call armed; answers whether it failed.
bool runView(const std::string& path, Outcome& out, Fault kind = Fault::Allocation, std::size_t failing = 0) {
    const HWND host = makeHost();
    out.boxes.clear();
    boxSink = &out.boxes;
    out.made = false;
    out.opened = -1;
    out.statusAfterOpen = out.statusAfterCopy = 0;
    out.saveAnswer = 0;
    const bool save = kind == Fault::Write;
    FailNthCall(kind, failing);
    viewWhole(host, path, out, save);
    const bool injected = FaultInjected();
    FailNthCall(kind, 0);
    out.saved.clear();
    if (save) {
        std::ifstream in(savePath(), std::ios::binary);
        out.saved.assign(std::istreambuf_iterator<char>(in), {});
        fs::remove(savePath());
    }
    boxSink = nullptr;
    testing::Pump();  // what the view posted, delivered with nothing failing
    DestroyWindow(host);
    takeClipboard(out);
    return injected;
}

// The open results with the status pair each gives, and the pairs of a request that a throw ended.
const std::set<std::pair<LRESULT, DWORD>> kFailedOpens = {
    {TEVVW_OPEN_CANNOT_OPEN, pair(TEVVW_STATUS_ERROR, 5002)},
    {TEVVW_OPEN_VERSION, pair(TEVVW_STATUS_ERROR, 5015)},
    {TEVVW_OPEN_FILTER_MEMORY, pair(TEVVW_STATUS_ERROR, 5000)},
    {TEVVW_OPEN_COMPANION, pair(TEVVW_STATUS_EMPTY, 5007)},
    {TEVVW_OPEN_PROTECTED, pair(TEVVW_STATUS_PROTECTED, 5006)},
    {TEVVW_OPEN_BAD_FILE, pair(TEVVW_STATUS_ERROR, 5005)},
    {TEVVW_OPEN_NO_CHUNKER, pair(TEVVW_STATUS_ERROR, 5000)},
    {TEVVW_OPEN_NO_INSTANCE, pair(TEVVW_STATUS_ERROR, 5000)},
    {TEVVW_OPEN_NO_MEMORY, pair(TEVVW_STATUS_ERROR, 5000)},
    {TEVVW_OPEN_NO_MODULE, pair(TEVVW_STATUS_ERROR, 5003)},
    {TEVVW_OPEN_BAD_FILE, pair(TEVVW_STATUS_UHOH, 5001)},
    {TEVVW_OPEN_NO_CHUNKER, pair(TEVVW_STATUS_UHOH, 5000)},
    {TEVVW_OPEN_NO_MODULE, pair(TEVVW_STATUS_UHOH, 5011)},
};
const std::set<DWORD> kCaughtErrors = {pair(TEVVW_STATUS_UHOH, 5000), pair(TEVVW_STATUS_UHOH, 5001),
                                       pair(TEVVW_STATUS_UHOH, 5011)};
constexpr char kCopyFailed[] = "Not enough memory to copy selection.";

// Empty when the outcome is a clear failure or what the file gives when nothing fails; otherwise what is wrong.
std::string judge(const Outcome& got, const Outcome& whole) {
    if (got.key() == whole.key()) return "";
    if (!got.made) return "";  // the host is told plainly: no window
    if (got.opened != TEVVW_OPEN_OK)
        return kFailedOpens.contains({got.opened, got.statusAfterOpen}) ? "" : "a failed open without its status";
    if (got.statusAfterOpen != whole.statusAfterOpen) return "an open that succeeded with another status";
    if (kCaughtErrors.contains(got.statusAfterCopy)) return "";
    if (got.statusAfterCopy != whole.statusAfterCopy) return "a status that says nothing of the failure";
    if (got.boxes.find(kCopyFailed) != std::string::npos) return "";
    if (got.copied != whole.copied) return "success with the copy missing or changed";
    // A save that fails says so and leaves no file; one that answers success wrote the whole text.
    if (got.saveAnswer != 0) return got.saved.empty() ? "" : "a failed save that left a file";
    return got.saved == whole.saved ? "" : "a save that answered success with its text missing or changed";
}

// What the process holds that a view could leave behind.
struct Holdings {
    std::size_t blocks = GlobalBlockCount();
    std::size_t files = OpenFileCount();
    std::size_t modules = LoadedModuleCount();
    std::size_t windows = testing::WindowCount();
    std::size_t gdiObjects = GdiObjectCount();
    bool operator==(const Holdings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Holdings& h) {
    return out << h.blocks << " blocks, " << h.files << " files, " << h.modules << " modules, " << h.windows
               << " windows, " << h.gdiObjects << " GDI objects";
}

std::set<std::string> filesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
    return names;
}

// Real filters and what the document engine lays out of them: plain text, RTF with formatting, a table and
// pictures, and WordPerfect 6.
constexpr const char* kFiles[] = {"RF70ASC8/lines.txt", "RF70RTF/formatting.rtf", "RF70RTF/tables.rtf",
                                  "RF70RTF/pictures.rtf", "RF70WP6/sampler.wpd"};

std::string fixturePath(const char* fixture) {
    return std::string(VISTREL_SOURCE_DIR) + "/tests/fixtures/" + fixture;
}

// Fails the nth call of the kind for n = 1, 2, 3... on each file until the whole view passes untouched.
void walkFailures(Fault kind) {
    ASSERT_TRUE(viewerLoaded());
    testing::OnMessageBox([](const std::string& text, const std::string&) {
        if (boxSink && boxSink->size() + text.size() < boxSink->capacity()) boxSink->append(text).push_back('\n');
        return 0;
    });
    Outcome outcome;
    Outcome nextWhole;
    const std::string next = fixturePath(kFiles[0]);
    runView(next, nextWhole);  // the first view makes what a process keeps for every later one
    runView(next, nextWhole);
    ASSERT_EQ(nextWhole.opened, TEVVW_OPEN_OK);
    ASSERT_FALSE(nextWhole.copied[0].empty()) << "the plain text is copied";
    for (const char* fixture : kFiles) {
        const std::string path = fixturePath(fixture);
        Outcome whole;
        runView(path, whole, kind);  // nothing fails: the kind only chooses what the view does
        ASSERT_EQ(whole.opened, TEVVW_OPEN_OK) << fixture;
        const Holdings before;
        const auto temporaries = filesIn(scratch().root + "/tmp");
        std::size_t n = 1;
        for (; n < 200000; ++n) {
            const bool injected = runView(path, outcome, kind, n);
            const std::string fault = judge(outcome, whole);
            const bool heldNothing = Holdings() == before;
            const bool leftNoFile = filesIn(scratch().root + "/tmp") == temporaries;
            EXPECT_EQ(fault, "") << fixture << ", failing call " << n << ": " << outcome;
            EXPECT_TRUE(heldNothing) << fixture << ", failing call " << n << ": " << Holdings() << " after, " << before
                                     << " before";
            EXPECT_TRUE(leftNoFile) << fixture << ", failing call " << n << " left a temporary file";
            runView(next, outcome);
            const bool nextRead = outcome.key() == nextWhole.key();
            EXPECT_TRUE(nextRead) << "the next file after " << fixture << ", failing call " << n << ": " << outcome
                                  << " where a view alone gives " << nextWhole;
            if (!injected || !fault.empty() || !heldNothing || !leftNoFile || !nextRead) break;
        }
        EXPECT_GT(n, 1u) << fixture << " made no call of the kind";
    }
    testing::OnMessageBox(nullptr);
}

TEST(ViewWindowFailingResources, EveryAllocation) {
    walkFailures(Fault::Allocation);
}

TEST(ViewWindowFailingResources, EveryRead) {
    walkFailures(Fault::Read);
}

TEST(ViewWindowFailingResources, EveryWrite) {
    walkFailures(Fault::Write);
}

}  // namespace
}  // namespace vistrel
