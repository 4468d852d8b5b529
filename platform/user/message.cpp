// Messages: the posted queue, painting, timers, input from the display, focus, capture and the caret.
// SendMessage calls the window procedure at once, so it nests freely; GetMessage takes, in order, posted
// messages and input, then paints, then timers that are due, and otherwise waits on the display until the next
// timer. Off-screen nothing arrives by itself: GetMessage then answers 0, so that nothing waits for ever.
#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/gdi/gdi_device.h"
#include "platform/user/window_internal.h"

namespace vistrel {
namespace user {

namespace {

// One armed timer. SetTimer re-arms and KillTimer removes by the pair of hwnd and id; a timer
// without a window gets its id from nextTimerId instead of the caller.
struct Timer {
    HWND hwnd;
    UINT id;
    UINT interval;
    TIMERPROC proc;
    // An absolute time in milliseconds on the display's clock, not a remaining delay; timerDue
    // compares it with display().now().
    std::uint64_t due;
};

// The one caret that all windows share. It is drawn by inverting pixels, so a second inversion at
// the same place removes it, and code that moves the pixels beneath it has to call caretOff first.
struct Caret {
    HWND owner;
    int width = 0;
    int height = 0;
    POINT pos{};
    int hidden = 1;   // a new caret is hidden until ShowCaret
    bool on = false;  // inverted on the surface now
    std::uint64_t nextBlink = 0;
};

// The state behind the whole message loop. Windows are held as handles and looked up again at each
// use, because a window procedure may destroy a window between two steps.
struct Input {
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    UINT nextTimerId = 1;
    HWND focus;
    HWND active;
    HWND capture;
    Caret caret;
    // Kept as a flag rather than a queued message, so WM_QUIT comes out only after the posted
    // messages that match the caller's filter are gone.
    bool quit = false;
    int quitCode = 0;
    // How many SendMessage calls are running, nested ones included; code that calls user::send
    // directly does not count here.
    int sendDepth = 0;
    // The modifiers of the last key event, not a live reading of the keyboard.
    UINT modifiers = 0;
    // Indexed by the display's button number: 1 left, 2 middle, 3 right. Element 0 is not used.
    bool buttons[4] = {};
    // Double clicks: the last button press.
    HWND lastClickWindow;
    int lastClickButton = 0;
    std::uint64_t lastClickTime = 0;
    POINT lastClickPoint{};
    POINT cursor{};
};

// Built on first use. The object is never replaced, only its members are assigned, so a reference
// to it or to its caret stays valid across calls into window procedures.
Input& input() {
    static Input i;
    return i;
}

constexpr UINT kCaretBlinkMs = 530;
constexpr UINT kDoubleClickMs = 500;

}  // namespace

void killWindowTimers(HWND hwnd) {
    // The test on hwnd itself keeps timers that belong to no window from being dropped when a null
    // handle is passed.
    std::erase_if(input().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd && hwnd; });
}

// Clears every role the window holds in focus, activation, capture and caret, and drops its queued
// messages. Its timers are not touched here; killWindowTimers removes those.
void forgetWindowInput(HWND hwnd) {
    Input& in = input();
    if (in.focus == hwnd) in.focus = HWND{};
    if (in.active == hwnd) in.active = HWND{};
    if (in.capture == hwnd) in.capture = HWND{};
    if (in.caret.owner == hwnd) in.caret = Caret{};
    std::erase_if(in.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

namespace {

// Toggles the caret on the surface and keeps c.on in step with it. When the owner or its surface
// is gone it returns before the toggle, so c.on changes only when pixels did.
void invertCaret() {
    Caret& c = input().caret;
    Window* w = findWindow(c.owner);
    Window* top = topLevelOf(w);
    if (!w || !top || !top->surface) return;
    const POINT o = surfaceOrigin(*w);
    // The caret position is in client coordinates and the surface belongs to the top-level window,
    // hence the shift by the window's origin. A width of 0 would invert nothing, so at least one
    // column is drawn.
    const RECT r{o.x + c.pos.x, o.y + c.pos.y, o.x + c.pos.x + std::max(1, c.width), o.y + c.pos.y + c.height};
    top->surface->device().setClip(visibleRegion(*w));
    top->surface->device().invert(r);
    markDirty(*top, r);
    c.on = !c.on;
}

void caretOff() {
    if (input().caret.on) invertCaret();
}

}  // namespace

// Called from takeMessage whenever no posted message or paint was found, so the caret blinks only
// while the program keeps asking for messages.
void runCaretBlink() {
    Caret& c = input().caret;
    if (!c.owner || c.hidden > 0) return;
    const std::uint64_t now = display().now();
    if (now < c.nextBlink) return;
    invertCaret();
    // Counted from now rather than from the missed time: after a long pause the caret toggles once
    // instead of catching up on each skipped blink.
    c.nextBlink = now + kCaretBlinkMs;
}

namespace {

// Painting.

Window* firstNeedingPaint(const std::vector<HWND>& windows) {
    for (HWND h : windows) {
        Window* w = findWindow(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        // Frames are drawn here, during the search itself; no message is sent for them.
        if (w->frameDirty) drawFrame(*w);
        if (!w->update.empty()) return w;
        if (Window* child = firstNeedingPaint(w->children)) return child;
    }
    return nullptr;
}

// Reports the first due timer in the order they were added. With remove false the timer is not
// re-armed, so the next call finds it due again.
bool timerDue(MSG* msg, HWND filter, bool remove) {
    const std::uint64_t now = display().now();
    for (Timer& t : input().timers) {
        if (t.due > now || (filter && t.hwnd != filter)) continue;
        *msg = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {}};
        // The next time counts from now, so missed ticks merge into one: an interval of 100 due at
        // 1000 but taken at 1350 fires once and is next due at 1450. The minimum of 1 keeps an
        // interval of 0 from being due again at the same instant.
        if (remove) t.due = now + std::max<UINT>(t.interval, 1);
        return true;
    }
    return false;
}

std::uint64_t nextTimerDue() {
    std::uint64_t next = UINT64_MAX;
    for (const Timer& t : input().timers) next = std::min(next, t.due);
    // A visible caret counts as a timer here, or a waiting program would sleep through its blinks.
    // UINT64_MAX means there is nothing to wake for.
    if (input().caret.owner && input().caret.hidden <= 0) next = std::min(next, input().caret.nextBlink);
    return next;
}

void convertEvent(const InputEvent& e);

// Input is taken from the display one event at a time, only when no posted message waits, so that the
// characters TranslateMessage posts for a key come before the next key.
void pumpDisplay(int timeoutMs) {
    InputEvent e;
    bool first = true;
    // Only the first event may wait; later rounds take what is already there. The loop goes on
    // past events that post nothing, such as a lone Shift key, and ends at the first one that
    // leaves a message in the queue.
    while (input().posted.empty() && display().nextEvent(e, first ? timeoutMs : 0)) {
        first = false;
        convertEvent(e);
    }
}

bool inRange(UINT message, UINT first, UINT last) {
    // Two zeros mean no filter, as in the Win32 calls.
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// The one place that chooses the next message. The order of the blocks below is the priority:
// posted, quit, paint, timer.
bool takeMessage(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    Input& in = input();
    pumpDisplay(0);
    for (auto it = in.posted.begin(); it != in.posted.end(); ++it) {
        if ((hwnd && it->hwnd != hwnd) || !inRange(it->message, first, last)) continue;
        *msg = *it;
        if (remove) in.posted.erase(it);
        return true;
    }
    // WM_QUIT belongs to no window, so a caller that asks for one window's messages, as
    // UpdateWindow does, does not see it and the flag stays set for the main loop. The message
    // range is not consulted.
    if (in.quit && (!hwnd)) {
        *msg = MSG{HWND{}, WM_QUIT, static_cast<WPARAM>(in.quitCode), 0, 0, {}};
        if (remove) in.quit = false;
        return true;
    }
    // A paint message is made up on the spot and is never queued. It keeps coming until the
    // window's update region is emptied by BeginPaint or ValidateRect, whatever remove says. With
    // hwnd given, the message may be for one of its descendants.
    if (inRange(WM_PAINT, first, last)) {
        std::vector<HWND> roots = hwnd ? std::vector<HWND>{hwnd} : topLevelWindows();
        if (Window* w = firstNeedingPaint(roots)) {
            *msg = MSG{w->handle, WM_PAINT, 0, 0, 0, {}};
            return true;
        }
    }
    runCaretBlink();
    return inRange(WM_TIMER, first, last) && timerDue(msg, hwnd, remove);
}

}  // namespace

}  // namespace user

using user::findWindow;
using user::Window;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    // The destructor below undoes this on every way out, an exception included, so InSendMessage
    // stays right for the outer calls.
    ++user::input().sendDepth;
    struct Depth {
        ~Depth() { --user::input().sendDepth; }
    } depth;
    return user::send(*w, message, wParam, lParam);
}

BOOL InSendMessage() {
    return user::input().sendDepth > 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is accepted and queues a message for no window; a handle that is not null must
    // name an existing window.
    if (hwnd && !findWindow(hwnd)) return false;
    user::input().posted.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
    return true;
}

void PostQuitMessage(int code) {
    user::input().quit = true;
    // A second call before the quit message is taken replaces the exit code.
    user::input().quitCode = code;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (!msg) return false;
    user::pumpDisplay(0);
    if (user::takeMessage(msg, hwnd, first, last, remove & PM_REMOVE)) return true;
    // With nothing left to handle, the drawing done so far is shown. GetMessage does the same
    // before it waits.
    user::presentAll();
    return false;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (!msg) return false;
    for (;;) {
        user::pumpDisplay(0);
        // WM_QUIT gives false, which ends the usual loop; its exit code is in msg->wParam.
        if (user::takeMessage(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
        user::presentAll();
        // With no display to deliver events, waiting could not end, so a quit message with code 0
        // is made up even if nobody called PostQuitMessage.
        if (user::display().offscreen() || !user::display().connected()) {
            *msg = MSG{HWND{}, WM_QUIT, 0, 0, 0, {}};
            return false;
        }
        const std::uint64_t next = user::nextTimerDue();
        const std::uint64_t now = user::display().now();
        // -1 stands for no deadline. Otherwise the wait is capped at 60000 ms, which also keeps
        // the value within an int; a timer due later is simply met by another turn of the loop.
        const int wait =
            next == UINT64_MAX ? -1 : static_cast<int>(std::min<std::uint64_t>(next > now ? next - now : 0, 60000));
        user::pumpDisplay(wait);
    }
}

void WaitMessage() {
    if (user::display().offscreen()) return;
    MSG msg;
    // PM_NOREMOVE leaves the message in place for the caller's next GetMessage or PeekMessage.
    if (PeekMessage(&msg, HWND{}, 0, 0, PM_NOREMOVE)) return;
    const std::uint64_t next = user::nextTimerDue();
    const std::uint64_t now = user::display().now();
    user::pumpDisplay(next == UINT64_MAX ? -1 : static_cast<int>(next > now ? next - now : 0));
}

// Whether a key or mouse message waits (timers and paints are not input).
BOOL GetInputState() {
    // Input still held by the display has to be turned into messages first, or it would not be
    // counted.
    user::pumpDisplay(0);
    const auto& posted = user::input().posted;
    return std::any_of(posted.begin(), posted.end(), [](const MSG& m) {
        return (m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) ||
               (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK);
    });
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    // keyEvent stores the character in bits 16 to 23 of lParam, and this reads it back. A key
    // without a character, such as an arrow key, has 0 there and yields no WM_CHAR.
    const BYTE ch = static_cast<BYTE>(msg->lParam >> 16);
    if (!ch) return false;
    PostMessage(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
    return true;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a callback bypasses the window procedure, so this works for a timer without a
    // window too; that is why the test comes before the window lookup.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), msg->time);
        return 0;
    }
    Window* w = findWindow(msg->hwnd);
    if (!w) return 0;
    // The window is looked up again after the send because its procedure may have destroyed it. If
    // the update region were left as it was, takeMessage would answer with the same WM_PAINT again
    // and again.
    if (msg->message == WM_PAINT) {
        user::send(*w, WM_PAINT, 0, 0);
        // A window procedure that paints nothing still has its update region taken.
        if ((w = findWindow(msg->hwnd)) && !w->update.empty()) ValidateRect(msg->hwnd, nullptr);
        return 0;
    }
    return user::send(*w, msg->message, msg->wParam, msg->lParam);
}

UINT SetTimer(HWND hwnd, UINT id, UINT ms, TIMERPROC proc) {
    if (hwnd && !findWindow(hwnd)) return 0;
    auto& timers = user::input().timers;
    const std::uint64_t due = user::display().now() + std::max<UINT>(ms, 1);
    if (hwnd) {
        // Setting a timer that already exists replaces its interval and callback and starts its
        // wait anew, instead of adding a second one.
        for (auto& t : timers) {
            if (t.hwnd == hwnd && t.id == id) {
                t = user::Timer{hwnd, id, ms, proc, due};
                return id;
            }
        }
    } else {
        // The caller's id is ignored for a timer without a window; the returned id is the one to
        // hand to KillTimer.
        id = user::input().nextTimerId++;
    }
    timers.push_back(user::Timer{hwnd, id, ms, proc, due});
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& timers = user::input().timers;
    const auto before = timers.size();
    std::erase_if(timers, [&](const user::Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return timers.size() != before;
}

// Painting.

HDC GetDC(HWND hwnd) {
    Window* w = findWindow(hwnd);
    Window* top = user::topLevelOf(w);
    if (!w || !top || !top->surface) return HDC{};
    const HDC dc = gdi::CreateDeviceDC(&top->surface->device(), user::surfaceOrigin(*w), user::visibleRegion(*w));
    // The visible area is marked dirty when the context is handed out, before the caller has drawn
    // anything through it.
    user::markDirty(*top, user::visibleRegion(*w).bounds());
    if (dc) user::holdWindowContext(dc, hwnd);
    return dc;
}

HDC GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

int ReleaseDC(HWND, HDC dc) {
    user::releaseWindowContext(dc);
    return DeleteDC(dc);
}

// Starts painting: takes over the update region, clips the new context to it and has the
// background erased if that was asked for. EndPaint must follow, to delete the context and undo
// the HideCaret.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = findWindow(hwnd);
    Window* top = user::topLevelOf(w);
    if (!w || !ps || !top || !top->surface) return HDC{};
    HideCaret(hwnd);
    // Takes the inverted caret off the surface before the pixels below it are painted, and keeps
    // it from blinking until EndPaint.
    Region area = w->update;
    const POINT o = user::surfaceOrigin(*w);
    // The update region is in client coordinates, while the device and the visible region use
    // surface coordinates.
    area.offset(o.x, o.y);
    area.intersect(user::visibleRegion(*w));
    ps->rcPaint = w->update.bounds();
    ps->fErase = w->erase;
    // Region and erase flag are cleared before WM_ERASEBKGND is sent, so whatever the handler
    // invalidates stays pending for another paint.
    w->update.clear();
    const bool erase = w->erase;
    w->erase = false;
    ps->hdc = gdi::CreateDeviceDC(&top->surface->device(), o, area);
    user::markDirty(*top, area.bounds());
    if (erase && !user::send(*w, WM_ERASEBKGND, ps->hdc.value(), 0)) ps->fErase = true;
    return ps->hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps) DeleteDC(ps->hdc);
    // Comes after the painting, so that the caret is inverted over the new pixels.
    ShowCaret(hwnd);
}

void InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
    if (!hwnd) {
        // A null handle applies the same rectangle to every top-level window, each time in that
        // window's own client coordinates.
        for (HWND top : user::topLevelWindows()) InvalidateRect(top, r, erase);
        return;
    }
    Window* w = findWindow(hwnd);
    if (!w) return;
    const RECT client = user::clientRect(*w);
    RECT area = client;
    if (r && !IntersectRect(&area, *r, client)) return;
    w->update.unite(area);
    // Once asked for, erasing stays asked for until BeginPaint or a full validation; a later call
    // with erase false does not cancel it.
    w->erase = w->erase || erase;
    // With WS_CLIPCHILDREN the children are left alone.
    if (w->style & WS_CLIPCHILDREN) return;
    // What the parent paints covers its children there, so they paint again after it.
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        RECT part;
        if (!c || !IntersectRect(&part, area, c->rect)) continue;
        // Moves the overlap into the child's coordinates. For an area of (0,0)-(50,50) and a child
        // at (30,30)-(80,80) the overlap is (30,30)-(50,50), which becomes (0,0)-(20,20).
        OffsetRect(&part, -c->rect.left, -c->rect.top);
        c->frameDirty = true;
        InvalidateRect(child, &part, erase);
    }
}

void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    const Region* shape = RegionOf(region);
    // No region means the whole client area.
    if (!shape) return InvalidateRect(hwnd, nullptr, erase);
    for (const RECT& r : shape->rects()) InvalidateRect(hwnd, &r, erase);
}

void ValidateRect(HWND hwnd, const RECT* r) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    if (r) {
        w->update.subtract(*r);
    } else {
        w->update.clear();
    }
    // With nothing left to paint, a leftover erase flag would otherwise attach itself to the next
    // invalidation, even one made without erase.
    if (w->update.empty()) w->erase = false;
}

BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL) {
    Window* w = findWindow(hwnd);
    if (!w) return false;
    if (r) *r = w->update.bounds();
    return !w->update.empty();
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
    Window* w = findWindow(hwnd);
    if (!w || !gdi::SetRegionShape(region, w->update)) return ERROR;
    if (w->update.empty()) return NULLREGION;
    // A region of one rectangle is simple; two or more make it complex.
    return w->update.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int ExcludeUpdateRgn(HDC dc, HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return ERROR;
    int kind = NULLREGION;
    for (const RECT& r : w->update.rects()) kind = ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    return kind;
}

// Paints at once, without going through the caller's message loop. The window filter keeps WM_QUIT
// out, and DispatchMessage empties each update region, so the loop comes to an end.
void UpdateWindow(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    MSG msg;
    // Paints this window and those of its children that need it, parents first.
    while (user::firstNeedingPaint(std::vector<HWND>{hwnd}) &&
           user::takeMessage(&msg, hwnd, WM_PAINT, WM_PAINT, false)) {
        DispatchMessage(&msg);
    }
    // Works on a copy of the child list, looked up afresh, since painting may destroy the window
    // or change its children.
    for (HWND child : std::vector<HWND>(findWindow(hwnd) ? findWindow(hwnd)->children : std::vector<HWND>{})) {
        UpdateWindow(child);
    }
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    Window* w = findWindow(hwnd);
    Window* top = user::topLevelOf(w);
    if (!w || !top || !top->surface) return;
    // An inverted caret would be carried along with the scrolled pixels, and a later toggle at its
    // recorded place would then leave marks behind.
    user::caretOff();
    RECT area = scroll ? *scroll : user::clientRect(*w);
    IntersectRect(&area, area, user::clientRect(*w));
    if (clip) IntersectRect(&area, area, *clip);
    const POINT o = user::surfaceOrigin(*w);
    RECT onSurface = area;
    OffsetRect(&onSurface, o.x, o.y);
    Region visible = user::visibleRegion(*w);
    top->surface->device().setClip(visible);
    top->surface->device().scroll(onSurface, dx, dy);
    user::markDirty(*top, onSurface);
    // What moved in from outside, and what was hidden before, is painted afresh; the pending update moves along.
    Region exposed(area);
    Region moved(area);
    Region shown = visible;
    shown.offset(-o.x, -o.y);
    // Parts that were covered had no valid pixels to copy, so the places they moved to count as
    // exposed as well.
    Region hiddenBefore(area);
    hiddenBefore.subtract(shown);
    hiddenBefore.offset(dx, dy);
    moved.offset(dx, dy);
    moved.intersect(area);
    exposed.subtract(moved);
    exposed.unite(hiddenBefore);
    exposed.intersect(area);
    // Only the part of the pending update inside the area moves; the rest stays where it was. Rows
    // 50 to 60 waiting for paint become 40 to 50 after dy = -10.
    Region pending = w->update;
    pending.intersect(area);
    w->update.subtract(area);
    pending.offset(dx, dy);
    pending.intersect(area);
    w->update.unite(pending);
    for (const RECT& r : exposed.rects()) InvalidateRect(hwnd, &r, true);
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        // Children move only when the whole client area is scrolled, not when the caller names a
        // rectangle.
        if (c && !scroll) OffsetRect(&c->rect, dx, dy);
    }
}

