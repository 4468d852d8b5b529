// Menus: menu bars of top-level windows and popup menus. A menu draws into its top-level window's surface
// over what is there, keeps the pixels it covers and puts them back when it closes; while it is open nothing
// else draws there. It runs its own loop of messages: the mouse and the keys (arrows, mnemonics, Enter,
// Escape) choose an item, and the choice reaches the owner as WM_COMMAND.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/gdi/gdi_device.h"
#include "platform/kernel/handle_table.h"
#include "platform/user/window_internal.h"

namespace vistrel {
namespace user {

namespace {

// For an item with MF_POPUP the popup handle is set and id stays 0; for other items it is the
// other way round.
struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    HMENU popup;
    std::string text;
};

struct Menu {
    // Decides the layout: items run across when set, down when not.
    bool bar = false;
    std::vector<MenuItem> items;
};

// One table for the whole process, built on first use. Callers look a handle up again and test for
// null instead of keeping Menu pointers across calls.
HandleTable<HMENU, Menu>& menus() {
    static HandleTable<HMENU, Menu> table;
    return table;
}

// Includes the one-pixel rule along the bottom, which leaves 18 pixels for the items.
constexpr int kBarHeight = 19;
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;

// Created once and shared by all menu contexts, so callers must not delete it. The negative height
// asks for a character height of 12 rather than a cell height.
HFONT menuFont() {
    static HFONT font =
        CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    return font;
}

// The item at a position, or the item with the command id (searching popups too), by the flags.
MenuItem* findItem(HMENU handle, UINT item, UINT flags, Menu** owner = nullptr) {
    // The pointer returned points into the menu's item vector, so it holds only until items are
    // added or removed. When owner is given, it receives the menu that really contains the item,
    // which may be a nested popup.
    Menu* menu = menus().find(handle);
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size()) return nullptr;
        if (owner) *owner = menu;
        return &menu->items[item];
    }
    // Goes depth first in item order, so the first of several equal ids wins. Popup entries and
    // separators cannot be found by id, only by position.
    for (MenuItem& i : menu->items) {
        if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == item) {
            if (owner) *owner = menu;
            return &i;
        }
        if (i.flags & MF_POPUP) {
            if (MenuItem* inner = findItem(i.popup, item, flags, owner)) return inner;
        }
    }
    return nullptr;
}

MenuItem makeItem(UINT flags, UINT item, const char* text) {
    MenuItem i;
    i.flags = flags;
    if (flags & MF_POPUP) {
        // With MF_POPUP the item argument is not a command id but the handle of the submenu.
        i.popup = HMENU{static_cast<WORD>(item)};
    } else {
        i.id = item;
    }
    if (text && !(flags & MF_SEPARATOR)) i.text = text;
    return i;
}

// Label and shortcut of an item's text, with the mnemonic.
struct Label {
    std::string text;
    std::string shortcut;
    char mnemonic = 0;
};

// "&Open\tCtrl+O" gives the text "&Open", the shortcut "Ctrl+O" and the mnemonic 'o'. The '&'
// stays in the text because DrawText turns it into the underline.
Label labelOf(const std::string& text) {
    Label l;
    const std::size_t tab = text.find('\t');
    // Without a tab, find gives npos and substr takes the whole text.
    l.text = text.substr(0, tab);
    if (tab != std::string::npos) l.shortcut = text.substr(tab + 1);
    for (std::size_t i = 0; i + 1 < l.text.size(); ++i) {
        if (l.text[i] == '&' && l.text[i + 1] != '&') {
            // Kept in lower case because key lowers the typed character before it compares.
            l.mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(l.text[i + 1])));
            break;
        }
    }
    return l;
}

int textWidth(HDC dc, const std::string& text) {
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures: it widens the empty rectangle to fit the text and draws nothing.
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right;
}

