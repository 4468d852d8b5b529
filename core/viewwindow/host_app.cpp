// What `vistrel view` runs: a resizable top-level window that holds one view window, whose menus only send the
// view its messages.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/host_app.h"
#include "core/viewwindow/view_window.h"
#include "platform/user/dialog.h"
#include "vistrel/formats.h"

namespace vistrel::view {
namespace {

constexpr char kFrameClass[] = "VistrelViewFrame";
constexpr WPARAM kIdentify = 0;          // the format id of TEVVWM_VIEWFILE that asks for identification
constexpr WORD kUnknownAsPlainText = 1;  // the view options' unknown-file mode
constexpr WORD kUnknownId = static_cast<WORD>(FormatId::Unknown);

enum Command : WORD {
    kPrint = 100,
    kPrinterSetup,
    kExit,
    kCopy,
    kSelectAll,
    kFind,
    kFindAgain,
    kViewInfo,
};

constexpr WORD kViewCommands = 5000;           // the view's own commands and its engine's, run by the view
constexpr int kViewMenu = 2, kEngineMenu = 3;  // positions in the menu bar

constexpr ACCEL kShortcuts[] = {
    {FVIRTKEY | FCONTROL, 'P', kPrint},     {FVIRTKEY | FCONTROL, 'Q', kExit}, {FVIRTKEY | FCONTROL, 'C', kCopy},
    {FVIRTKEY | FCONTROL, 'A', kSelectAll}, {FVIRTKEY | FCONTROL, 'F', kFind}, {FVIRTKEY, VK_F3, kFindAgain},
};

HMENU makeMenus() {
    const HMENU bar = CreateMenu();
    const HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kPrint, "&Print...\tCtrl+P");
    AppendMenu(file, MF_STRING, kPrinterSetup, "Printer &setup...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit\tCtrl+Q");
    const HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, kCopy, "&Copy\tCtrl+C");
    AppendMenu(edit, MF_STRING, kSelectAll, "Select &all\tCtrl+A");
    AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenu(edit, MF_STRING, kFind, "&Find...\tCtrl+F");
    AppendMenu(edit, MF_STRING, kFindAgain, "Find &again\tF3");
    const HMENU viewMenu = CreatePopupMenu();
    AppendMenu(bar, MF_POPUP, file.value(), "&File");
    AppendMenu(bar, MF_POPUP, edit.value(), "&Edit");
    AppendMenu(bar, MF_POPUP, viewMenu.value(), "&View");
    return bar;
}

}  // namespace

HWND viewOf(HWND frame) {
    return HWND{static_cast<WORD>(GetWindowLong(frame, 0))};
}

namespace {

void runCommand(HWND frame, WORD command) {
    const HWND view = viewOf(frame);
    switch (command) {
        case kPrint:
            SendMessage(view, TEVVWM_PRINTFILE, 0, 0);
            break;
        case kPrinterSetup:
            SendMessage(view, TEVVWM_SELECTPRINTER, 0, 0);
            break;
        case kExit:
            DestroyWindow(frame);
            break;
        case kCopy:
            SendMessage(view, TEVVWM_COPY, 0, 0);
            break;
        case kSelectAll:
            SendMessage(view, TEVVWM_SELECTALL, 0, 0);
            break;
        case kFind:
            SendMessage(view, TEVVWM_FINDDIALOG, frame.value(), 0);
            break;
        case kFindAgain:
            SendMessage(view, TEVVWM_FINDAGAIN, 0, 0);
            break;
        case kViewInfo:
            SendMessage(view, TEVVWM_VIEWINFO, 0, 0);
            break;
        default:
            if (command >= kViewCommands) SendMessage(view, TEVVWM_DOCOMMAND, command, 0);
            break;
    }
}

// The View menu: the view's option commands as the view gives them, then the view information.
void fillViewMenu(HWND frame, HWND view) {
    const HMENU menu = GetSubMenu(GetMenu(frame), kViewMenu);
    SendMessage(view, TEVVWM_ADDOPTIONITEMS, menu.value(), 0);
    if (GetMenuItemCount(menu) > 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kViewInfo, "View &information...");
}

// The engine's menu (its display modes, say) stands in the bar, under the engine's name, while the view shows it.
// The view owns the menu: it is only taken out of the bar, never destroyed here.
void showEngineMenu(HWND frame, HWND view) {
    const HMENU bar = GetMenu(frame);
    TevEngineInfoRecord info{};
    SendMessage(view, TEVVWM_GETENGINEINFO, 0, reinterpret_cast<LPARAM>(&info));
    const HMENU engine{info.popupMenu};
    const bool shown = GetMenuItemCount(bar) > kEngineMenu;
    if (shown && GetSubMenu(bar, kEngineMenu) == engine) return;
    if (shown) RemoveMenu(bar, kEngineMenu, MF_BYPOSITION);
    if (engine) {
        const std::string name = "&" + std::string(info.name, strnlen(info.name, sizeof info.name));
        AppendMenu(bar, MF_POPUP, engine.value(), name.c_str());
    }
    DrawMenuBar(frame);
}

LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const HWND view = CreateWindow(TEVVW_VIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd, HMENU{1},
                                           module().instance, 0);
            if (!view) return -1;
            SetWindowLong(hwnd, 0, view.value());
            fillViewMenu(hwnd, view);
            return 0;
        }
        case TEVVWM_VIEWCHANGED:
            showEngineMenu(hwnd, viewOf(hwnd));
            return 0;
        case WM_SIZE:
            MoveWindow(viewOf(hwnd), 0, 0, static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF),
                       1);
            return 0;
        case WM_SETFOCUS:
            SetFocus(viewOf(hwnd));
            return 0;
        case WM_COMMAND:
            runCommand(hwnd, static_cast<WORD>(wParam));
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