// Focus, activation, capture.

HWND SetFocus(HWND hwnd) {
    user::Input& in = user::input();
    const HWND old = in.focus;
    if (hwnd == old) return old;
    if (hwnd && (!findWindow(hwnd) || !IsWindowEnabled(hwnd))) return old;
    // Set before any message goes out, so GetFocus called from a WM_KILLFOCUS handler already
    // gives the new window.
    in.focus = hwnd;
    if (Window* o = findWindow(old)) user::send(*o, WM_KILLFOCUS, hwnd.value(), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; then that choice stands and no
    // WM_SETFOCUS is sent for this one.
    if (in.focus != hwnd) return old;
    if (Window* w = findWindow(hwnd)) {
        Window* top = user::topLevelOf(w);
        if (top && in.active != top->handle) in.active = top->handle;
        user::send(*w, WM_SETFOCUS, old.value(), 0);
    }
    return old;
}

HWND GetFocus() {
    return user::input().focus;
}

HWND SetActiveWindow(HWND hwnd) {
    user::Input& in = user::input();
    // A child handle activates its top-level window.
    Window* w = user::topLevelOf(findWindow(hwnd));
    const HWND old = in.active;
    if (!w || w->handle == old) return old;
    in.active = w->handle;
    if (Window* o = findWindow(old)) user::send(*o, WM_ACTIVATE, WA_INACTIVE, w->handle.value());
    // Looked up again by in.active, because the WM_ACTIVATE handler of the old window may have
    // destroyed or changed the active one.
    if ((w = findWindow(in.active))) {
        user::send(*w, WM_ACTIVATE, WA_ACTIVE, old.value());
        // Focus that already lies inside the newly active window is left on its control; otherwise
        // it goes to the top-level window itself.
        if (!in.focus || (user::topLevelOf(findWindow(in.focus)) != findWindow(in.active))) SetFocus(in.active);
    }
    return old;
}

HWND GetActiveWindow() {
    return user::input().active;
}

HWND SetCapture(HWND hwnd) {
    user::Input& in = user::input();
    const HWND old = in.capture;
    // An unknown handle leaves the present capture in place.
    if (findWindow(hwnd)) in.capture = hwnd;
    return old;
}

void ReleaseCapture() {
    user::input().capture = HWND{};
}

HWND GetCapture() {
    return user::input().capture;
}

SHORT GetKeyState(int key) {
    // The answer reflects the events already converted into messages, which may lag behind the
    // keys and buttons held at this moment.
    const user::Input& in = user::input();
    bool down = false;
    switch (key) {
        case VK_SHIFT:
            down = in.modifiers & user::kShift;
            break;
        case VK_CONTROL:
            down = in.modifiers & user::kControl;
            break;
        case VK_MENU:
            down = in.modifiers & user::kAlt;
            break;
        case VK_LBUTTON:
            down = in.buttons[1];
            break;
        case VK_RBUTTON:
            down = in.buttons[3];
            break;
        default:
            break;
    }
    // The high bit means down, so callers can also test for a negative result.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* p) {
    if (!p) return false;
    *p = user::input().cursor;
    return true;
}

// The caret.

void CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!findWindow(hwnd)) return;
    // There is one caret for all windows, so the old one is taken off the surface and its hide
    // count starts again at 1.
    DestroyCaret();
    user::Caret& c = user::input().caret;
    c.owner = hwnd;
    c.width = width > 0 ? width : 1;
    c.height = height > 0 ? height : 16;
}