// The rectangles of a menu's items: across for a bar (from its left), down for a popup.
std::vector<RECT> layout(HDC dc, const Menu& menu, POINT at) {
    std::vector<RECT> rects;
    if (menu.bar) {
        int x = at.x;
        for (const MenuItem& i : menu.items) {
            // The 16 pixels are 8 on each side, matching the left inset of 8 that drawItem uses in
            // a bar.
            const int w = textWidth(dc, labelOf(i.text).text) + 16;
            rects.push_back(RECT{x, at.y, x + w, at.y + kBarHeight});
            x += w;
        }
        return rects;
    }
    // A popup's text column is at least 60 pixels wide, however short its labels.
    int widest = 60, shortcut = 0;
    for (const MenuItem& i : menu.items) {
        const Label l = labelOf(i.text);
        widest = std::max(widest, textWidth(dc, l.text));
        if (!l.shortcut.empty()) shortcut = std::max(shortcut, textWidth(dc, l.shortcut));
    }
    // The shortcut column and its gap of 20 are added only if some item has a shortcut. With a
    // widest label of 80 and a widest shortcut of 40 this is 24 + 80 + 60 + 16 = 180; without
    // shortcuts it is 120.
    const int width = 24 + widest + (shortcut ? 20 + shortcut : 0) + 16;
    int y = at.y + 2;
    for (const MenuItem& i : menu.items) {
        const int h = (i.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        // The 2 pixels left free at the sides and top are the popup's border; openPopup adds the
        // same margin on the right and bottom when it works out the box.
        rects.push_back(RECT{at.x + 2, y, at.x + width - 2, y + h});
        y += h;
    }
    return rects;
}

void drawItem(HDC dc, const MenuItem& item, const RECT& r, bool highlighted, bool bar) {
    // A system colour index plus one serves as a brush handle, so no brush has to be created or
    // deleted.
    FillRect(dc, &r, HBRUSH{static_cast<WORD>((highlighted ? COLOR_HIGHLIGHT : COLOR_MENU) + 1)});
    if (item.flags & MF_SEPARATOR) {
        const int y = (r.top + r.bottom) / 2;
        const RECT rule{r.left + 2, y, r.right - 2, y + 1};
        FillRect(dc, &rule, HBRUSH{COLOR_BTNSHADOW + 1});
        return;
    }
    const Label l = labelOf(item.text);
    SetBkMode(dc, TRANSPARENT);
    // Gray is tested first, so a grayed item keeps its gray text even while lit.
    SetTextColor(dc, (item.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                     : highlighted            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                              : GetSysColor(COLOR_MENUTEXT));
    RECT text = r;
    // The wider inset in a popup leaves room for the check mark, which takes up pixels 6 to 13.
    text.left += bar ? 8 : 20;
    DrawText(dc, l.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!l.shortcut.empty()) {
        RECT keys = r;
        keys.right -= 12;
        // DT_NOPREFIX draws an '&' in the shortcut as it is instead of as an underline.
        DrawText(dc, l.shortcut.c_str(), -1, &keys, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (item.flags & MF_CHECKED) {
        const int y = (r.top + r.bottom) / 2;
        // The check mark is drawn in columns two pixels high: three going down to the right, then
        // five going up from the lowest point.
        for (int k = 0; k < 3; ++k) {
            const RECT tick1{r.left + 6 + k, y - 1 + k, r.left + 7 + k, y + 1 + k};
            FillRect(dc, &tick1, HBRUSH{static_cast<WORD>((highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT) + 1)});
        }
        for (int k = 0; k < 5; ++k) {
            const RECT tick2{r.left + 9 + k, y + 1 - k, r.left + 10 + k, y + 3 - k};
            FillRect(dc, &tick2, HBRUSH{static_cast<WORD>((highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT) + 1)});
        }
    }
    if (item.flags & MF_POPUP && !bar) {
        const int y = (r.top + r.bottom) / 2;
        // Four columns of height 7, 5, 3 and 1 make a triangle that points right. Bar items open
        // downwards and get no arrow.
        for (int k = 0; k < 4; ++k) {
            const RECT arrow{r.right - 10 + k, y - 3 + k, r.right - 9 + k, y + 4 - k};
            FillRect(dc, &arrow, HBRUSH{COLOR_MENUTEXT + 1});
        }
    }
}

// An open popup: where it is, what it covered, which item is lit.
struct OpenPopup {
    HMENU menu;
    RECT box{};
    std::vector<RECT> items;
    HBITMAP saved;
    int lit = -1;
};

// The state of one open menu, kept on the stack of the function that starts it. The popups form a
// stack with the innermost last; bar stays null for a menu opened by TrackPopupMenu, and key and
// mouse test it to tell the two kinds apart.
struct MenuSession {
    Window* top = nullptr;
    HWND owner;
    std::vector<OpenPopup> open;
    HMENU bar;
    int barLit = -1;
    bool done = false;
    UINT chosen = 0;
    bool choseSomething = false;
};

// Points at the session whose loop is running, null when there is none. The entry points test it
// to refuse a second menu while one is open.
MenuSession* session = nullptr;

// A context on the whole surface of the top-level window, over everything.
HDC surfaceDC(Window& top) {
    const gdi::DeviceInfo info = top.surface->device().info();
    const HDC dc = gdi::CreateDeviceDC(&top.surface->device(), POINT{}, Region(RECT{0, 0, info.width, info.height}));
    SelectObject(dc, menuFont());
    return dc;
}

void drawPopup(Window& top, OpenPopup& p) {
    Menu* menu = menus().find(p.menu);
    if (!menu) return;
    const HDC dc = surfaceDC(top);
    FillRect(dc, &p.box, HBRUSH{COLOR_MENU + 1});
    FrameRect(dc, &p.box, HBRUSH{COLOR_WINDOWFRAME + 1});
    // The rectangles date from when the popup opened, so the loop stops at the shorter list in
    // case the menu has changed since.
    for (std::size_t i = 0; i < p.items.size() && i < menu->items.size(); ++i) {
        drawItem(dc, menu->items[i], p.items[i], static_cast<int>(i) == p.lit, false);
    }
    DeleteDC(dc);
    // Marks the box as changed, so that these pixels get shown on the screen.
    markDirty(top, p.box);
}

void drawBar(Window& top, int lit) {
    Menu* menu = menus().find(top.menu);
    if (!menu || !top.surface) return;
    const HDC dc = surfaceDC(top);
    const RECT strip{0, 0, top.rect.right - top.rect.left, kBarHeight};
    FillRect(dc, &strip, HBRUSH{COLOR_MENU + 1});
    const RECT rule{0, kBarHeight - 1, strip.right, kBarHeight};
    FillRect(dc, &rule, HBRUSH{COLOR_WINDOWFRAME + 1});
    const std::vector<RECT> rects = layout(dc, *menu, POINT{0, 0});
    for (std::size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        // Keeps the item's background off the rule at the bottom of the bar.
        r.bottom -= 1;
        drawItem(dc, menu->items[i], r, static_cast<int>(i) == lit, true);
    }
    DeleteDC(dc);
    markDirty(top, strip);
}

void openPopup(MenuSession& s, HMENU handle, POINT at) {
    Menu* menu = menus().find(handle);
    if (!menu || menu->items.empty()) return;
    // Sent before the items are measured, so that changes the owner makes to texts, checks or
    // graying show in this popup.
    if (Window* owner = findWindow(s.owner)) send(*owner, WM_INITMENUPOPUP, handle.value(), 0);
    OpenPopup p;
    p.menu = handle;
    const HDC dc = surfaceDC(*s.top);
    p.items = layout(dc, *menu, at);
    const RECT last = p.items.back();
    p.box = RECT{at.x, at.y, last.right + 2, last.bottom + 2};
    // Kept inside the surface.
    const gdi::DeviceInfo info = s.top->surface->device().info();
    // Moves the box back by as much as it sticks out: on a surface 640 wide, a box from 600 to 720
    // gets dx = 640 - 720 = -80 and ends at 520 to 640.
    const int dx = std::min(0, info.width - p.box.right) + std::max(0, -p.box.left);
    const int dy = std::min(0, info.height - p.box.bottom) + std::max(0, -p.box.top);
    OffsetRect(&p.box, dx, dy);
    // The items move with the box, or hits and drawing would no longer line up.
    for (RECT& r : p.items) OffsetRect(&r, dx, dy);
    p.saved = CreateCompatibleBitmap(dc, p.box.right - p.box.left, p.box.bottom - p.box.top);
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP old = SelectObject(memory, p.saved);
    // The covered pixels must be copied before drawPopup paints over them. For a submenu they
    // include parts of its parent, so popups have to close in the reverse order of opening.
    BitBlt(memory, 0, 0, p.box.right - p.box.left, p.box.bottom - p.box.top, dc, p.box.left, p.box.top, SRCCOPY);
    // Takes the bitmap out of the memory context, so that it outlives the context and can be
    // deleted later.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteDC(dc);
    s.open.push_back(std::move(p));
    drawPopup(*s.top, s.open.back());
}

void closePopup(MenuSession& s) {
    if (s.open.empty()) return;
    OpenPopup p = std::move(s.open.back());
    s.open.pop_back();
    const HDC dc = surfaceDC(*s.top);
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP old = SelectObject(memory, p.saved);
    BitBlt(dc, p.box.left, p.box.top, p.box.right - p.box.left, p.box.bottom - p.box.top, memory, 0, 0, SRCCOPY);
    // The bitmap has to be out of the context before DeleteObject, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteDC(dc);
    DeleteObject(p.saved);
    markDirty(*s.top, p.box);
}

std::vector<RECT> barRects(Window& top) {
    Menu* menu = menus().find(top.menu);
    if (!menu) return {};
    // Item widths depend on the font, so a context is needed just to measure.
    const HDC dc = surfaceDC(top);
    std::vector<RECT> rects = layout(dc, *menu, POINT{0, 0});
    DeleteDC(dc);
    return rects;
}

void openBarItem(MenuSession& s, int index) {
    while (!s.open.empty()) closePopup(s);
    Menu* bar = menus().find(s.bar);
    if (!bar || index < 0 || index >= static_cast<int>(bar->items.size())) return;
    s.barLit = index;
    drawBar(*s.top, index);
    const MenuItem& item = bar->items[index];
    if (item.flags & MF_POPUP) {
        const RECT r = barRects(*s.top)[index];
        // The popup hangs from the lower left corner of its bar item.
        openPopup(s, item.popup, POINT{r.left, r.bottom});
    }
}

void choose(MenuSession& s, const MenuItem& item) {
    // A click or Enter on such an item does nothing, and the menu stays open.
    if (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) return;
    if (item.flags & MF_POPUP) {
        if (s.open.empty()) return;
        const OpenPopup& parent = s.open.back();
        const RECT at = parent.items[parent.lit >= 0 ? parent.lit : 0];
        // Opens beside the parent's lit item. The 2 pixels up make up for the border: with the
        // parent item at 50, the popup starts at 48 and its first item is level at 50.
        openPopup(s, item.popup, POINT{at.right, at.top - 2});
        return;
    }
    // Just records the choice; run posts it once the menu is closed.
    s.chosen = item.id;
    s.choseSomething = true;
    s.done = true;
}

void light(MenuSession& s, int index) {
    if (s.open.empty()) return;
    OpenPopup& p = s.open.back();
    // Avoids a redraw for each mouse move within the same item.
    if (p.lit == index) return;
    p.lit = index;
    drawPopup(*s.top, p);
}

// Moves the light to the next item that can be chosen.
void step(MenuSession& s, int direction) {
    if (s.open.empty()) return;
    OpenPopup& p = s.open.back();
    Menu* menu = menus().find(p.menu);
    const int n = static_cast<int>(menu->items.size());
    int i = p.lit;
    for (int k = 0; k < n; ++k) {
        // Wraps around at both ends. With nothing lit, down gives (-1 + 1 + n) % n = 0, the first
        // item, and up starts from 0 and gives n - 1, the last. The added n keeps the left side
        // from going negative.
        i = ((i < 0 && direction < 0 ? 0 : i) + direction + n) % n;
        // Separators are passed over, but grayed items can be lit; choose then ignores them.
        if (!(menu->items[i].flags & MF_SEPARATOR)) return light(s, i);
    }
}

void key(MenuSession& s, UINT vk, BYTE character) {
    OpenPopup* p = s.open.empty() ? nullptr : &s.open.back();
    Menu* menu = p ? menus().find(p->menu) : nullptr;
    switch (vk) {
        case VK_ESCAPE:
            // Escape closes one submenu at a time. In a bar menu the last popup ends the session
            // as a whole; a menu without a bar ends when its last popup is gone.
            if (s.open.size() > 1 || (!s.bar && !s.open.empty())) {
                closePopup(s);
                if (s.open.empty()) s.done = true;
            } else {
                s.done = true;
            }
            return;
        case VK_UP:
            return step(s, -1);
        case VK_DOWN:
            return step(s, 1);
        case VK_LEFT:
        case VK_RIGHT:
            if (s.bar && menus().find(s.bar)) {
                const int n = static_cast<int>(menus().find(s.bar)->items.size());
                // Adding n - 1 steps one to the left without going negative: with 5 items, from
                // item 0, (0 + 4) % 5 = 4.
                openBarItem(s, (s.barLit + (vk == VK_LEFT ? n - 1 : 1)) % n);
            }
            return;
        case VK_RETURN:
            if (menu && p->lit >= 0) choose(s, menu->items[p->lit]);
            return;
        default:
            break;
    }
    if (!character) return;
    const char wanted = static_cast<char>(std::tolower(character));
    // With a popup open its items get the letter; otherwise the bar's do.
    if (menu) {
        for (std::size_t i = 0; i < menu->items.size(); ++i) {
            if (labelOf(menu->items[i].text).mnemonic == wanted) {
                light(s, static_cast<int>(i));
                return choose(s, menu->items[i]);
            }
        }
    } else if (Menu* bar = menus().find(s.bar)) {
        for (std::size_t i = 0; i < bar->items.size(); ++i) {
            if (labelOf(bar->items[i].text).mnemonic == wanted) return openBarItem(s, static_cast<int>(i));
        }
    }
}

// A mouse message for any window of the top-level window, at a point on its surface.
void mouse(MenuSession& s, UINT message, POINT p) {
    // Innermost first, because a submenu may lie over its parent.
    for (int depth = static_cast<int>(s.open.size()) - 1; depth >= 0; --depth) {
        OpenPopup& popup = s.open[depth];
        if (!PtInRect(popup.box, p)) continue;
        while (static_cast<int>(s.open.size()) > depth + 1) closePopup(s);
        Menu* menu = menus().find(popup.menu);
        for (std::size_t i = 0; i < popup.items.size(); ++i) {
            if (!PtInRect(popup.items[i], p)) continue;
            light(s, static_cast<int>(i));
            // A submenu opens on the press, while a command waits for the release; this lets the
            // user press, drag and let go on an item.
            if (message == WM_LBUTTONUP || (message == WM_LBUTTONDOWN && (menu->items[i].flags & MF_POPUP))) {
                choose(s, menu->items[i]);
            }
        }
        return;
    }
    if (s.bar && p.y < kBarHeight) {
        const std::vector<RECT> rects = barRects(*s.top);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (PtInRect(rects[i], p) && (message == WM_LBUTTONDOWN || static_cast<int>(i) != s.barLit)) {
                // Pressing the lit bar item again while its popup is open closes the menu.
                if (message == WM_LBUTTONDOWN && static_cast<int>(i) == s.barLit && !s.open.empty()) {
                    s.done = true;
                    return;
                }
                // A move across the bar switches menus only once some item is lit.
                if (message == WM_LBUTTONDOWN || s.barLit >= 0) openBarItem(s, static_cast<int>(i));
            }
        }
        return;
    }
    if (message == WM_LBUTTONDOWN) s.done = true;  // a click outside dismisses the menu
}

POINT surfacePointOf(const MSG& msg, Window& top) {
    POINT p = MAKEPOINT(static_cast<DWORD>(msg.lParam));
    // The message's point is relative to its own window, which may be a child, so it goes through
    // screen coordinates. With the top-level window at (100, 50), screen point (130, 90) becomes
    // (30, 40).
    ClientToScreen(msg.hwnd, &p);
    return POINT{p.x - top.rect.left, p.y - top.rect.top};
}

// The loop of an open menu; the messages of other windows go on as usual.
void run(MenuSession& s) {
    MenuSession* outer = session;
    session = &s;
    // With the capture set, mouse input outside the window arrives here too, so a click there can
    // dismiss the menu.
    SetCapture(s.top->handle);
    MSG msg;
    while (!s.done && (!s.open.empty() || s.bar)) {
        if (!GetMessage(&msg, HWND{}, 0, 0)) {
            // GetMessage has taken the quit message off the queue, so it is posted again for the
            // program's own loop to see and end on.
            if (msg.message == WM_QUIT && !display().offscreen()) PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        Window* target = topLevelOf(findWindow(msg.hwnd));
        if (target == s.top && msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONDBLCLK) {
            // A second quick press arrives as a double click; it counts as an ordinary press, or
            // fast clicks would be lost.
            mouse(s, msg.message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : msg.message, surfacePointOf(msg, *s.top));
            continue;
        }
        if (target == s.top && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) {
            // The typed character comes in bits 16 to 23 of lParam, so this loop needs no WM_CHAR.
            key(s, static_cast<UINT>(msg.wParam), static_cast<BYTE>(msg.lParam >> 16));
            continue;
        }
        // Drops what follows a key press, so that keys meant for the menu do not type into a
        // window.
        if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR ||
            msg.message == WM_SYSCHAR)
            continue;
        DispatchMessage(&msg);
    }
    ReleaseCapture();
    while (!s.open.empty()) closePopup(s);
    // Redraws the bar with no item lit.
    if (s.bar) drawBar(*s.top, -1);
    session = outer;
    presentAll();
    // Posted last, when the pixels are restored and the session is cleared, so the owner's handler
    // can open another menu. The owner may have been destroyed during the loop, hence IsWindow.
    if (s.choseSomething && IsWindow(s.owner)) PostMessage(s.owner, WM_COMMAND, s.chosen, 0);
}

}  // namespace

int MenuBarHeight() {
    return kBarHeight;
}

// The part of the window's surface that open popups cover; empty when the running menu belongs to
// another window.
Region overlaysOf(const Window& top) {
    Region covered;
    if (session && session->top == &top) {
        for (const OpenPopup& p : session->open) covered.unite(p.box);
    }
    return covered;
}

bool menuBarClick(Window& top, POINT p) {
    if (session) return false;
    MenuSession s;
    s.top = &top;
    s.owner = top.handle;
    s.bar = top.menu;
    send(top, WM_INITMENU, top.menu.value(), 0);
    const std::vector<RECT> rects = barRects(top);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (PtInRect(rects[i], p)) openBarItem(s, static_cast<int>(i));
    }
    // A click on the bar beside the items counts as handled, but no loop starts.
    if (s.barLit < 0) return true;
    run(s);
    return true;
}

bool menuKey(Window& top, UINT vk, BYTE character) {
    if (session || !menus().find(top.menu)) return false;
    MenuSession s;
    s.top = &top;
    s.owner = top.handle;
    s.bar = top.menu;
    send(top, WM_INITMENU, top.menu.value(), 0);
    if (vk == VK_F10) {
        // F10 lights the first bar item without opening its popup.
        s.barLit = 0;
        drawBar(top, 0);
    } else {
        // No popup is open yet, so key compares the letter with the bar's items. If none matches,
        // barLit stays -1 and the key is reported as not handled.
        key(s, 0, character);
        if (s.barLit < 0) return false;
    }
    run(s);
    return true;
}

}  // namespace user

