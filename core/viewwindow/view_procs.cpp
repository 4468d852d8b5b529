// The window procedures of a view: the view window with its outermost catch frame, the display child while no
// engine is active (the status text), and the display child with an engine, which passes messages on to the
// engine inside a catch frame of its own. A frame catches only when it is the outermost one.
#include <cstring>
#include <memory>
#include <new>

#include "core/viewwindow/section_bar.h"
#include "core/viewwindow/view_window.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/throw.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

// Routes window messages between the host, the view and whatever fills its display child. viewProc
// builds the ViewContext at WM_NCCREATE, keeps its pointer in the view window and frees it at
// WM_DESTROY; in between, messages other than WM_CLOSE run through inCatchFrame, and those without
// a case go to hostRequest. noFileProc and displayProc reach the same context through their parent
// window and must cope with finding none. A throw out of an engine ends either in displayProc,
// which reports it to the view as kEngineError, or in the view's own frame, which calls
// handleCaughtError.
constexpr int kContextSlot = 0;
// Shares the number 0 with kContextSlot without a clash: this slot belongs to the display child,
// the other to the view window.
constexpr int kInstanceSlot = 0;
constexpr int kProcedureSlot = 2;

// A non-null result leaves the block locked, and the caller must unlock it through `block`. Null
// means there is no block or it could not be locked, so nothing is to be unlocked.
EngineInstanceHeader* lockInstance(HWND display, HGLOBAL& block) {
    block = HGLOBAL{static_cast<WORD>(GetWindowLong(display, kInstanceSlot))};
    return block ? static_cast<EngineInstanceHeader*>(GlobalLock(block)) : nullptr;
}

void resetInstanceNesting(ViewContext& v) {
    HGLOBAL block;
    if (EngineInstanceHeader* h = lockInstance(v.display, block)) {
        h->catchNesting = 0;
        GlobalUnlock(block);
    }
}

// Runs the handler inside the view's catch frame when no frame is current; a throw that lands here ends the
// message with 0 after the error handling, with both nesting counts and the catch stack restored.
template <class Handler>
LRESULT inCatchFrame(ViewContext& v, Handler&& handle) {
    // The frame is pushed at nesting 0 only. A message sent from inside a handler finds the count
    // above 0 and runs bare, so its throw travels out to the outer frame.
    int frame = 0;
    const bool pushed = v.catchNesting == 0 && UTPUSHCATCH(&frame) != 0;
    ++v.catchNesting;
    if (!pushed) {
        const LRESULT result = handle();
        --v.catchNesting;
        return result;
    }
    int code = -1;
    try {
        const LRESULT result = handle();
        --v.catchNesting;
        UTPOPCATCH();
        return result;
    } catch (const CatchThrow& thrown) {
        code = thrown.code();
    } catch (const std::bad_alloc&) {
        code = static_cast<int>(ThrowCode::OutOfMemory);
    }
    // Set to 0, not decremented: a throw skips the decrement of each level it passes. Two nested
    // messages leave the count at 2, and any value above 0 would keep later messages from pushing
    // a frame.
    v.catchNesting = 0;
    // The throw may have crossed displayProc on its way here and left the engine's own count
    // raised as well.
    resetInstanceNesting(v);
    // Popped before the error handling, so that messages sent from there can push a frame of their
    // own.
    UTPOPCATCH();
    handleCaughtError(v, code);
    return 0;
}

HWND makeChild(const char* cls, DWORD style, HWND parent, int id) {
    // The children start with no size and without WS_VISIBLE; layout places them and shows them.
    return CreateWindow(cls, "", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent, HMENU{static_cast<WORD>(id)},
                        module().instance, 0);
}

// Needs v.options to be filled already. Sizes are kept in half points, so 8 points become 16.
void initFonts(ViewContext& v) {
    v.displayFont.textColour = GetSysColor(COLOR_WINDOWTEXT);
    v.displayFont.backgroundColour = GetSysColor(COLOR_WINDOW);
    v.displayFont.halfPoints = static_cast<WORD>(v.options.displayPoints * 2);
    copyFace(v.displayFont.face, v.options.displayFace, sizeof v.options.displayFace);
    v.printFont.halfPoints = static_cast<WORD>(v.options.printPoints * 2);
    copyFace(v.printFont.face, v.options.printFace, sizeof v.options.printFace);
}