void DestroyCaret() {
    // Has to come before the reset, which forgets where the caret was drawn and that it was on.
    user::caretOff();
    user::input().caret = user::Caret{};
}

void HideCaret(HWND hwnd) {
    user::Caret& c = user::input().caret;
    if (!c.owner || (hwnd && hwnd != c.owner)) return;
    user::caretOff();
    // Hides nest: each needs its own ShowCaret before the caret appears again. CreateCaret counts
    // as the first.
    ++c.hidden;
}

void ShowCaret(HWND hwnd) {
    user::Caret& c = user::input().caret;
    if (!c.owner || (hwnd && hwnd != c.owner) || c.hidden <= 0) return;
    if (--c.hidden == 0) {
        // Making the blink due now lets runCaretBlink show the caret at once instead of after 530
        // ms.
        c.nextBlink = user::display().now();
        user::runCaretBlink();
    }
}

void SetCaretPos(int x, int y) {
    user::Caret& c = user::input().caret;
    if (!c.owner) return;
    const bool was = c.on;
    user::caretOff();
    c.pos = {x, y};
    // Inverted again only if it was on, so a move neither shows a hidden caret nor disturbs the
    // blink rhythm.
    if (was) user::invertCaret();
}

void GetCaretPos(POINT* p) {
    if (p) *p = user::input().caret.pos;
}

