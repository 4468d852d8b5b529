// Windows: classes, the tree of windows with their z-order, positions and extra slots, and what of each shows.
// A top-level window owns a surface of the display driver; its children draw into that surface, each clipped
// to its own client area less the siblings above it (and its children with WS_CLIPCHILDREN).
#include <strings.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/gdi/gdi_device.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/module.h"
#include "platform/user/testing.h"
#include "platform/user/window_internal.h"

namespace vistrel {
namespace user {

namespace {

// One shared record for the whole module. Classes sit behind unique_ptr so that the bare pointer
// each Window keeps in cls stays good while the vector grows, and the handle table owns the window
// records themselves. The display pointer stays null until display() first needs one.
struct Registry {
    std::vector<std::unique_ptr<WindowClass>> classes;
    HandleTable<HWND, Window> windows;
    std::vector<HWND> topLevel;  // front is the top
    std::vector<std::unique_ptr<Window>> dying;
    Display* display = nullptr;
    bool wantDisplay = false;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Names compare without regard to case. The control classes are registered before the loop starts,
// so that the list does not grow while it is being walked. The result points into the registry and
// lasts until UnregisterClass erases the class.
WindowClass* findClass(const char* name) {
    if (!name) return nullptr;
    registerControlClasses();
    for (auto& c : registry().classes) {
        if (strcasecmp(c->name.c_str(), name) == 0) return c.get();
    }
    return nullptr;
}

}  // namespace

// A window marked destroying is reported as gone even while its record still sits in the table for
// a running send(). Code that has sent a message must look the window up here again before
// touching its pointer, since the handler may have destroyed it.
Window* findWindow(HWND hwnd) {
    Window* w = registry().windows.find(hwnd);
    return w && !w->destroying ? w : nullptr;
}

// Gives the live list, not a copy. A message handler may insert, erase or reorder entries, so an
// iterator into it must not be kept across a send().
std::vector<HWND>& topLevelWindows() {
    return registry().topLevel;
}

// Only asks about a display already opened; unlike display(), it does not open one, so the answer
// is false until something else has.
bool usesDisplay() {
    return registry().display && !registry().display->offscreen();
}

// When the display driver cannot be loaded: no window can be made, and time still passes.
class NoDisplay : public Display {
public:
    bool offscreen() const override { return true; }
    SIZE screenSize() const override { return {0, 0}; }
    // A null surface is what makes makeWindow discard the new record and return a null handle.
    std::unique_ptr<DisplayWindow> createWindow(const RECT&, const std::string&, bool, DisplayWindow*) override {
        return nullptr;
    }
    bool nextEvent(InputEvent&, int) override { return false; }
    // The steady clock does not jump when the system time is set, so tick counts keep going
    // forward.
    std::uint64_t now() const override {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    void step(std::uint64_t) override {}
    void inject(const InputEvent&) override {}
    void setClipboard(std::vector<ClipboardItem>) override {}
    bool readClipboard(const std::string&, std::vector<BYTE>&) override { return false; }
    void beep() override {}
};

Display& withoutDriver() {
    static NoDisplay none;
    return none;
}

// Opens the display on first use and keeps the choice from then on. With wantDisplay set it tries
// open(true) first, then falls back to open(false), and last to NoDisplay, so callers get a usable
// reference in every case. Setting wantDisplay after this has run changes nothing.
Display& display() {
    Registry& r = registry();
    if (!r.display) {
        const HINSTANCE driver = gdi::DriverModule("DISPLAY");
        auto open = ProcAs<OpenDisplayFn>(GetProcAddress(driver, kOpenDisplayExport));
        if (open && r.wantDisplay) r.display = open(true);
        if (open && !r.display) r.display = open(false);
        if (!r.display) r.display = &withoutDriver();
    }
    return *r.display;
}

// A window with WS_CHILD but no parent counts as top level too. The test reads the live style, so
// a change of WS_CHILD through SetWindowLong changes the answer.
bool isTopLevel(const Window& w) {
    return !(w.style & WS_CHILD) || !w.parent;
}

// Climbs by parent handles and gives null when w is null or when an ancestor on the way is no
// longer found.
Window* topLevelOf(Window* w) {
    while (w && !isTopLevel(*w)) w = findWindow(w->parent);
    return w;
}

namespace {

// One pixel, and only for children; the value serves for all four sides.
int borderOf(const Window& w) {
    return (w.style & WS_CHILD) && (w.style & WS_BORDER) ? 1 : 0;
}

// What lies between the window's edge and its client area at the left and at the top: a child's border, a
// top-level window's menu bar.
POINT insetOf(const Window& w) {
    // The menu bar takes its height from the top of the window's own rectangle, so client y 0 lies
    // just below it.
    if (isTopLevel(w)) return POINT{0, w.menu ? MenuBarHeight() : 0};
    const int b = borderOf(w);
    return POINT{b, b};
}

}  // namespace

// The left and top lose the inset, the right and bottom lose the border. A bordered child of 100
// by 50 has a client area of 98 by 48. A window smaller than its frame gets an empty area, not a
// negative one.
RECT clientRect(const Window& w) {
    const int b = borderOf(w);
    const POINT inset = insetOf(w);
    return RECT{0, 0, std::max(0, w.rect.right - w.rect.left - inset.x - b),
                std::max(0, w.rect.bottom - w.rect.top - inset.y - b)};
}

// Adds up positions from the top-level window down, since a child's rect is in its parent's client
// coordinates. With no menu, a bordered child at (10,20) has its origin at (11,21), and a bordered
// child at (5,5) inside that one at (17,27). The top-level rect is left out because it is a screen
// position and the surface starts at the window's corner.
POINT surfaceOrigin(const Window& w) {
    const POINT inset = insetOf(w);
    if (isTopLevel(w)) return inset;
    Window* parent = findWindow(w.parent);
    POINT p = parent ? surfaceOrigin(*parent) : POINT{};
    return POINT{p.x + w.rect.left + inset.x, p.y + w.rect.top + inset.y};
}

namespace {

// The window's whole rectangle (frame included) in surface coordinates.
RECT surfaceRect(const Window& w) {
    // surfaceOrigin gives the client corner, so the inset is taken off again to reach the outer
    // edge.
    const POINT o = surfaceOrigin(w);
    const POINT inset = insetOf(w);
    return RECT{o.x - inset.x, o.y - inset.y, o.x - inset.x + (w.rect.right - w.rect.left),
                o.y - inset.y + (w.rect.bottom - w.rect.top)};
}

// A window shows only if it and its ancestors up to the top level have WS_VISIBLE; hiding a parent
// leaves the children's own bits alone.
bool showing(const Window& w) {
    for (const Window* p = &w; p; p = isTopLevel(*p) ? nullptr : findWindow(p->parent)) {
        if (!(p->style & WS_VISIBLE)) return false;
    }
    return true;
}

// Siblings above clip a window with WS_CLIPSIBLINGS; a sibling that floats above the others (a dropped-down
// list) clips every window below it.
void subtractSiblingsAbove(Region& area, const Window& w) {
    // Top-level windows have no parent here and are left unclipped: each has its own surface.
    Window* parent = findWindow(w.parent);
    if (!parent) return;
    for (HWND sibling : parent->children) {
        // Children are listed from the top down, so those met before the window itself are the
        // ones above it.
        if (sibling == w.handle) break;
        Window* s = findWindow(sibling);
        if (s && (s->style & WS_VISIBLE) && ((w.style & WS_CLIPSIBLINGS) || (s->exStyle & WS_EX_TOPMOST))) {
            area.subtract(surfaceRect(*s));
        }
    }
}

// Group boxes and static text let the mouse through to what lies under them.
bool transparentToMouse(const Window& w) {
    const std::string& name = w.cls->name;
    if (strcasecmp(name.c_str(), "STATIC") == 0) return true;
    // The low four bits of a button's style hold its kind; the other kinds of button do take the
    // mouse.
    return strcasecmp(name.c_str(), "BUTTON") == 0 && (w.style & 0x0F) == BS_GROUPBOX;
}

}  // namespace

// The part of the client area that may be drawn on, in surface coordinates. It starts from the
// full client rectangle and only shrinks: by siblings, ancestors, overlays and children in turn. A
// window that is not showing gets an empty region.
Region visibleRegion(const Window& w) {
    if (!showing(w)) return Region{};
    RECT client = clientRect(w);
    OffsetRect(&client, surfaceOrigin(w).x, surfaceOrigin(w).y);
    Region area(client);
    // Repeated for each ancestor, because a window lying over the parent also covers what is
    // inside the parent, and each parent's client area bounds its descendants.
    for (const Window* p = &w; p && !isTopLevel(*p); p = findWindow(p->parent)) {
        subtractSiblingsAbove(area, *p);
        if (Window* parent = findWindow(p->parent)) {
            RECT pc = clientRect(*parent);
            OffsetRect(&pc, surfaceOrigin(*parent).x, surfaceOrigin(*parent).y);
            area.intersect(pc);
        }
    }
    // Overlays belong to the top-level window, so they are cut out of every window on its surface.
    // The cast only serves topLevelOf, which takes a pointer it does not write through.
    if (Window* top = topLevelOf(const_cast<Window*>(&w))) area.subtract(overlaysOf(*top));
    if (w.style & WS_CLIPCHILDREN) {
        for (HWND child : w.children) {
            Window* c = findWindow(child);
            // Taking away the direct children is enough, since deeper windows are clipped to them.
            // The whole rectangle goes, border included.
            if (c && (c->style & WS_VISIBLE)) area.subtract(surfaceRect(*c));
        }
    }
    return area;
}

// The surface is tested as well, since a window can stand in the list with none.
Window* windowOfSurface(std::uintptr_t id) {
    for (HWND h : registry().topLevel) {
        Window* w = findWindow(h);
        if (w && w->surface && w->surface->id() == id) return w;
    }
    return nullptr;
}

// Finds the deepest visible window under p, which is given in w's client coordinates. The first
// child that matches is the topmost, and its own children are then searched. If none matches, w
// itself is the answer, so the result is not null.
Window* hitTest(Window* w, POINT p) {
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        if (!c || !(c->style & WS_VISIBLE) || !PtInRect(c->rect, p) || transparentToMouse(*c)) continue;
        const POINT inset = insetOf(*c);
        // The point is moved into the child's client coordinates: (15,30) over a bordered child at
        // (10,20) becomes (4,9). A point on the left or top border comes out as -1.
        return hitTest(c, POINT{p.x - c->rect.left - inset.x, p.y - c->rect.top - inset.y});
    }
    return w;
}

namespace {

// Keyed by the value of the top-level window's handle, with areas in surface coordinates. They
// pile up here until presentAll empties the map.
std::map<WORD, RECT>& dirtyAreas() {
    static std::map<WORD, RECT> areas;
    return areas;
}

// Contexts given by GetDC and not yet released, with their windows.
std::map<WORD, HWND>& heldContexts() {
    static std::map<WORD, HWND> held;
    return held;
}

}  // namespace

// A first mark starts from an empty rectangle, which the union ignores. Later ones grow a single
// bounding box: (0,0,10,10) and (90,90,100,100) together become (0,0,100,100), so what lies
// between is presented too.
void markDirty(Window& top, const RECT& area) {
    RECT& dirty = dirtyAreas()[top.handle.value()];
    UnionRect(&dirty, dirty, area);
}

namespace {

void markHeldDirty(HWND hwnd) {
    Window* w = findWindow(hwnd);
    Window* top = topLevelOf(w);
    // Drawing through a held context is not tracked, so the bounds of all that the window can show
    // are marked.
    if (w && top) markDirty(*top, visibleRegion(*w).bounds());
}

}  // namespace

void holdWindowContext(HDC dc, HWND hwnd) {
    heldContexts()[dc.value()] = hwnd;
}

// Marks the window before the entry goes, so that what was drawn since the last presentAll still
// reaches the screen at the next one. A context that is not held is ignored.
void releaseWindowContext(HDC dc) {
    const auto found = heldContexts().find(dc.value());
    if (found == heldContexts().end()) return;
    markHeldDirty(found->second);
    heldContexts().erase(found);
}

void presentAll() {
    // A context deleted without ReleaseDC, or whose window is gone, is held no more.
    std::erase_if(heldContexts(), [](const auto& held) {
        return !gdi::DeviceOf(HDC{held.first}) || findWindow(held.second) == nullptr;
    });
    // Held contexts are marked on every pass and stay held, because their owner may draw at any
    // time without telling anyone.
    for (const auto& [dc, hwnd] : heldContexts()) markHeldDirty(hwnd);
    for (auto& [hwnd, area] : dirtyAreas()) {
        Window* w = findWindow(HWND{hwnd});
        // The window may have gone since its area was marked; such an area is simply dropped by
        // the clear below.
        if (w && w->surface && !IsRectEmpty(area)) w->surface->present(area);
    }
    dirtyAreas().clear();
}

// Draws what lies outside the client area: the menu bar of a top-level window or the border of a
// child. The flag is cleared first, even if the window turns out to be hidden and nothing is
// drawn; ShowWindow sets it again when the window appears.
void drawFrame(Window& w) {
    w.frameDirty = false;
    if (isTopLevel(w) && w.menu) DrawMenuBar(w.handle);
    if (!borderOf(w) || !showing(w)) return;
    Window* top = topLevelOf(&w);
    if (!top || !top->surface) return;
    // The clip starts from the whole rectangle, since the border lies outside the client area that
    // visibleRegion begins with. The walk up the ancestors is otherwise the same.
    Region area(surfaceRect(w));
    for (const Window* p = &w; p && !isTopLevel(*p); p = findWindow(p->parent)) {
        subtractSiblingsAbove(area, *p);
        if (Window* parent = findWindow(p->parent)) {
            RECT pc = clientRect(*parent);
            OffsetRect(&pc, surfaceOrigin(*parent).x, surfaceOrigin(*parent).y);
            area.intersect(pc);
        }
    }
    const RECT r = surfaceRect(w);
    // The context has its origin at the surface's corner, so r can be used in surface coordinates
    // as it is.
    const HDC dc = gdi::CreateDeviceDC(&top->surface->device(), POINT{}, area);
    // A system colour index plus one stands for that colour's brush.
    FrameRect(dc, &r, HBRUSH{COLOR_WINDOWFRAME + 1});
    DeleteDC(dc);
    markDirty(*top, r);
}

// Calls the window procedure while keeping the record alive. busy counts nested sends, so a
// handler that destroys its own window leaves w valid until the outermost send returns. After that
// the record may be freed, and callers must find the window again by its handle.
LRESULT send(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!w.proc) return 0;
    ++w.busy;
    const HWND hwnd = w.handle;
    // Done in a destructor so that the count also drops when the procedure throws, as when memory
    // runs out.
    struct Release {
        HWND hwnd;
        ~Release() {
            Registry& r = registry();
            // Looks in the table directly, because findWindow would hide the very windows marked
            // destroying that have to be removed here.
            Window* w = r.windows.find(hwnd);
            if (w && --w->busy == 0 && w->destroying) {
                r.windows.remove(hwnd);  // the record goes with the returned owner
            }
        }
    } release{hwnd};
    return w.proc(hwnd, message, wParam, lParam);
}

}  // namespace user

using user::findWindow;
using user::Window;

// Returns 0 for missing or negative fields and for a name already taken, in any case of letters.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 || wc->cbClsExtra < 0) return 0;
    auto& classes = user::registry().classes;
    for (auto& c : classes) {
        if (strcasecmp(c->name.c_str(), wc->lpszClassName) == 0) return 0;
    }
    auto c = std::make_unique<user::WindowClass>();
    c->wc = *wc;
    // The names get copies of their own; the pointers copied with the structure still refer to the
    // caller's strings.
    c->name = wc->lpszClassName;
    c->menuName = wc->lpszMenuName ? wc->lpszMenuName : "";
    // One slot for every two bytes asked for, rounded up: 3 bytes give 2 slots. extraSlot turns
    // byte offsets back into slots.
    c->extra.resize((wc->cbClsExtra + 1) / 2);
    classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + classes.size());
}

