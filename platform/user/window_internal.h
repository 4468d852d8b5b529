// USER's record of its classes and windows, shared by the files of the module.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/display.h"
#include "platform/user/user.h"

namespace vistrel::user {

struct WindowClass {
    WNDCLASS wc;
    std::string name;
    std::string menuName;
    std::vector<LONG_PTR> extra;
};

// State a control keeps for itself; each control class derives its own.
struct ControlState {
    virtual ~ControlState() = default;
};

struct Window {
    HWND handle;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent;                 // children only
    HWND owner;                  // top-level windows only
    std::vector<HWND> children;  // front is the top of the z-order
    RECT rect{};                 // children: in the parent's client coordinates; top-level windows: on the screen
    WORD id = 0;
    HMENU menu;
    HINSTANCE instance;
    std::vector<LONG_PTR> extra;
    std::map<std::string, LONG_PTR> props;
    Region update;  // client coordinates
    bool erase = false;
    bool frameDirty = true;
    std::unique_ptr<DisplayWindow> surface;  // top-level windows
    HFONT font;
    int busy = 0;
    bool destroying = false;
    std::unique_ptr<ControlState> control;
};

Window* findWindow(HWND hwnd);
Display& display();
bool isTopLevel(const Window& w);
Window* topLevelOf(Window* w);
// Where the window's client area starts on its top-level window's surface.
POINT surfaceOrigin(const Window& w);
RECT clientRect(const Window& w);
// The part of the client area that shows, in surface coordinates.
Region visibleRegion(const Window& w);
void markDirty(Window& top, const RECT& surfaceArea);
// A context from GetDC may draw long after it was given, between any two messages: while it is held, every
// present shows its window's visible part again.
void holdWindowContext(HDC dc, HWND hwnd);
void releaseWindowContext(HDC dc);
void presentAll();
Window* windowOfSurface(std::uintptr_t id);
// Deepest visible child of w (or w) under a point in w's client coordinates.
Window* hitTest(Window* w, POINT client);
std::vector<HWND>& topLevelWindows();
// Sends the message and keeps the window alive while its procedure runs.
LRESULT send(Window& w, UINT message, WPARAM wParam, LPARAM lParam);
void killWindowTimers(HWND hwnd);
void forgetWindowInput(HWND hwnd);
void drawFrame(Window& w);
bool usesDisplay();
// The window's font for controls: the one set with WM_SETFONT, else the dialog font.
HFONT controlFont(const Window& w);
void registerControlClasses();
int MenuBarHeight();
// A click in a top-level window's menu bar (surface coordinates) or a menu key.
// False while a menu is open: the click then goes to that menu.
bool menuBarClick(Window& top, POINT surfacePoint);
bool menuKey(Window& top, UINT key, BYTE character);
// Areas of a top-level window's surface that a menu covers now; nothing else draws there.
Region overlaysOf(const Window& top);
void runCaretBlink();

}  // namespace vistrel::user