UINT GetCaretBlinkTime() {
    return user::kCaretBlinkMs;
}

// Input from the display becomes messages for the window under the pointer (or the capture) and for the focus.

namespace user {

namespace {

// mouseEvent updates the buttons first, so a button's own flag is present in its down message and
// absent from its up message.
WPARAM mouseKeys() {
    const Input& in = input();
    WPARAM keys = 0;
    if (in.buttons[1]) keys |= MK_LBUTTON;
    if (in.buttons[3]) keys |= MK_RBUTTON;
    if (in.buttons[2]) keys |= MK_MBUTTON;
    if (in.modifiers & kShift) keys |= MK_SHIFT;
    if (in.modifiers & kControl) keys |= MK_CONTROL;
    return keys;
}

LPARAM packPoint(POINT p) {
    // Each coordinate is cut to 16 bits; a negative one, possible during capture, keeps its two's
    // complement form: -74 becomes 0xFFB6.
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// The window a mouse event at surface point p goes to, and the point in its client coordinates.
Window* mouseTarget(Window* top, POINT p, POINT* client) {
    Input& in = input();
    // The captured window gets the event wherever the pointer is, without a hit test or the check
    // for disabled windows.
    Window* target = findWindow(in.capture);
    if (!target) {
        const POINT o = surfaceOrigin(*top);
        target = hitTest(top, POINT{p.x - o.x, p.y - o.y});
        // A disabled window takes no input; neither do the windows of a disabled top-level window.
        for (Window* w = target; w; w = isTopLevel(*w) ? nullptr : findWindow(w->parent)) {
            if (w->style & WS_DISABLED) return nullptr;
        }
    }
    const POINT o = surfaceOrigin(*target);
    Window* targetTop = topLevelOf(target);
    // Goes through screen coordinates because the captured window may belong to another top-level
    // window. With top at (100,50) and p at (30,40) the screen point is (130,90); a target whose
    // top-level window is at (200,50) with origin (4,24) gets (-74,16).
    POINT screen{top->rect.left + p.x, top->rect.top + p.y};
    *client = POINT{screen.x - targetTop->rect.left - o.x, screen.y - targetTop->rect.top - o.y};
    return target;
}

UINT buttonMessage(int button, bool down, bool twice) {
    const UINT base = button == 1 ? WM_LBUTTONDOWN : button == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    // Relies on the down, up and double-click codes of each button being consecutive.
    return down ? (twice ? base + 2 : base) : base + 1;
}

void mouseEvent(const InputEvent& e, Window* top) {
    Input& in = input();
    const POINT p{e.x, e.y};
    // Set before a target is sought, so GetCursorPos is current even when no window takes the
    // event.
    in.cursor = POINT{top->rect.left + e.x, top->rect.top + e.y};
    if (e.type == EventType::ButtonDown && e.button >= 1 && e.button <= 3) in.buttons[e.button] = true;
    if (e.type == EventType::ButtonUp && e.button >= 1 && e.button <= 3) in.buttons[e.button] = false;
    // A left click above the client area of an enabled window is offered to the menu bar first; if
    // the menu takes it, no mouse message is posted.
    if (e.type == EventType::ButtonDown && e.button == 1 && top->menu && p.y < surfaceOrigin(*top).y &&
        !(top->style & WS_DISABLED) && menuBarClick(*top, p)) {
        return;
    }
    POINT client;
    Window* target = mouseTarget(top, p, &client);
    if (!target) {
        if (e.type == EventType::ButtonDown) display().beep();
        return;
    }
    switch (e.type) {
        case EventType::MouseMove:
            PostMessage(target->handle, WM_MOUSEMOVE, mouseKeys(), packPoint(client));
            break;
        case EventType::ButtonDown: {
            const std::uint64_t now = display().now();
            // The second press must hit the same window with the same button within 500 ms and 4
            // pixels each way, and the window class must ask for double clicks.
            const bool twice = (target->cls->wc.style & CS_DBLCLKS) && in.lastClickWindow == target->handle &&
                               in.lastClickButton == e.button && now - in.lastClickTime <= kDoubleClickMs &&
                               std::abs(client.x - in.lastClickPoint.x) <= 4 &&
                               std::abs(client.y - in.lastClickPoint.y) <= 4;
            // Forgetting the window after a double click keeps a third press from forming another
            // pair: presses at 0, 300 and 600 ms give single, double, single.
            in.lastClickWindow = twice ? HWND{} : target->handle;
            in.lastClickButton = e.button;
            in.lastClickTime = now;
            in.lastClickPoint = client;
            if (in.active != top->handle) SetActiveWindow(top->handle);
            PostMessage(target->handle, buttonMessage(e.button, true, twice), mouseKeys(), packPoint(client));
            break;
        }
        case EventType::ButtonUp:
            PostMessage(target->handle, buttonMessage(e.button, false, false), mouseKeys(), packPoint(client));
            break;
        case EventType::Wheel: {
            // Each notch scrolls three lines of the window under the pointer.
            const WPARAM code = e.wheel > 0 ? SB_LINEUP : SB_LINEDOWN;
            for (int i = 0; i < 3 * std::abs(e.wheel); ++i) PostMessage(target->handle, WM_VSCROLL, code, 0);
            PostMessage(target->handle, WM_VSCROLL, SB_ENDSCROLL, 0);
            break;
        }
        default:
            break;
    }
}

void keyEvent(const InputEvent& e, Window* top) {
    Input& in = input();
    in.modifiers = e.modifiers;
    // The modifiers were recorded just above for GetKeyState and mouseKeys; the modifier keys
    // themselves post no message.
    if (e.key == VK_SHIFT || e.key == VK_CONTROL || e.key == VK_MENU) return;
    Window* target = findWindow(in.focus);
    // If the focus is in another top-level window or nowhere, the key goes to the window the
    // display named.
    if (!target || topLevelOf(target) != top) target = top;
    if (top->style & WS_DISABLED) return;
    const bool alt = e.modifiers & kAlt;
    // Alt with a character, or F10, is offered to the menu first; a key it takes reaches no
    // window.
    if (e.type == EventType::KeyDown && top->menu && ((alt && e.character) || e.key == VK_F10) &&
        menuKey(*top, e.key, e.character)) {
        return;
    }
    const UINT message =
        e.type == EventType::KeyDown ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // Control turns letters into control codes: both 'C' (0x43) and 'c' (0x63) become 3.
    // Characters below 0x40, such as digits, pass unchanged.
    const BYTE ch =
        (e.modifiers & kControl) && e.character >= 0x40 ? static_cast<BYTE>(e.character & 0x1F) : e.character;
    // The low word is a repeat count of 1, and the character travels in the next byte for
    // TranslateMessage.
    PostMessage(target->handle, message, e.key, static_cast<LPARAM>(1 | (static_cast<DWORD>(ch) << 16)));
}

void convertEvent(const InputEvent& e) {
    Window* top = windowOfSurface(e.window);
    if (!top) return;
    switch (e.type) {
        case EventType::MouseMove:
        case EventType::ButtonDown:
        case EventType::ButtonUp:
        case EventType::Wheel:
            mouseEvent(e, top);
            break;
        case EventType::KeyDown:
        case EventType::KeyUp:
            keyEvent(e, top);
            break;
        case EventType::Uncovered:
            // The surface still holds the picture, so it is shown again without any paint message.
            top->surface->present(e.area);
            break;
        case EventType::Resize:
            // A report of the size the window already has is ignored, sparing a needless WM_SIZE
            // and a full repaint.
            if (e.x != top->rect.right - top->rect.left || e.y != top->rect.bottom - top->rect.top) {
                top->rect.right = top->rect.left + e.x;
                top->rect.bottom = top->rect.top + e.y;
                top->surface->resize(e.x, e.y);
                // WM_SIZE gives the client area: the window less its caption, borders and menu bar.
                const RECT c = user::clientRect(*top);
                SendMessage(top->handle, WM_SIZE, SIZE_RESTORED,
                            MAKELONG(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
                InvalidateRect(top->handle, nullptr, true);
            }
            break;
        case EventType::Close:
            // Posted as a request: the window procedure may refuse it, and only the default
            // handling destroys the window.
            PostMessage(top->handle, WM_CLOSE, 0, 0);
            break;
        case EventType::GotFocus:
            SetActiveWindow(top->handle);
            break;
        case EventType::LostFocus:
            break;
    }
}

}  // namespace

}  // namespace user

// The default handling of a message.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            if (cs && cs->lpszName) w->text = cs->lpszName;
            return 1;
        }
        case WM_SETTEXT:
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            if (user::isTopLevel(*w) && w->surface) w->surface->setTitle(w->text);
            return 1;
        case WM_GETTEXT: {
            if (!lParam || wParam == 0) return 0;
            // wParam is the buffer size with the terminating zero. For the text "Hello" and a size
            // of 4, three characters are copied, then the zero, and 3 is returned.
            const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_ERASEBKGND: {
            const HBRUSH brush = w->cls->wc.hbrBackground;
            // 0 tells the sender that nothing was erased.
            if (!brush) return 0;
            const RECT r = user::clientRect(*w);
            FillRect(HDC{static_cast<WORD>(wParam)}, &r, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Beginning and ending the paint is enough to erase the background and empty the
            // update region.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETFONT:
            w->font = HFONT{static_cast<WORD>(wParam)};
            return 0;
        case WM_GETFONT:
            return w->font.value();
        case WM_MOUSEACTIVATE:
            return 1;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F1 + 3 && user::isTopLevel(*w)) PostMessage(hwnd, WM_CLOSE, 0, 0);  // Alt+F4
            return 0;
        default:
            return 0;
    }
}

LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Calls the given procedure directly, with no window lookup and without counting towards
    // InSendMessage.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

}  // namespace vistrel
