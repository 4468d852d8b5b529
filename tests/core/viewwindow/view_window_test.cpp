// The view window through its module, in a module directory of its own that also holds a small test engine:
// opening with its results, status pairs and notifications, a throw during the open, read-ahead on the shared
// timer with two views, and printing into a PDF that a failed job leaves as it was.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// The installed modules, the test engine beside them, and KX70VW loaded from there.
class ModuleDir {
public:
    ModuleDir() {
        dir_ = fs::temp_directory_path() / ("vistrel_vw_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const auto& entry : fs::directory_iterator(VISTREL_MODULE_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".CA")) continue;  // the store of the build tree stays its own
            fs::create_symlink(entry.path(), dir_ / name);
        }
        fs::create_symlink(fs::path(VISTREL_TEST_MODULE_DIR) / "QE70TEST.DLL", dir_ / "QE70TEST.DLL");
        viewer_ = ::dlopen((dir_ / "KX70VW.DLL").c_str(), RTLD_NOW | RTLD_GLOBAL);
        engine_ = ::dlopen((dir_ / "QE70TEST.DLL").c_str(), RTLD_NOW | RTLD_GLOBAL);
    }
    ~ModuleDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ready() const { return viewer_ && engine_; }
    template <class Fn>
    Fn engine(const char* name) const {
        return reinterpret_cast<Fn>(::dlsym(engine_, name));
    }
    template <class Fn>
    Fn viewer(const char* name) const {
        return reinterpret_cast<Fn>(::dlsym(viewer_, name));
    }
    fs::path file(const std::string& name, const std::string& bytes) const {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    void* viewer_ = nullptr;
    void* engine_ = nullptr;
};

ModuleDir& modules() {
    static ModuleDir m;
    return m;
}

std::vector<UINT>& engineLog() {
    return *modules().engine<std::vector<UINT>* (*)()>("TestEngineLog")();
}
void engineBehaves(int throwOnStart = -1, bool noInstance = false, bool failPrint = false, int pages = 1) {
    modules().engine<void (*)(int, bool, bool, int)>("TestEngineBehave")(throwOnStart, noInstance, failPrint, pages);
}

// The host: a top-level window that keeps the notifications its view sends.
std::vector<UINT> notifications;

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= TEVVWM_GRAPHICNOTIFY && message <= TEVVWM_MDIACTIVATE) notifications.push_back(message);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class View {
public:
    View() {
        static const bool registered = [] {
            WNDCLASS wc;
            wc.lpfnWndProc = hostProc;
            wc.lpszClassName = "ViewTestHost";
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        host_ =
            CreateWindow("ViewTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, HWND{}, HMENU{}, HINSTANCE{}, 0);
        view_ =
            CreateWindow(TEVVW_VIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, host_, HMENU{1}, HINSTANCE{}, 0);
    }
    ~View() { DestroyWindow(host_); }
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessage(view_, message, wParam, lParam);
    }
    LRESULT open(const fs::path& path, WPARAM id = 0x8000 | 4000) const {
        notifications.clear();
        return send(TEVVWM_VIEWFILE, id, reinterpret_cast<LPARAM>(path.c_str()));
    }
    std::pair<unsigned, unsigned> status() const {
        const auto s = static_cast<DWORD>(send(TEVVWM_GETSTATUS));
        return {s & 0xFFFF, s >> 16};
    }
    unsigned state() const { return static_cast<unsigned>(send(TEVVWM_GETSTATE)); }
    HWND window() const { return view_; }

private:
    HWND host_, view_;
};

bool contains(const std::vector<UINT>& v, UINT m) {
    return std::find(v.begin(), v.end(), m) != v.end();
}

class ViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(modules().ready()) << ::dlerror();
        engineBehaves();
        engineLog().clear();
    }
};

