// What the view window's tests share: a module folder of the test's own, where the installed modules and the
// test tree's modules lie side by side and from which the view window is loaded, and a host window holding a view.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/user/testing.h"
#include "platform/user/user.h"
#include "vistrel/viewwindow.h"

namespace vistrel::test {

class ViewModules {
public:
    // `tag` names the folder; `testModules` are linked in from the test tree beside the installed modules.
    ViewModules(const std::string& tag, std::initializer_list<const char*> testModules) {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("vistrel_" + tag + "_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const auto& entry : fs::directory_iterator(VISTREL_MODULE_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".CA")) continue;  // the store of the build tree stays its own
            fs::create_symlink(entry.path(), dir_ / name);
        }
        for (const char* name : testModules) fs::create_symlink(fs::path(VISTREL_TEST_MODULE_DIR) / name, dir_ / name);
        // A store of its own: the first start builds the filter lists and shows that it does.
        testing::OnDialogShown([this](HWND d) {
            char line[80] = {};
            GetDlgItemText(d, 102, line, sizeof line);
            firstStartDialogs_.emplace_back(line);
            if (const char* pictures = std::getenv("VISTREL_DIALOG_PICTURES")) {
                UpdateWindow(d);  // painted before the rebuild it has asked itself for begins
                testing::SaveWindowImage(d, std::string(pictures) + "/rebuild.png");
            }
        });
        // The host's display, off-screen, is chosen before the view window starts: only then does a first start
        // show its rebuild window.
        GetSystemMetrics(SM_CXSCREEN);
        viewer_ = load("KX70VW.DLL");
        testing::OnDialogShown(nullptr);
    }
    ~ViewModules() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ViewModules(const ViewModules&) = delete;
    ViewModules& operator=(const ViewModules&) = delete;

    // A module of the folder, loaded for its symbols; null when it cannot be.
    void* load(const char* name) const { return ::dlopen((dir_ / name).c_str(), RTLD_NOW | RTLD_GLOBAL); }
    template <class Fn>
    Fn viewer(const char* name) const {
        return reinterpret_cast<Fn>(::dlsym(viewer_, name));
    }
    bool viewerLoaded() const { return viewer_ != nullptr; }

    std::filesystem::path file(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::filesystem::path file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return file(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    const std::filesystem::path& dir() const { return dir_; }
    // The line of each window shown while the view window started.
    const std::vector<std::string>& firstStartDialogs() const { return firstStartDialogs_; }

private:
    std::filesystem::path dir_;
    std::vector<std::string> firstStartDialogs_;
    void* viewer_ = nullptr;
};

// A top-level host window of the class named, run by `hostProc`, with a visible view as its child.
class ViewHost {
public:
    ViewHost(const char* hostClass, WNDPROC hostProc, int width, int height) {
        static std::set<std::string> registered;
        if (registered.insert(hostClass).second) {
            WNDCLASS wc;
            wc.lpfnWndProc = hostProc;
            wc.lpszClassName = hostClass;
            RegisterClass(&wc);
        }
        host_ =
            CreateWindow(hostClass, "host", WS_OVERLAPPEDWINDOW, 0, 0, width, height, HWND{}, HMENU{}, HINSTANCE{}, 0);
        view_ = CreateWindow(TEVVW_VIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host_, HMENU{1},
                             HINSTANCE{}, 0);
    }
    ~ViewHost() { DestroyWindow(host_); }
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessage(view_, message, wParam, lParam);
    }
    std::pair<unsigned, unsigned> status() const {
        const auto s = static_cast<DWORD>(send(TEVVWM_GETSTATUS));
        return {s & 0xFFFF, s >> 16};
    }
    unsigned state() const { return static_cast<unsigned>(send(TEVVWM_GETSTATE)); }
    HWND window() const { return view_; }
    HWND host() const { return host_; }
    // The engine's display window inside the view.
    HWND display() const { return HWND{static_cast<WORD>(send(TEVVWM_GETFILTERBLOCK) >> 16)}; }

private:
    HWND host_, view_;
};

}  // namespace vistrel::test