BOOL UnregisterClass(const char* name, HINSTANCE) {
    auto& classes = user::registry().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (strcasecmp((*it)->name.c_str(), name ? name : "") != 0) continue;
        for (HWND h : user::registry().topLevel) {
            if (Window* w = findWindow(h); w && w->cls == it->get()) return false;
        }
        classes.erase(it);
        return true;
    }
    return false;
}

// Goes through findClass, so the control classes are found even before any window has been made.
BOOL GetClassInfo(HINSTANCE, const char* name, WNDCLASS* out) {
    user::WindowClass* c = user::findClass(name);
    if (!c || !out) return false;
    *out = c->wc;
    return true;
}

int GetClassName(HWND hwnd, char* name, int count) {
    Window* w = findWindow(hwnd);
    if (!w || !name || count <= 0) return 0;
    // count includes the closing zero: with count 4, "BUTTON" gives "BUT" and a return of 3. The
    // check above keeps count - 1 from going below zero.
    const std::size_t n = std::min<std::size_t>(w->cls->name.size(), count - 1);
    std::memcpy(name, w->cls->name.data(), n);
    name[n] = 0;
    return static_cast<int>(n);
}

namespace {

// CW_USEDEFAULT in x sets y as well, and in width sets height as well; what was passed for the
// other is then ignored. makeWindow passes a parent only for child windows, so an owned popup gets
// the top-level defaults. Negative sizes become 0.
RECT placement(int x, int y, int width, int height, Window* parent) {
    if (x == CW_USEDEFAULT) x = y = parent ? 0 : 40;
    if (width == CW_USEDEFAULT) {
        width = parent ? 100 : 640;
        height = parent ? 100 : 480;
    }
    return RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
}

// Ends a window without sending it anything. From here findWindow no longer sees it; the record is
// freed at once if no send() is running, and otherwise by the last one to return.
void discard(HWND hwnd) {
    user::Registry& r = user::registry();
    Window* w = r.windows.find(hwnd);
    if (!w) return;
    w->destroying = true;
    if (w->busy == 0) r.windows.remove(hwnd);
}

// The window made and sent its creation messages; made names it as soon as it has a handle.
HWND makeWindow(const char* className, const char* title, DWORD style, int x, int y, int width, int height, HWND parent,
                HMENU menuOrId, HINSTANCE instance, LPARAM param, HWND& made) {
    user::WindowClass* cls = user::findClass(className);
    Window* parentWindow = findWindow(parent);
    // A child needs a live parent, while for other windows the parent is optional and only sets
    // the owner.
    if (!cls || ((style & WS_CHILD) && !parentWindow)) return HWND{};
    auto record = std::make_unique<Window>();
    Window* w = record.get();
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    // Created hidden even if asked to be visible. ShowWindow at the end makes the change, and it
    // would return early if the bit were already set.
    w->style = style & ~WS_VISIBLE;
    w->instance = instance;
    w->extra.resize((cls->wc.cbWndExtra + 1) / 2);
    w->rect = placement(x, y, width, height, (style & WS_CHILD) ? parentWindow : nullptr);
    if (style & WS_CHILD) {
        w->parent = parent;
        // One argument has two uses: the control id for a child, the menu for any other window.
        w->id = menuOrId.value();
    } else {
        // The owner is a top-level window: given a child, the one that contains it is taken.
        w->owner = parentWindow ? user::topLevelOf(parentWindow)->handle : HWND{};
        w->menu = menuOrId;
    }
    const HWND hwnd = user::registry().windows.add(std::move(record));
    if (!hwnd) return HWND{};
    made = hwnd;
    w->handle = hwnd;
    if (style & WS_CHILD) {
        // New children go to the bottom of the z-order, while a new top-level window goes to the
        // top of its list.
        parentWindow->children.push_back(hwnd);
    } else {
        user::Window* owner = findWindow(w->owner);
        w->surface = user::display().createWindow(w->rect, title ? title : "", (style & WS_POPUP) != 0,
                                                  owner ? owner->surface.get() : nullptr);
        if (!w->surface) {
            // No message has been sent and the window is in no list yet, so there is nothing for
            // DestroyWindow to undo.
            discard(hwnd);
            return HWND{};
        }
        user::registry().topLevel.insert(user::registry().topLevel.begin(), hwnd);
    }
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    // The placement already worked out, so handlers see real numbers in place of CW_USEDEFAULT.
    cs.x = w->rect.left;
    cs.y = w->rect.top;
    cs.cx = w->rect.right - w->rect.left;
    cs.cy = w->rect.bottom - w->rect.top;
    // The style as asked for, WS_VISIBLE included, though the window itself does not have that bit
    // yet.
    cs.style = style;
    cs.lpszName = title;
    cs.lpszClass = className;
    const LPARAM create = reinterpret_cast<LPARAM>(&cs);
    // The order matters: each message is followed by a lookup, so that w is not used after a
    // handler has destroyed the window. Creation fails on 0 from WM_NCCREATE or on -1 from
    // WM_CREATE, and DestroyWindow does nothing if the window is gone already.
    if (!user::send(*w, WM_NCCREATE, 0, create) || !findWindow(hwnd) || user::send(*w, WM_CREATE, 0, create) == -1 ||
        !findWindow(hwnd)) {
        DestroyWindow(hwnd);
        return HWND{};
    }
    const RECT client = user::clientRect(*w);
    user::send(*w, WM_SIZE, SIZE_RESTORED, MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    user::send(*w, WM_MOVE, 0, MAKELONG(static_cast<WORD>(w->rect.left), static_cast<WORD>(w->rect.top)));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

}  // namespace

// Memory running out while the window is made is a window not made, as the host expects of CreateWindow; what
// was made of it goes again.
HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPARAM param) {
    // Declared outside the try so that the handler can still name a window made halfway.
    HWND made{};
    try {
        return makeWindow(className, title, style, x, y, width, height, parent, menuOrId, instance, param, made);
    } catch (const std::bad_alloc&) {
        try {
            if (made) DestroyWindow(made);
        } catch (const std::bad_alloc&) {
            // Destroying sends messages and can itself run out of memory; then the record is
            // dropped without them.
            discard(made);
        }
        return HWND{};
    }
}

// Handlers still find the window during WM_DESTROY and WM_NCDESTROY, because destroying is set
// only by discard at the end. A handler may therefore destroy it again from inside, which is why
// the handle is looked up after each step; if it is gone, the work is done and the result is true.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return false;
    // Owned windows go first, then the window, then its children; nothing is copied, so that memory running
    // out cannot stop a window from going.
    const auto ownedWindow = [hwnd] {
        const std::vector<HWND>& all = user::registry().topLevel;
        return std::find_if(all.begin(), all.end(), [hwnd](HWND other) {
            const Window* o = findWindow(other);
            return o && o->owner == hwnd;
        });
    };
    // Searched afresh each time, since destroying a window changes the list and would spoil an
    // iterator.
    for (auto owned = ownedWindow(); owned != user::registry().topLevel.end(); owned = ownedWindow()) {
        const HWND other = *owned;
        DestroyWindow(other);
        // Normally already done by the call above; doing it here makes sure the loop moves on.
        std::erase(user::registry().topLevel, other);
    }
    if (!(w = findWindow(hwnd))) return true;
    if (w->style & WS_VISIBLE) {
        try {
            // Hiding first hands the focus on and has the parent repaint what the window covered.
            ShowWindow(hwnd, SW_HIDE);
        } catch (const std::bad_alloc&) {
            // Only the repaint of what the window covered is lost; the window still goes.
        }
    }
    user::send(*w, WM_DESTROY, 0, 0);
    if (!(w = findWindow(hwnd))) return true;
    while (!w->children.empty()) {
        const HWND child = w->children.front();
        DestroyWindow(child);
        // The child's handlers may have destroyed this window as well, and its children list with
        // it.
        if (!(w = findWindow(hwnd))) return true;
        std::erase(w->children, child);
    }
    user::send(*w, WM_NCDESTROY, 0, 0);
    if (!(w = findWindow(hwnd))) return true;
    user::killWindowTimers(hwnd);
    user::forgetWindowInput(hwnd);
    if (Window* parent = findWindow(w->parent)) {
        std::erase(parent->children, hwnd);
    } else {
        std::erase(user::registry().topLevel, hwnd);
    }
    // Released here and not left to the record, which may live on until a running send() returns.
    w->surface.reset();
    discard(hwnd);
    return true;
}