// Returns a context the caller owns, or null once the children and device contexts made so far are
// released. The window slot is still empty while this runs, so messages the new children receive
// find no context through their parent.
ViewContext* createContext(HWND hwnd, const CREATESTRUCT* cs) {
    auto v = std::make_unique<ViewContext>();
    v->window = hwnd;
    char parentClass[16] = {};
    if (cs && cs->hwndParent) GetClassName(cs->hwndParent, parentClass, sizeof parentClass);
    // Upper case makes the comparison ignore case. The buffer holds 15 characters and the end
    // mark, enough for the 9 of MDICLIENT; a longer class name is cut and still does not match.
    AnsiUpperBuff(parentClass, static_cast<UINT>(std::strlen(parentClass)));
    v->mdiChild = std::strcmp(parentClass, "MDICLIENT") == 0;
    v->options = module().options;
    v->screenIC = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (module().printerAvailable) {
        v->device = module().device;
        v->port = module().port;
        v->driver = module().driver;
        v->printerIC = makePrinterIC(*v);
    }
    initFonts(*v);
    v->hScroll = makeChild("SCROLLBAR", SBS_HORZ, hwnd, 1);
    v->vScroll = makeChild("SCROLLBAR", SBS_VERT, hwnd, 2);
    v->display = makeChild(TEVVW_DISPLAY_CLASS, 0, hwnd, 3);
    if (!v->hScroll || !v->vScroll || !v->display) {
        for (HWND child : {v->hScroll, v->vScroll, v->display})
            if (child) DestroyWindow(child);
        if (v->printerIC) DeleteDC(v->printerIC);
        if (v->screenIC) DeleteDC(v->screenIC);
        return nullptr;
    }
    EnableScrollBar(v->hScroll, SB_CTL, ESB_DISABLE_BOTH);
    EnableScrollBar(v->vScroll, SB_CTL, ESB_DISABLE_BOTH);
    // Without a screen context 96 dpi is assumed. The 8-point font is then 8 * 96 / 72 = 10 pixels
    // high, rounded down, and its character width is taken as 5. The negative height asks
    // CreateFont for character height, not cell height.
    const int dpi = v->screenIC ? GetDeviceCaps(v->screenIC, LOGPIXELSY) : 96;
    v->statusFont =
        CreateFont(-(8 * dpi / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "MS Sans Serif");
    v->statusFontHeight = 8 * dpi / 72;
    v->statusCharWidth = v->statusFontHeight / 2;
    return v.release();
}

void destroyContext(ViewContext* v) {
    // The document is closed and the engines are released while the display child and the device
    // contexts still exist.
    closeView(*v);
    releaseEngine(*v);
    releasePictureEngine(*v);
    if (v->statusFont) DeleteObject(v->statusFont);
    if (v->displayFont.backgroundBrush) DeleteObject(v->displayFont.backgroundBrush);
    for (HWND child : {v->hScroll, v->vScroll, v->display})
        if (IsWindow(child)) DestroyWindow(child);
    if (v->screenIC) DeleteDC(v->screenIC);
    if (v->printerIC) DeleteDC(v->printerIC);
    delete v;
}

LRESULT defaultProc(const ViewContext* v, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // An MDI child needs its own default procedure; with no context the plain one serves.
    return v && v->mdiChild ? DefMDIChildProc(hwnd, message, wParam, lParam)
                            : DefWindowProc(hwnd, message, wParam, lParam);
}

void focusStep(ViewContext& v, HWND had) {
    // `had` is the window that lost the focus. Tab in the display sends the focus to the view,
    // which passes it on to the host's window; focus arriving from elsewhere goes into the
    // display. Without a parent it returns to the display.
    const bool inDisplay = had && (had == v.display || IsChild(v.display, had));
    if (inDisplay && GetParent(v.window)) {
        SetFocus(GetParent(v.window));
    } else if (IsWindow(v.display)) {
        SetFocus(v.display);
    }
}

}  // namespace