bool registerFrame() {
    static bool done = false;
    if (done) return true;
    WNDCLASS frame;
    frame.lpfnWndProc = frameProc;
    frame.cbWndExtra = 2;
    frame.hInstance = module().instance;
    frame.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    frame.hbrBackground = HBRUSH{COLOR_WINDOW + 1};
    frame.lpszClassName = kFrameClass;
    done = RegisterClass(&frame) != 0;
    return done;
}

}  // namespace

HWND makeHiddenFrame() {
    if (!registerFrame()) return HWND{};
    return CreateWindow(kFrameClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, HWND{}, HMENU{}, module().instance, 0);
}

void say(char* why, int size, const std::string& text) {
    if (why && size > 0) std::snprintf(why, static_cast<std::size_t>(size), "%s", text.c_str());
}

namespace {

std::string statusText(HWND view) {
    const auto status = static_cast<DWORD>(SendMessage(view, TEVVWM_GETSTATUS, 0, 0));
    std::string text = loadString(status & 0xFFFF);
    if (status >> 16) text += ": " + loadString(status >> 16);
    return text;
}

}  // namespace

// Views the file as identification finds it. Only a file that identification does not recognise is read as
// plain text: a recognised format that no filter serves ends in the view's status, not as its raw bytes.
LRESULT viewFile(HWND view, const char* path) {
    if (ViewContext* v = contextOf(view)) v->options.unknownFileMode = kUnknownAsPlainText;
    return SendMessage(view, TEVVWM_VIEWFILE, kIdentify, reinterpret_cast<LPARAM>(path));
}

// Why the view shows no document: its status, and the format that identification found.
std::string whyNotShown(HWND view) {
    std::string why = statusText(view);
    const ViewContext* v = contextOf(view);
    char name[26] = {};
    if (v && v->formatId != 0 && v->formatId != kUnknownId && QXIDGETNAME(v->formatId, name))
        why += " (" + std::string(name, strnlen(name, sizeof name)) + ")";
    return why;
}

namespace {

std::string fileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace
}  // namespace vistrel::view

using namespace vistrel;
using namespace vistrel::view;

extern "C" VISTREL_EXPORT int TevViewerRun(const char* path, char* why, int whySize) {
    if (!UseRealDisplay()) {
        say(why, whySize, "no display can be reached (is DISPLAY set?)");
        return 1;
    }
    startModule();
    if (!registerFrame()) {
        say(why, whySize, "cannot make a window");
        return 1;
    }
    const std::string title = fileNamePart(path ? path : "") + " - Vistrel";
    const HWND frame = CreateWindow(kFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, HWND{}, makeMenus(), module().instance, 0);
    if (!frame) {
        say(why, whySize, "cannot make a window");
        return 1;
    }
    const HWND view = viewOf(frame);
    SendMessage(view, TEVVWM_SETOPTIONFLAGS, TEVVW_OPT_DEFAULT | TEVVW_OPT_TIMER_READ, 0);
    const bool opened = viewFile(view, path) == TEVVW_OPEN_OK;
    if (!opened) say(why, whySize, whyNotShown(view));  // the window still shows the status until it is closed
    SetFocus(view);
    UpdateWindow(frame);
    MSG msg;
    while (GetMessage(&msg, HWND{}, 0, 0)) {
        if (TranslateAccelerator(frame, kShortcuts, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return opened ? 0 : 1;
}