BOOL IsWindow(HWND hwnd) {
    return findWindow(hwnd) != nullptr;
}

std::size_t testing::WindowCount() {
    return user::registry().windows.live();
}

// True at any depth, but not for a window and itself. The climb stops at the top level, so owned
// windows do not count as children.
BOOL IsChild(HWND parent, HWND hwnd) {
    for (Window* w = findWindow(hwnd); w && !user::isTopLevel(*w); w = findWindow(w->parent)) {
        if (w->parent == parent) return true;
    }
    return false;
}

// For a window without WS_CHILD this is the owner, not a parent.
HWND GetParent(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return HWND{};
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND parent) {
    Window* w = findWindow(hwnd);
    Window* p = findWindow(parent);
    // Moving a window into itself or one of its descendants would close the parent chain into a
    // loop, and climbs such as topLevelOf would not end.
    if (!w || !p || !(w->style & WS_CHILD) || hwnd == parent || IsChild(hwnd, parent)) return HWND{};
    const HWND old = w->parent;
    if (Window* o = findWindow(old)) std::erase(o->children, hwnd);
    w->parent = parent;
    // The window lands on top of its new siblings. Its rect is kept, and now counts from the new
    // parent's client corner.
    p->children.insert(p->children.begin(), hwnd);
    InvalidateRect(parent, nullptr, true);
    return old;
}