using user::findWindow;

HMENU CreateMenu() {
    auto menu = std::make_unique<user::Menu>();
    menu->bar = true;
    return user::menus().add(std::move(menu));
}

HMENU CreatePopupMenu() {
    return user::menus().add(std::make_unique<user::Menu>());
}

BOOL DestroyMenu(HMENU menu) {
    user::Menu* m = user::menus().find(menu);
    if (!m) return false;
    // Submenus go first, while the items that hold their handles still exist.
    for (const user::MenuItem& i : m->items) {
        if (i.flags & MF_POPUP) DestroyMenu(i.popup);
    }
    user::menus().remove(menu);
    return true;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT item, const char* text) {
    user::Menu* m = user::menus().find(menu);
    // A submenu must already exist when it is attached; its handle comes in through item.
    if (!m || ((flags & MF_POPUP) && !user::menus().find(HMENU{static_cast<WORD>(item)}))) return false;
    m->items.push_back(user::makeItem(flags, item, text));
    return true;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT item, const char* text) {
    user::Menu* m = user::menus().find(menu);
    if (!m) return false;
    // The end is also the place used when no item has the given id.
    std::size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        // A position past the end is cut back: 9 in a menu of 4 items appends at 4.
        at = std::min<std::size_t>(position, m->items.size());
    } else {
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            if (m->items[i].id == position && !(m->items[i].flags & MF_POPUP)) at = i;
        }
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at),
                    user::makeItem(flags & ~MF_BYPOSITION, item, text));
    return true;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT item, const char* text) {
    // The flags do two jobs: MF_BYPOSITION says how to read position, and the rest describe the
    // new item, so that bit is removed before they are stored.
    user::MenuItem* i = user::findItem(menu, position, flags);
    if (!i) return false;
    *i = user::makeItem(flags & ~MF_BYPOSITION, item, text);
    return true;
}

