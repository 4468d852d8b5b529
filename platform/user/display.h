// The window-system side of the display driver: top-level windows with a retained surface each, input events,
// a clock, and the clipboard. The driver has two ends behind this one interface: X11, when the host asks for
// the display, and off-screen, where tests put in the same events, read the pixels and step the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/driver.h"

namespace vistrel::user {

enum class EventType {
    MouseMove,
    ButtonDown,
    ButtonUp,
    Wheel,
    KeyDown,
    KeyUp,
    Uncovered,
    Resize,
    Close,
    GotFocus,
    LostFocus
};

inline constexpr UINT kShift = 1;
inline constexpr UINT kControl = 2;
inline constexpr UINT kAlt = 4;

struct InputEvent {
    EventType type = EventType::MouseMove;
    std::uintptr_t window = 0;  // the display window's id
    int x = 0;                  // pointer, in the window's surface pixels; or the new size for Resize
    int y = 0;
    int button = 0;      // 1 left, 2 middle, 3 right
    int wheel = 0;       // notches: above 0 away from the user
    UINT key = 0;        // virtual-key code
    BYTE character = 0;  // the ANSI character a key press types, 0 for none
    UINT modifiers = 0;
    RECT area{};  // Uncovered
};

class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    virtual std::uintptr_t id() const = 0;
    virtual gdi::Device& device() = 0;
    // Keeps the pixels that still fit.
    virtual void resize(int width, int height) = 0;
    virtual void move(int x, int y) = 0;
    virtual void show(bool visible) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Shows the surface's pixels in area on the screen.
    virtual void present(const RECT& area) = 0;
};

struct ClipboardItem {
    std::string name;  // registered name or a standard one: "TEXT" (ANSI), "Rich Text Format", ...
    std::vector<BYTE> data;
};

class Display {
public:
    virtual ~Display() = default;
    virtual bool offscreen() const = 0;
    // False once the window system has gone away: the message loop then ends.
    virtual bool connected() const { return true; }
    virtual SIZE screenSize() const = 0;
    // popup: no frame from the window manager (menus, drop-down lists); owner: the window it stays above.
    virtual std::unique_ptr<DisplayWindow> createWindow(const RECT& screenRect, const std::string& title, bool popup,
                                                        DisplayWindow* owner) = 0;
    // Waits at most timeoutMs (0: only looks) for the next event.
    virtual bool nextEvent(InputEvent& event, int timeoutMs) = 0;
    // Milliseconds; off-screen, the clock moves only when it is stepped.
    virtual std::uint64_t now() const = 0;
    virtual void step(std::uint64_t ms) = 0;
    virtual void inject(const InputEvent& event) = 0;
    // Offers the items to other programs until the clipboard is next set.
    virtual void setClipboard(std::vector<ClipboardItem> items) = 0;
    // What another program offers in the named format; false when it offers nothing there.
    virtual bool readClipboard(const std::string& name, std::vector<BYTE>& data) = 0;
    virtual void beep() = 0;
};

// The display driver exports this under the name "vistrel_open_display": the X11 end when x11 is set and a
// display can be reached, else null; the off-screen end when x11 is not set.
using OpenDisplayFn = Display* (*)(bool x11);
inline constexpr char kOpenDisplayExport[] = "vistrel_open_display";

}  // namespace vistrel::user