// Lists run from top to bottom, so GW_HWNDFIRST is the topmost and GW_HWNDNEXT the one just below.
// Top-level windows are each other's siblings. Running off either end gives a null handle.
HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = findWindow(hwnd);
    if (!w) return HWND{};
    if (relation == GW_CHILD) return w->children.empty() ? HWND{} : w->children.front();
    if (relation == GW_OWNER) return w->owner;
    Window* parent = findWindow(w->parent);
    const std::vector<HWND>& siblings = parent ? parent->children : user::registry().topLevel;
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end()) return HWND{};
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return at + 1 == siblings.end() ? HWND{} : *(at + 1);
        case GW_HWNDPREV:
            return at == siblings.begin() ? HWND{} : *(at - 1);
        default:
            return HWND{};
    }
}

HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) return user::registry().topLevel.empty() ? HWND{} : user::registry().topLevel.front();
    return GetWindow(hwnd, GW_CHILD);
}

// The null handle stands for the desktop, which fits GetTopWindow, where null asks for the topmost
// top-level window.
HWND GetDesktopWindow() {
    return HWND{};
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
    Window* w = findWindow(parent);
    if (!w || !proc) return false;
    // Walks a copy, because the callback may create, destroy or reorder windows; those gone by
    // their turn are skipped. Each child is reported before its own descendants.
    for (HWND child : std::vector<HWND>(w->children)) {
        if (!findWindow(child)) continue;
        if (!proc(child, data)) return false;
        // False from the nested call normally means the callback asked to stop. It also comes back
        // when the callback has just destroyed the child, and then the walk goes on.
        if (!EnumChildWindows(child, proc, data) && findWindow(child) && !findWindow(child)->children.empty()) {
            return false;
        }
    }
    return true;
}

