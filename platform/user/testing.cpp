// Driving the window system as the display would, for tests and for hosts that run off-screen.
#include "platform/user/testing.h"

#include "platform/user/dialog.h"
#include "platform/user/window_internal.h"

namespace vistrel::testing {

namespace {

// The top-level window of hwnd and the point in its surface.
user::Window* surfacePoint(HWND hwnd, int x, int y, POINT* p) {
    user::Window* w = user::findWindow(hwnd);
    user::Window* top = user::topLevelOf(w);
    // On null the point is left unwritten, so callers test the returned window before they read
    // it.
    if (!w || !top || !top->surface) return nullptr;
    // Children share the top-level window's surface, so the client point is moved by hwnd's origin
    // there: with origin (10, 30), client (5, 5) becomes (15, 35).
    const POINT o = user::surfaceOrigin(*w);
    *p = POINT{o.x + x, o.y + y};
    return top;
}

// The event comes by value: filling in its window and point leaves the caller's copy alone, so
// Click and Key can send the same event twice with another type.
void inject(HWND hwnd, user::InputEvent e, int x, int y) {
    POINT p;
    user::Window* top = surfacePoint(hwnd, x, y, &p);
    if (!top) return;
    // The display is told the surface's id, not an HWND, so an event for a child window goes in
    // under its top-level window.
    e.window = top->surface->id();
    e.x = p.x;
    e.y = p.y;
    user::display().inject(e);
}

}  // namespace

void Click(HWND hwnd, int x, int y, int button) {
    user::InputEvent e;
    e.button = button;
    e.type = user::EventType::ButtonDown;
    inject(hwnd, e, x, y);
    e.type = user::EventType::ButtonUp;
    inject(hwnd, e, x, y);
}

void ResizeFromOutside(HWND hwnd, int width, int height) {
    user::Window* top = user::topLevelOf(user::findWindow(hwnd));
    if (!top || !top->surface) return;
    user::InputEvent e{user::EventType::Resize};
    e.window = top->surface->id();
    // For Resize, x and y carry the new size. That is why this bypasses the local inject, which
    // would add hwnd's origin to them.
    e.x = width;
    e.y = height;
    user::display().inject(e);
}

void MoveMouse(HWND hwnd, int x, int y) {
    inject(hwnd, user::InputEvent{user::EventType::MouseMove}, x, y);
}

void Wheel(HWND hwnd, int x, int y, int notches) {
    user::InputEvent e{user::EventType::Wheel};
    e.wheel = notches;
    inject(hwnd, e, x, y);
}

void Key(HWND hwnd, UINT virtualKey, char character, UINT modifiers) {
    user::InputEvent e{user::EventType::KeyDown};
    e.key = virtualKey;
    // The cast through BYTE stops sign extension where char is signed: 0xE9 arrives as 233, not as
    // a negative number.
    e.character = static_cast<BYTE>(character);
    e.modifiers = modifiers;
    inject(hwnd, e, 0, 0);
    e.type = user::EventType::KeyUp;
    inject(hwnd, e, 0, 0);
}

void TypeText(HWND hwnd, const std::string& text) {
    for (char ch : text) {
        const bool upper = ch >= 'A' && ch <= 'Z';
        // The key is the capital's code for both cases: 'a' and 'A' both send key 0x41, and the
        // character and kShift tell them apart. toupper needs the unsigned char cast, as negative
        // values are undefined for it.
        Key(hwnd, static_cast<UINT>(std::toupper(static_cast<unsigned char>(ch))), ch, upper ? user::kShift : 0);
    }
}

void Pump() {
    MSG msg;
    while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
        // WM_QUIT is taken off the queue and dropped, so the messages behind it are still
        // dispatched.
        if (msg.message == WM_QUIT) continue;
        // Keys for a modeless dialog go through its keyboard interface.
        user::Window* top = user::topLevelOf(user::findWindow(msg.hwnd));
        char name[16] = {};
        if (top) GetClassName(top->handle, name, sizeof name);
        // "#32770" is the window class of dialogs. When IsDialogMessage answers true it has dealt
        // with the message, and dispatching it as well would handle the key twice.
        if (top && std::string(name) == "#32770" && IsDialogMessage(top->handle, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void StepClock(DWORD ms) {
    user::display().step(ms);
}

COLORREF PixelAt(HWND hwnd, int x, int y) {
    POINT p;
    user::Window* top = surfacePoint(hwnd, x, y, &p);
    // The failure value is 0xFFFFFFFF. Its high byte is set, so it differs from a plain RGB
    // colour, white (0x00FFFFFF) included.
    if (!top) return static_cast<COLORREF>(-1);
    return static_cast<COLORREF>(top->surface->device().pixel(p));
}

bool SaveWindowImage(HWND hwnd, const std::string& path);

}  // namespace vistrel::testing

#include "platform/gdi/gdi_device.h"
#include "platform/kernel/module.h"

namespace vistrel::testing {

bool SaveWindowImage(HWND hwnd, const std::string& path) {
    user::Window* top = user::topLevelOf(user::findWindow(hwnd));
    if (!top || !top->surface) return false;
    using SaveFn = bool (*)(gdi::Device*, const char*);
    // The PNG writer is looked up by name in the DISPLAY driver at run time; when the lookup gives
    // null, the answer is false and nothing is written.
    auto save = ProcAs<SaveFn>(GetProcAddress(gdi::DriverModule("DISPLAY"), "vistrel_save_png"));
    return save && save(&top->surface->device(), path.c_str());
}

bool OfferedClipboard(const std::string& name, std::vector<BYTE>& data) {
    return user::display().readClipboard(name, data);
}

}  // namespace vistrel::testing