// Both buttons double-clicked and held together, then both let go: the view-info dialog. On the no-file
// window a button pressed again clears its double-click.
void viewInfoGesture(ViewContext& v, UINT message, bool noFile) {
    // Left double-click sets left, right double-click sets right and arms the gesture. Releasing
    // the left button leaves right set, so nothing happens yet; releasing the right one clears
    // both and posts the request.
    Gesture& g = v.gesture;
    switch (message) {
        case WM_LBUTTONDBLCLK:
            g.left = true;
            break;
        case WM_RBUTTONDBLCLK:
            g.right = true;
            break;
        case WM_LBUTTONDOWN:
            if (noFile) g.left = false;
            return;
        case WM_RBUTTONDOWN:
            if (noFile) g.right = false;
            return;
        case WM_LBUTTONUP:
            g.left = false;
            break;
        case WM_RBUTTONUP:
            g.right = false;
            break;
        default:
            return;
    }
    if (g.left && g.right) g.armed = true;
    if (!g.left && !g.right && g.armed) {
        g.armed = false;
        // Posted, so the request runs after the button message has finished.
        PostMessage(v.window, kEngineViewInfo, 0, 0);
    }
}

ViewContext* contextOf(HWND view) {
    return reinterpret_cast<ViewContext*>(GetWindowLong(view, kContextSlot));
}

void notifyParent(const ViewContext& v, UINT message) {
    if (const HWND parent = GetParent(v.window)) SendMessage(parent, message, v.window.value(), 0);
}

void setStatus(ViewContext& v, Status s) {
    // Only stores the pair; repainting is left to the caller.
    v.status = s;
}

void layout(ViewContext& v) {
    RECT client;
    GetClientRect(v.window, &client);
    // The children overlap by a pixel so that borders coincide. With a 400 by 300 client, 16-pixel
    // scroll bars and a section bar of 100, the display ends at 385 and 285, the horizontal bar
    // spans 99 to 386 and the vertical one 385 to 401, its outer border clipped.
    const int cx = client.right, cy = client.bottom;
    const int h = GetSystemMetrics(SM_CYHSCROLL), vw = GetSystemMetrics(SM_CXVSCROLL);
    const int bar = sectionBarWidth(v, cx);
    if (v.sectionBarShown) layoutSectionBar(v, bar, cy - h + 1);
    MoveWindow(v.hScroll, bar - 1, cy - h + 1, cx - vw - bar + 3, h, 1);
    MoveWindow(v.vScroll, cx - vw + 1, -1, vw, cy - h + 3, 1);
    MoveWindow(v.display, 0, 0, cx - vw + 1, cy - h + 1, 1);
    InvalidateRect(v.window, nullptr, 1);
    for (HWND child : {v.hScroll, v.vScroll, v.display}) ShowWindow(child, SW_SHOW);
}