BOOL EnumTaskWindows(HINSTANCE, WNDENUMPROC proc, LPARAM data) {
    if (!proc) return false;
    for (HWND h : std::vector<HWND>(user::registry().topLevel)) {
        if (findWindow(h) && !proc(h, data)) return false;
    }
    return true;
}

HWND WindowFromPoint(POINT screen) {
    for (HWND h : user::registry().topLevel) {
        Window* w = findWindow(h);
        // The list runs from the top, so the first visible window that holds the point is the one
        // to search.
        if (!w || !(w->style & WS_VISIBLE) || !PtInRect(w->rect, screen)) continue;
        return user::hitTest(w, POINT{screen.x - w->rect.left, screen.y - w->rect.top})->handle;
    }
    return HWND{};
}

// Looks at direct children only, and unlike hitTest it also returns hidden ones, group boxes and
// static text. A point outside them gives the parent if its client area holds it, otherwise null.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
    Window* w = findWindow(parent);
    if (!w) return HWND{};
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        if (c && PtInRect(c->rect, client)) return child;
    }
    return PtInRect(user::clientRect(*w), client) ? parent : HWND{};
}

namespace {

// Turns a byte offset into a slot: 0, 2 and 4 are slots 0, 1 and 2. Each slot holds a full
// LONG_PTR, so a pointer fits where two bytes were asked for. Negative, odd or too large offsets
// give null.
LONG_PTR* extraSlot(std::vector<LONG_PTR>& extra, int index) {
    if (index < 0 || index % 2) return nullptr;
    const std::size_t slot = static_cast<std::size_t>(index) / 2;
    return slot < extra.size() ? &extra[slot] : nullptr;
}

}  // namespace