namespace {

BOOL takeOut(HMENU menu, UINT position, UINT flags, bool destroy) {
    user::Menu* owner = nullptr;
    user::MenuItem* i = user::findItem(menu, position, flags, &owner);
    if (!i || !owner) return false;
    // Done before the erase, which makes the item pointer invalid. RemoveMenu leaves the submenu
    // alive, and its handle can be used again.
    if (destroy && (i->flags & MF_POPUP)) DestroyMenu(i->popup);
    // The item may sit in a nested popup, so it is erased from the menu that findItem reported;
    // the pointer difference is its index there.
    owner->items.erase(owner->items.begin() + (i - owner->items.data()));
    return true;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return takeOut(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return takeOut(menu, position, flags, false);
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    user::MenuItem* i = user::findItem(menu, item, flags);
    if (!i) return -1;
    const int old = (i->flags & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    // Replaces the check bit alone and leaves graying and the item kind as they were. The earlier
    // state is returned, or -1 when there is no such item.
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    user::MenuItem* i = user::findItem(menu, item, flags);
    if (!i) return -1;
    const BOOL old = static_cast<BOOL>(i->flags & (MF_GRAYED | MF_DISABLED));
    // Clears both bits before setting the new ones, so flags with neither bit enable the item
    // again.
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

int GetMenuItemCount(HMENU menu) {
    user::Menu* m = user::menus().find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    // A negative position becomes a very large UINT and fails the range test in findItem.
    user::MenuItem* i = user::findItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!i) return static_cast<UINT>(-1);
    // A submenu has no command id, so it gives the same -1 as a missing item.
    return (i->flags & MF_POPUP) ? static_cast<UINT>(-1) : i->id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    user::MenuItem* i = user::findItem(menu, item, flags);
    return i ? i->flags : static_cast<UINT>(-1);
}

int GetMenuString(HMENU menu, UINT item, char* text, int count, UINT flags) {
    user::MenuItem* i = user::findItem(menu, item, flags);
    if (!i || !text || count <= 0) return 0;
    // Leaves room for the NUL: a text of 10 characters with count 5 copies 4, ends them with 0 and
    // returns 4.
    const std::size_t n = std::min<std::size_t>(i->text.size(), count - 1);
    std::memcpy(text, i->text.data(), n);
    text[n] = 0;
    return static_cast<int>(n);
}

HMENU GetSubMenu(HMENU menu, int position) {
    user::MenuItem* i = user::findItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return i && (i->flags & MF_POPUP) ? i->popup : HMENU{};
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    user::Window* w = findWindow(hwnd);
    // A null menu is allowed and takes the bar away; any other handle must name an existing menu.
    if (!w || !user::isTopLevel(*w) || (menu && !user::menus().find(menu))) return false;
    const bool hadBar = static_cast<bool>(w->menu);
    w->menu = menu;
    // Gaining or losing the bar changes the client area, so the window is told its size and
    // repainted. Swapping one menu for another just needs the frame redrawn.
    if (hadBar != static_cast<bool>(menu)) {
        const RECT c = user::clientRect(*w);
        user::send(*w, WM_SIZE, SIZE_RESTORED, MAKELONG(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
        InvalidateRect(hwnd, nullptr, true);
    }
    w->frameDirty = true;
    return true;
}

HMENU GetMenu(HWND hwnd) {
    user::Window* w = findWindow(hwnd);
    return w && user::isTopLevel(*w) ? w->menu : HMENU{};
}

void DrawMenuBar(HWND hwnd) {
    user::Window* w = findWindow(hwnd);
    // The -1 draws the bar with no item lit.
    if (w && user::isTopLevel(*w) && w->menu && (w->style & WS_VISIBLE)) user::drawBar(*w, -1);
}

BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*) {
    user::Window* top = user::topLevelOf(findWindow(owner));
    if (!top || !top->surface || !user::menus().find(menu) || user::session) return false;
    user::MenuSession s;
    s.top = top;
    s.owner = owner;
    user::send(*findWindow(owner), WM_INITMENU, menu.value(), 0);
    // x and y are screen coordinates; subtracting the window's corner gives surface pixels.
    user::openPopup(s, menu, POINT{x - top->rect.left, y - top->rect.top});
    // openPopup opens nothing for an empty menu, so there is nothing to run.
    if (s.open.empty()) return false;
    user::run(s);
    return true;
}

int TranslateAccelerator(HWND hwnd, std::span<const ACCEL> table, const MSG* msg) {
    if (!msg || !IsWindow(hwnd) || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
    // GetKeyState is negative while a key is held down.
    const BYTE held =
        static_cast<BYTE>((GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) |
                          (GetKeyState(VK_MENU) < 0 ? FALT : 0));
    for (const ACCEL& a : table) {
        // The held modifiers must match exactly: an entry for Ctrl+S does not fire while Shift is
        // down too. The first matching entry wins.
        if (a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held) {
            // The 1 in the high word of lParam marks the command as coming from an accelerator; a
            // menu choice is posted with lParam 0.
            SendMessage(hwnd, WM_COMMAND, a.cmd, static_cast<LPARAM>(MAKELONG(0, 1)));
            return 1;
        }
    }
    return 0;
}

}  // namespace vistrel