TEST_F(ViewWindow, OpensWithResultStatusAndNotifications) {
    struct Case {
        const char* what;
        std::string bytes;
        bool exists;
        LRESULT result;
        std::pair<unsigned, unsigned> status;
        bool viewChanged;
    };
    const Case cases[] = {
        {"plain text", "Hello from the view window\r\n", true, TEVVW_OPEN_OK, {4000, 0}, true},
        {"missing file", "", false, TEVVW_OPEN_CANNOT_OPEN, {4001, 5002}, false},
    };
    for (const Case& c : cases) {
        const View view;
        const fs::path path = c.exists ? modules().file("open.txt", c.bytes) : modules().dir() / "absent.txt";
        EXPECT_EQ(view.open(path), c.result) << c.what;
        EXPECT_EQ(view.status(), c.status) << c.what;
        EXPECT_EQ(contains(notifications, TEVVWM_VIEWCHANGED), c.viewChanged) << c.what;
        EXPECT_TRUE(contains(notifications, TEVVWM_OPENDONE)) << c.what;
        EXPECT_EQ((view.state() & TEVVW_STATE_ENGINE) != 0, c.result == TEVVW_OPEN_OK) << c.what;
    }
}

TEST_F(ViewWindow, EngineStartsAndCloseReleasesItAndForgetsThePath) {
    const View view;
    ASSERT_EQ(view.open(modules().file("start.txt", "Some text\r\n")), TEVVW_OPEN_OK);
    const std::vector<UINT> started(engineLog().begin(), engineLog().end());
    const std::vector<UINT> expected = {1326, 1342, 1325};
    ASSERT_GE(started.size(), 3u);
    EXPECT_EQ(std::vector<UINT>(started.begin(), started.begin() + 3), expected);
    TevFileInfoRecord info{};
    info.size = sizeof info;
    EXPECT_EQ(view.send(TEVVWM_GETFILEINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_STREQ(info.displayName, "start.txt");
    notifications.clear();
    view.send(TEVVWM_CLOSEFILE);
    EXPECT_TRUE(contains(engineLog(), 1328u));
    EXPECT_TRUE(contains(notifications, TEVVWM_VIEWCHANGED));
    EXPECT_EQ(view.state() & (TEVVW_STATE_ENGINE | TEVVW_STATE_FILE_OPEN | TEVVW_STATE_PATH_KEPT), 0u);
    EXPECT_EQ(view.send(TEVVWM_GETFILEINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
}

TEST_F(ViewWindow, FailuresOfTheEngineAreReportedNotTakenForSuccess) {
    struct Case {
        const char* what;
        int throwCode;
        bool noInstance;
        LRESULT result;
        std::pair<unsigned, unsigned> status;
    };
    const Case cases[] = {
        {"corrupt file thrown", 2, false, TEVVW_OPEN_BAD_FILE, {4005, 5001}},
        {"no memory thrown", 1, false, TEVVW_OPEN_NO_CHUNKER, {4005, 5000}},
        {"engine throws 0", 0, false, TEVVW_OPEN_NO_MODULE, {4005, 5004}},
        {"no instance", -1, true, TEVVW_OPEN_NO_INSTANCE, {4001, 5000}},
    };
    for (const Case& c : cases) {
        engineBehaves(c.throwCode, c.noInstance);
        const View view;
        EXPECT_EQ(view.open(modules().file("fail.txt", "text\r\n")), c.result) << c.what;
        EXPECT_EQ(view.status(), c.status) << c.what;
        EXPECT_TRUE(contains(notifications, TEVVWM_OPENDONE)) << c.what;
        EXPECT_EQ(view.state() & (TEVVW_STATE_ENGINE | TEVVW_STATE_FILE_OPEN), 0u) << c.what;
        // The frame can catch again: the next open succeeds.
        engineBehaves();
        EXPECT_EQ(view.open(modules().file("fine.txt", "text\r\n")), TEVVW_OPEN_OK) << c.what;
    }
}

TEST_F(ViewWindow, TwoViewsReadAheadOnTheSharedTimerUntilTheEnd) {
    std::string big;
    for (int i = 0; i < 4000; ++i) big += "Line " + std::to_string(i) + " of a long file to read ahead.\r\n";
    const fs::path path = modules().file("big.txt", big);
    const View first, second;
    for (const View* v : {&first, &second}) {
        v->send(TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_TIMER_READ);
        ASSERT_EQ(v->open(path), TEVVW_OPEN_OK);
        EXPECT_TRUE(v->state() & TEVVW_STATE_TIMER);
        EXPECT_FALSE(v->state() & TEVVW_STATE_READ_TO_END);
    }
    for (int tick = 0; tick < 2000 && !((first.state() & second.state()) & TEVVW_STATE_READ_TO_END); ++tick) {
        testing::StepClock(80);
        testing::Pump();
    }
    EXPECT_TRUE(first.state() & TEVVW_STATE_READ_TO_END);
    EXPECT_TRUE(second.state() & TEVVW_STATE_READ_TO_END);
    EXPECT_TRUE(contains(engineLog(), 1329u)) << "the engine heard of the new chunks";
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

LRESULT printTo(const View& view, const fs::path& pdf) {
    TevPrintOptionsRecord o{};
    o.size = sizeof o;
    o.flags = TEVVW_PRINT_PRINTER;
    std::snprintf(o.device, sizeof o.device, "PDF");
    std::snprintf(o.driver, sizeof o.driver, "PDF");
    std::snprintf(o.port, sizeof o.port, "%s", pdf.c_str());
    return view.send(TEVVWM_PRINTOPTIONS, 0, reinterpret_cast<LPARAM>(&o));
}

TEST_F(ViewWindow, PrintsIntoAPdfAndAFailedJobLeavesTheOldFile) {
    const View view;
    ASSERT_EQ(view.open(modules().file("print.txt", "Printed by the test engine\r\n")), TEVVW_OPEN_OK);
    const fs::path pdf = modules().dir() / "out.pdf";
    engineBehaves(-1, false, false, 2);
    EXPECT_EQ(printTo(view, pdf), 1);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string printed = readAll(pdf);
    EXPECT_EQ(printed.rfind("%PDF", 0), 0u);
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        const std::string text = pdf.string() + ".txt";
        ASSERT_EQ(std::system(("pdftotext " + pdf.string() + " " + text).c_str()), 0);
        const std::string got = readAll(text);
        EXPECT_NE(got.find("Printed by the test engine"), std::string::npos) << got;
        EXPECT_NE(got.find("Page 2"), std::string::npos) << "the header line numbers the pages";
    }
    engineBehaves(-1, false, true);
    EXPECT_EQ(printTo(view, pdf), 0) << "a job the engine failed is not reported as printed";
    EXPECT_EQ(readAll(pdf), printed);
    const fs::path fresh = modules().dir() / "never.pdf";
    EXPECT_EQ(printTo(view, fresh), 0);
    EXPECT_FALSE(fs::exists(fresh));
    engineBehaves();
    EXPECT_EQ(printTo(view, fresh), 1) << "the busy flag was put back";
}

TEST_F(ViewWindow, HostCommandsPrintWithNoDisplay) {
    const auto print = modules().viewer<int (*)(const char*, const char*, char*, int)>("TevViewerPrint");
    ASSERT_TRUE(print);
    char why[256] = {};
    const fs::path pdf = modules().dir() / "command.pdf";
    EXPECT_EQ(print(modules().file("cmd.txt", "From the command\r\n").c_str(), pdf.c_str(), why, sizeof why), 1) << why;
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(print((modules().dir() / "absent.txt").c_str(), pdf.c_str(), why, sizeof why), 0);
    EXPECT_NE(std::string(why).find("could not open the file"), std::string::npos) << why;
}

}  // namespace
}  // namespace vistrel