LONG_PTR GetWindowLong(HWND hwnd, int index) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWL_ID:
            return w->id;
        case GWW_HWNDPARENT:
            return GetParent(hwnd).value();
        case GWW_HINSTANCE:
            return w->instance.value();
        default: {
            LONG_PTR* slot = extraSlot(w->extra, index);
            return slot ? *slot : 0;
        }
    }
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    // Read before the change, since the old value is the result. An index with neither a case nor
    // a slot changes nothing.
    const LONG_PTR old = GetWindowLong(hwnd, index);
    switch (index) {
        case GWL_WNDPROC:
            // Takes effect with the next message, as send() reads the procedure at each call.
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE:
            // Only the bits are stored: no message, repaint or change of the surface follows, as
            // it would from ShowWindow or EnableWindow.
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_ID:
            w->id = static_cast<WORD>(value);
            break;
        default:
            if (LONG_PTR* slot = extraSlot(w->extra, index)) *slot = value;
            break;
    }
    return old;
}

// Shares slots with the Long form, and the value is not cut down to a word.
LONG_PTR GetWindowWord(HWND hwnd, int index) {
    return GetWindowLong(hwnd, index);
}

LONG_PTR SetWindowWord(HWND hwnd, int index, LONG_PTR value) {
    return SetWindowLong(hwnd, index, value);
}

LONG_PTR GetClassLong(HWND hwnd, int index) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    switch (index) {
        case GCW_HBRBACKGROUND:
            return w->cls->wc.hbrBackground.value();
        case GCW_HCURSOR:
            return w->cls->wc.hCursor.value();
        case GCL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->cls->wc.lpfnWndProc);
        default: {
            // These slots belong to the class, so all its windows read and write the same ones.
            LONG_PTR* slot = extraSlot(w->cls->extra, index);
            return slot ? *slot : 0;
        }
    }
}

LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    const LONG_PTR old = GetClassLong(hwnd, index);
    switch (index) {
        case GCW_HBRBACKGROUND:
            w->cls->wc.hbrBackground = HBRUSH{static_cast<WORD>(value)};
            break;
        case GCW_HCURSOR:
            w->cls->wc.hCursor = HCURSOR{static_cast<WORD>(value)};
            break;
        case GCL_WNDPROC:
            // Reaches only windows made later; existing ones hold the procedure they copied when
            // they were created.
            w->cls->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
            break;
        default:
            if (LONG_PTR* slot = extraSlot(w->cls->extra, index)) *slot = value;
            break;
    }
    return old;
}

LONG_PTR GetClassWord(HWND hwnd, int index) {
    return GetClassLong(hwnd, index);
}

LONG_PTR SetClassWord(HWND hwnd, int index, LONG_PTR value) {
    return SetClassLong(hwnd, index, value);
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w ? w->id : 0;
}

BOOL SetProp(HWND hwnd, const char* name, LONG_PTR value) {
    Window* w = findWindow(hwnd);
    if (!w || !name) return false;
    w->props[name] = value;
    return true;
}

// 0 means either no such property or one stored as 0.
LONG_PTR GetProp(HWND hwnd, const char* name) {
    Window* w = findWindow(hwnd);
    if (!w || !name) return 0;
    auto found = w->props.find(name);
    return found == w->props.end() ? 0 : found->second;
}

LONG_PTR RemoveProp(HWND hwnd, const char* name) {
    Window* w = findWindow(hwnd);
    if (!w || !name) return 0;
    auto found = w->props.find(name);
    if (found == w->props.end()) return 0;
    const LONG_PTR value = found->second;
    w->props.erase(found);
    return value;
}