// The host's requests, inside the frame.
LRESULT hostRequest(ViewContext& v, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ViewContext* v = contextOf(hwnd);
    switch (message) {
        case WM_NCCREATE: {
            if (!DefWindowProc(hwnd, message, wParam, lParam)) return 0;
            ViewContext* made = createContext(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
            // Answering 0 here makes the creation of the window fail.
            if (!made) return 0;
            SetWindowLong(hwnd, kContextSlot, reinterpret_cast<LONG_PTR>(made));
            // The section bar paints only the corner its children leave, so a late paint never covers them.
            SetWindowLong(hwnd, GWL_STYLE, GetWindowLong(hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
            return 1;
        }
        case WM_DESTROY:
            if (v) {
                // The slot is cleared first, so messages arriving during the teardown find no
                // context and get default handling. This stays outside inCatchFrame, which writes
                // to the context after its handler returns.
                SetWindowLong(hwnd, kContextSlot, 0);
                destroyContext(v);
            }
            return 0;
        case WM_CLOSE:
            // Default handling of a close can destroy the window and with it the context, so no
            // catch frame may be waiting to touch the context afterwards.
            return defaultProc(v, hwnd, message, wParam, lParam);
        default:
            break;
    }
    if (!v) return DefWindowProc(hwnd, message, wParam, lParam);
    v->window = hwnd;
    return inCatchFrame(*v, [&]() -> LRESULT {
        switch (message) {
            case WM_SIZE:
                layout(*v);
                // DefMDIChildProc has to see WM_SIZE to keep track of a maximised child.
                return defaultProc(v, hwnd, message, wParam, lParam);
            case WM_SETFOCUS:
                focusStep(*v, HWND{static_cast<WORD>(wParam)});
                return 0;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                const HDC dc = BeginPaint(hwnd, &ps);
                paintSectionBar(*v, dc);
                EndPaint(hwnd, &ps);
                return 0;
            }
            case WM_LBUTTONDOWN:
            case WM_MOUSEMOVE:
            case WM_LBUTTONUP:
                sectionBarMouse(*v, message, MAKEPOINT(static_cast<DWORD>(lParam)));
                return 0;
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_RBUTTONDBLCLK:
                // The point in lParam is passed on unchanged, still in the view's client
                // coordinates.
                if (const HWND parent = GetParent(hwnd)) PostMessage(parent, message, wParam, lParam);
                return 0;
            case WM_MDIACTIVATE:
                if (wParam) SendMessage(v->display, WM_QUERYNEWPALETTE, 0, 0);
                if (const HWND parent = GetParent(hwnd)) SendMessage(parent, TEVVWM_MDIACTIVATE, wParam, lParam);
                return defaultProc(v, hwnd, message, wParam, lParam);
            case WM_HSCROLL:
            case WM_VSCROLL:
            case WM_QUERYNEWPALETTE:
            case WM_PALETTECHANGED:
                // The scroll bars notify their parent, the view, so their messages are handed on
                // to the display, where the engine gets them.
                return SendMessage(v->display, message, wParam, lParam);
            default:
                return hostRequest(*v, message, wParam, lParam);
        }
    });
}

namespace {

// The host's logo: a bitmap of its module, by the id in the low word and the module in the high word.
HBITMAP loadLogo(HWND noFile, RECT& at) {
    // The caller must delete the bitmap returned. Without a module or an id there is none and `at`
    // stays untouched. The logo is centred: 100 pixels in a client of 400 start at 150, and in a
    // client of 50 at -25, cut evenly on both sides.
    const auto logo = static_cast<DWORD>(SendMessage(GetParent(noFile), TEVVWM_GETLOGO, 0, 0));
    const HINSTANCE module{HIWORD(logo)};
    if (!module || !LOWORD(logo)) return HBITMAP{};
    const HBITMAP bitmap = LoadBitmap(module, LOWORD(logo));
    BITMAP size{};
    if (!bitmap || !GetObject(bitmap, sizeof size, &size)) return bitmap;
    RECT client;
    GetClientRect(noFile, &client);
    at.left = (client.right - size.bmWidth) / 2;
    at.top = (client.bottom - size.bmHeight) / 2;
    at.right = at.left + size.bmWidth;
    at.bottom = at.top + size.bmHeight;
    return bitmap;
}

// The focus rectangle 3 pixels outside the logo, inverted: drawing it twice takes it away.
void logoFocus(HWND noFile, HDC dc) {
    RECT at{};
    const HBITMAP bitmap = loadLogo(noFile, at);
    if (!bitmap) return;
    DeleteObject(bitmap);
    const RECT around{at.left - 3, at.top - 3, at.right + 3, at.bottom + 3};
    DrawFocusRect(dc, &around);
}

// A monochrome logo takes the window's colours.
void paintLogo(HWND noFile, HDC dc) {
    RECT at{};
    const HBITMAP bitmap = loadLogo(noFile, at);
    if (!bitmap) return;
    const HDC source = CreateCompatibleDC(dc);
    const HBITMAP old = SelectObject(source, bitmap);
    for (const HDC each : {dc, source}) {
        SetBkColor(each, GetSysColor(COLOR_WINDOW));
        SetTextColor(each, GetSysColor(COLOR_WINDOWTEXT));
    }
    BitBlt(dc, at.left, at.top, at.right - at.left, at.bottom - at.top, source, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    // The rectangle must be on screen exactly while the window has the focus, because WM_KILLFOCUS
    // removes it by drawing it again.
    if (GetFocus() == noFile) logoFocus(noFile, dc);
}

}  // namespace

LRESULT noFileProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // Logo and text are centred, so a new size moves them and the whole window is
            // repainted.
            InvalidateRect(hwnd, nullptr, 1);
            return 0;
        case WM_PAINT: {
            const ViewContext* v = contextOf(GetParent(hwnd));
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd, &ps);
            if (v && v->status.status == TEVVW_STATUS_OK) {
                paintLogo(hwnd, dc);
            } else if (v) {
                paintStatus(hwnd, dc, *v);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            const ViewContext* v = contextOf(GetParent(hwnd));
            // With an error status no logo is shown, so there is nothing to frame.
            if (!v || v->status.status != TEVVW_STATUS_OK) return 0;
            const HDC dc = GetDC(hwnd);
            logoFocus(hwnd, dc);
            ReleaseDC(hwnd, dc);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            if (ViewContext* v = contextOf(GetParent(hwnd))) viewInfoGesture(*v, message, true);
            return 0;
        case kEngineCreate:
            // No engine is active here, so there is no instance to make; displayProc calls
            // createInstance for the same message.
            return 1;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// The status in red, one line below the top, and the message in black below it, word-wrapped.
void paintStatus(HWND display, HDC dc, const ViewContext& v) {
    if (v.status.status == TEVVW_STATUS_OK && v.status.message == 0) return;
    RECT area;
    GetClientRect(display, &area);
    const HFONT old = SelectObject(dc, v.statusFont);
    SetBkMode(dc, TRANSPARENT);
    const std::string status = loadString(v.status.status);
    const std::string message = v.status.message ? loadString(v.status.message) : std::string();
    // With a font height of 10 the status takes rows 10 to 23 and the message starts at 36, inset
    // by 10 on both sides. The minimum of 8 keeps the rows apart when no height is known.
    const int line = std::max(v.statusFontHeight, 8);
    RECT top{area.left, area.top + line, area.right, area.top + 2 * line + 3};
    SetTextColor(dc, RGB(255, 0, 0));
    DrawText(dc, status.empty() ? "ERROR" : status.c_str(), -1, &top, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    RECT below{area.left + line, top.bottom + line + 3, area.right - line, area.bottom};
    SetTextColor(dc, RGB(0, 0, 0));
    DrawText(dc, message.c_str(), -1, &below, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
}

namespace {

// An engine may have registered for background ticks in the call (a drawing that paints in steps).
void resumeTimerAfter(HWND display) {
    // The context is looked up again after the engine's call, since a view destroyed meanwhile has
    // cleared its slot.
    if (ViewContext* v = contextOf(GetParent(display))) resumeTimer(*v);
}

}  // namespace

LRESULT displayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) return 1;  // DLGC_WANTARROWS
    if (message == WM_KEYDOWN && wParam == VK_TAB) {
        // The engine never sees Tab; focusStep takes the focus on from the view.
        SetFocus(GetParent(hwnd));
        return 0;
    }
    ViewContext* v = contextOf(GetParent(hwnd));
    if (message == kEngineCreate) return v ? createInstance(hwnd, *v) : 0;
    // Handled before the block is locked below, as these messages end the instance that lives in
    // it.
    if (message == kEngineRelease || message == kEngineAbort) {
        freeInstance(hwnd, message);
        return 0;
    }
    const auto proc = reinterpret_cast<EngineProc>(GetWindowLong(hwnd, kProcedureSlot));
    HGLOBAL block;
    EngineInstanceHeader* header = lockInstance(hwnd, block);
    if (!header || !proc) {
        if (header) GlobalUnlock(block);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Unlocks on each way out, including a throw that passes through to an outer frame.
    struct Unlock {
        HGLOBAL block;
        ~Unlock() { GlobalUnlock(block); }
    } unlock{block};
    if (message == WM_LBUTTONDOWN && GetFocus() != hwnd) SetFocus(hwnd);
    // The engine still receives the button message afterwards.
    if (v && message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK) viewInfoGesture(*v, message, false);
    int frame = 0;
    const bool pushed = header->catchNesting == 0 && UTPUSHCATCH(&frame) != 0;
    ++header->catchNesting;
    if (!pushed) {
        // Reached inside another frame too, such as the view's; a throw then skips the decrement,
        // and resetInstanceNesting makes up for it.
        const LRESULT result = proc(hwnd, message, wParam, lParam, header);
        --header->catchNesting;
        resumeTimerAfter(hwnd);
        return result;
    }
    int code = -1;
    try {
        const LRESULT result = proc(hwnd, message, wParam, lParam, header);
        --header->catchNesting;
        UTPOPCATCH();
        resumeTimerAfter(hwnd);
        return result;
    } catch (const CatchThrow& thrown) {
        code = thrown.code();
    } catch (const std::bad_alloc&) {
        code = static_cast<int>(ThrowCode::OutOfMemory);
    }
    header->catchNesting = 0;
    // Lets the view push its own frame for the kEngineError sent below, once this one is popped.
    if (v) v->catchNesting = 0;
    UTPOPCATCH();
    SendMessage(GetParent(hwnd), kEngineError, static_cast<WPARAM>(code), 0);
    return 0;
}

}  // namespace vistrel::view
