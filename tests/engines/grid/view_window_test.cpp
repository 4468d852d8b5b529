// The database engine inside the real view window. The view window looks for engines by the level-70 name
// pattern, which QE60DB's name does not match: under that name it never picks it, as the engines are meant to
// be. Set beside a view window under a level-70 name, the same module is found, picked for a field section and
// shown, as for any engine: this program proves that the database engine keeps the view window's contract.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// The built modules, the grid script filter as a filter that filter access lists, and the database engine
// under a name the view window finds.
class ModuleDir {
public:
    ModuleDir() {
        dir_ = fs::temp_directory_path() / ("vistrel_grid_vw_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const auto& entry : fs::directory_iterator(VISTREL_MODULE_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".CA")) continue;
            fs::create_symlink(entry.path(), dir_ / name);
        }
        fs::create_symlink(fs::path(VISTREL_TEST_MODULE_DIR) / "TS70GRDB.DLL", dir_ / "RF99GRID.DLL");
        fs::create_symlink(fs::path(VISTREL_MODULE_DIR) / "QE60DB.DLL", dir_ / "QE70DB.DLL");
        GetSystemMetrics(SM_CXSCREEN);
        viewer_ = ::dlopen((dir_ / "KX70VW.DLL").c_str(), RTLD_NOW | RTLD_GLOBAL);
    }
    ~ModuleDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ready() const { return viewer_ != nullptr; }
    fs::path file(const std::string& name, const std::string& bytes) const {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    fs::path dir_;
    void* viewer_ = nullptr;
};

// The format id the script filter serves here: a database format that no filter of the system reads.
constexpr WPARAM kDatabaseScriptId = 1219;

std::vector<UINT> notifications;

LRESULT hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= TEVVWM_GRAPHICNOTIFY && message <= TEVVWM_MDIACTIVATE) notifications.push_back(message);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(GridInTheViewWindow, AFieldSectionOpensWithTheDatabaseEngineUnderALevel70Name) {
    static ModuleDir modules;
    ASSERT_TRUE(modules.ready()) << ::dlerror();
    WNDCLASS wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "GridViewTestHost";
    RegisterClass(&wc);
    const HWND host =
        CreateWindow("GridViewTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, HWND{}, HMENU{}, HINSTANCE{}, 0);
    const HWND view =
        CreateWindow(TEVVW_VIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, host, HMENU{1}, HINSTANCE{}, 0);
    const fs::path table = modules.file("table.scr",
                                        "VSCRIPT GRID\nfields\nfield 11 8 Name\nfield 0 6 Count 0 1\nread\n"
                                        "40*records 0\neof\n");
    notifications.clear();
    EXPECT_EQ(SendMessage(view, TEVVWM_VIEWFILE, 0x8000 | kDatabaseScriptId, reinterpret_cast<LPARAM>(table.c_str())),
              TEVVW_OPEN_OK);
    EXPECT_NE(std::find(notifications.begin(), notifications.end(), TEVVWM_VIEWCHANGED), notifications.end());
    EXPECT_TRUE(SendMessage(view, TEVVWM_GETSTATE, 0, 0) & TEVVW_STATE_ENGINE);
    SendMessage(view, TEVVWM_SELECTALL, 0, 0);
    EXPECT_EQ(SendMessage(view, TEVVWM_COPY, 0, 0), 0);
    std::string copied;
    if (OpenClipboard(view)) {
        if (const HGLOBAL text = GetClipboardData(CF_TEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(text))) copied = p;
            GlobalUnlock(text);
        }
        CloseClipboard();
    }
    EXPECT_EQ(copied.rfind("\tName\tCount\r\n\tN0F0\t1\r\n", 0), 0u) << copied.substr(0, 60);
    EXPECT_NE(copied.find("\tN39F0\t391\r\n"), std::string::npos);
    DestroyWindow(host);
}

}  // namespace
}  // namespace vistrel