// The window procedure decides where the text is kept, so a control may treat it in its own way.
void SetWindowText(HWND hwnd, const char* text) {
    if (Window* w = findWindow(hwnd)) user::send(*w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetWindowText(HWND hwnd, char* text, int count) {
    Window* w = findWindow(hwnd);
    if (!w || !text || count <= 0) return 0;
    return static_cast<int>(user::send(*w, WM_GETTEXT, count, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLength(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w ? static_cast<int>(user::send(*w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// Returns whether the window was visible before, not whether the call succeeded. With no change to
// make, nothing is sent or repainted.
BOOL ShowWindow(HWND hwnd, int how) {
    Window* w = findWindow(hwnd);
    if (!w) return false;
    const bool was = w->style & WS_VISIBLE;
    const bool show = how != SW_HIDE;
    if (was == show) return was;
    // Sent while the style still has its old state; the handler may destroy the window, hence the
    // lookup that follows.
    user::send(*w, WM_SHOWWINDOW, show, 0);
    if (!(w = findWindow(hwnd))) return was;
    if (show) {
        w->style |= WS_VISIBLE;
        w->frameDirty = true;
        InvalidateRect(hwnd, nullptr, true);
    } else {
        w->style &= ~WS_VISIBLE;
        // Focus must not stay in a hidden window or below it, so it passes to the owner or the
        // parent.
        if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(user::isTopLevel(*w) ? w->owner : w->parent);
        if (!user::isTopLevel(*w)) {
            // The parent shows again where the window was.
            RECT r = w->rect;
            InvalidateRect(w->parent, &r, true);
        }
    }
    if (user::isTopLevel(*w) && w->surface) w->surface->show(show);
    if (show && user::isTopLevel(*w) && how != SW_SHOWNA) SetActiveWindow(hwnd);
    return was;
}

BOOL IsWindowVisible(HWND hwnd) {
    for (Window* w = findWindow(hwnd); w; w = user::isTopLevel(*w) ? nullptr : findWindow(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
    }
    // The loop does not run at all for a handle that names no window, so that case has to be told
    // apart here.
    return findWindow(hwnd) != nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = findWindow(hwnd);
    if (!w) return false;
    const bool wasDisabled = w->style & WS_DISABLED;
    // No change: an enabled window has wasDisabled false, and enable true makes !enable false as
    // well.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // Keys and the mouse must stop going to a disabled window, so focus and capture are let go
        // before WM_ENABLE is sent.
        if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(HWND{});
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    user::send(*w, WM_ENABLE, enable, 0);
    InvalidateRect(hwnd, nullptr, true);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags) {
    Window* w = findWindow(hwnd);
    if (!w) return false;
    const RECT old = w->rect;
    RECT r = w->rect;
    // Moving shifts both corners and so keeps the size; the new size is then measured from the new
    // corner.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, width);
        r.bottom = r.top + std::max(0, height);
    }
    if (!(flags & SWP_NOZORDER)) {
        Window* parent = findWindow(w->parent);
        std::vector<HWND>& siblings = parent ? parent->children : user::registry().topLevel;
        // Taken out before it is put back, so that the handle stands in the list once.
        std::erase(siblings, hwnd);
        siblings.insert(after == HWND_BOTTOM ? siblings.end() : siblings.begin(), hwnd);
    }
    const bool resized = r.right - r.left != old.right - old.left || r.bottom - r.top != old.bottom - old.top;
    const bool moved = r.left != old.left || r.top != old.top;
    // Stored, and the surface adjusted, before any message goes out, so that handlers asking for
    // the rectangle or drawing see the new state.
    w->rect = r;
    if (user::isTopLevel(*w) && w->surface) {
        if (resized) w->surface->resize(r.right - r.left, r.bottom - r.top);
        if (moved) w->surface->move(r.left, r.top);
    }
    if (moved) user::send(*w, WM_MOVE, 0, MAKELONG(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    // The WM_MOVE handler may have destroyed the window.
    if (resized && (w = findWindow(hwnd))) {
        const RECT c = user::clientRect(*w);
        user::send(*w, WM_SIZE, SIZE_RESTORED, MAKELONG(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
    }
    if (!(w = findWindow(hwnd))) return true;
    if (!(flags & SWP_NOREDRAW) && (moved || resized || !(flags & SWP_NOZORDER))) {
        w->frameDirty = true;
        if (!user::isTopLevel(*w)) {
            RECT both;
            // The old and new places together, so that the parent also repaints what the window
            // has uncovered. Both are in the parent's client coordinates.
            UnionRect(&both, old, r);
            InvalidateRect(w->parent, &both, true);
        }
        InvalidateRect(hwnd, nullptr, true);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return true;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, HWND{}, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    // The zeros are ignored because of the two flags; only the z-order changes.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void GetClientRect(HWND hwnd, RECT* r) {
    Window* w = findWindow(hwnd);
    if (r) *r = w ? user::clientRect(*w) : RECT{};
}

namespace {

// The screen position of the window's client origin.
POINT screenOrigin(const Window& w) {
    Window* top = user::topLevelOf(const_cast<Window*>(&w));
    const POINT s = user::surfaceOrigin(w);
    // The top-level rect is in screen coordinates: with that window at (100,50) and no menu, a
    // borderless child at (10,20) has its client corner at (110,70).
    return top ? POINT{top->rect.left + s.x, top->rect.top + s.y} : s;
}

}  // namespace

void GetWindowRect(HWND hwnd, RECT* r) {
    Window* w = findWindow(hwnd);
    if (!r) return;
    if (!w) {
        *r = RECT{};
        return;
    }
    if (user::isTopLevel(*w)) {
        *r = w->rect;
        return;
    }
    Window* parent = findWindow(w->parent);
    // A child's rect counts from its parent's client corner, so the parent's origin is added, not
    // its own.
    const POINT o = parent ? screenOrigin(*parent) : POINT{};
    *r = w->rect;
    OffsetRect(r, o.x, o.y);
}

void ClientToScreen(HWND hwnd, POINT* p) {
    Window* w = findWindow(hwnd);
    if (!w || !p) return;
    const POINT o = screenOrigin(*w);
    p->x += o.x;
    p->y += o.y;
}

void ScreenToClient(HWND hwnd, POINT* p) {
    Window* w = findWindow(hwnd);
    if (!w || !p) return;
    const POINT o = screenOrigin(*w);
    p->x -= o.x;
    p->y -= o.y;
}

// Goes by way of the screen. A null handle on either side means screen coordinates, so that half
// of the conversion is skipped.
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    for (UINT i = 0; points && i < count; ++i) {
        if (from) ClientToScreen(from, &points[i]);
        if (to) ScreenToClient(to, &points[i]);
    }
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            // Asking for the screen size opens the display if none has been chosen yet.
            return user::display().screenSize().cx;
        case SM_CYSCREEN:
            return user::display().screenSize().cy;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
            return 17;
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return 17;
        case SM_CYCAPTION:
            return 20;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CYMENU:
            return 19;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        default:
            return 0;
    }
}

COLORREF GetSysColor(int index) {
    return gdi::SysColour(index);
}

HCURSOR LoadCursor(HINSTANCE, int id) {
    // Handle 1 is the arrow that currentCursor starts with; ids other than these two get it as
    // well.
    return HCURSOR{static_cast<WORD>(id == IDC_WAIT ? 3 : id == IDC_IBEAM ? 2 : 1)};
}

namespace {
// The cursor shown over the windows: the arrow until someone sets another.
HCURSOR& currentCursor() {
    static HCURSOR current{1};
    return current;
}
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
    return std::exchange(currentCursor(), cursor);
}

HCURSOR GetCursor() {
    return currentCursor();
}

int ShowCursor(BOOL show) {
    static int count = 0;
    return count += show ? 1 : -1;
}

HICON LoadIcon(HINSTANCE, int id) {
    // The handle is the low word of the id, so an id of 0 gives a null icon, which DrawIcon
    // refuses.
    return HICON{static_cast<WORD>(id & 0xFFFF)};
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (!icon) return false;
    // Icons are a framed square: the system draws no pictures of its own.
    const RECT r{x, y, x + 32, y + 32};
    FrameRect(dc, &r, HBRUSH{COLOR_WINDOWFRAME + 1});
    return true;
}

void MessageBeep(UINT) {
    user::display().beep();
}

DWORD GetTickCount() {
    // Cut to 32 bits, so the count starts again from 0 after about 49.7 days; compare times by
    // unsigned subtraction.
    return static_cast<DWORD>(user::display().now());
}

DWORD GetCurrentTime() {
    return GetTickCount();
}

// Tells whether display() has settled on one, without causing it to.
bool DisplayChosen() {
    return user::registry().display != nullptr;
}

// Has to come before anything else needs the display, since the first choice stays. Later calls
// just report whether the chosen one is real.
bool UseRealDisplay() {
    user::Registry& r = user::registry();
    if (r.display) return !r.display->offscreen();
    // Set before display() is called, which reads it when choosing.
    r.wantDisplay = true;
    return !user::display().offscreen();
}

}  // namespace vistrel
