// The controls that dialogs name: buttons (push, check, radio, group), statics, single-line edits, list boxes
// and drop-down combo boxes (both may be owner-drawn, with or without strings), and scroll bars. Each tells
// its parent of changes with WM_COMMAND (id in wParam, the control in the low word of lParam and the
// notification in the high word) or WM_VSCROLL/WM_HSCROLL (code in wParam, position and control in lParam).
#include <strings.h>
#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/user/dialog.h"
#include "platform/user/window_internal.h"

namespace vistrel {
namespace user {

namespace {

// The font for controls whose window and ancestors have none set. It is created on the first call
// and shared from then on, so callers must not delete it. The negative height asks for a character
// height of 11 rather than a cell height.
HFONT dialogFont() {
    static HFONT font =
        CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
    return font;
}

// Does nothing when the control or its parent is gone. SendMessage runs the parent's handler
// before this returns, so state the parent may query has to be updated before the call.
void notify(HWND hwnd, WORD code) {
    Window* w = findWindow(hwnd);
    if (!w || !findWindow(w->parent)) return;
    SendMessage(w->parent, WM_COMMAND, w->id, static_cast<LPARAM>(MAKELONG(hwnd.value(), code)));
}

// The control's own state, made on first use. A window whose state is of another kind (its procedure was
// changed to another class's) starts afresh; a window that is gone answers a scratch state.
template <class State>
State& stateOf(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) {
        // The scratch state is one object per State type and is reset on each such call, so writes
        // made for one missing window do not show up in the next. The reference must not be kept
        // across calls.
        static State scratch;
        scratch = State{};
        return scratch;
    }
    // dynamic_cast yields null both for an empty pointer and for a state of another type, so one
    // test covers first use and a changed class. The window owns the state; a reference to it
    // lasts until the window goes or the state is replaced.
    if (!dynamic_cast<State*>(w->control.get())) w->control = std::make_unique<State>();
    return static_cast<State&>(*w->control);
}

DWORD styleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

// A painting context with the control's font selected and transparent text.
struct Paint {
    // Lives for the length of one WM_PAINT. Its destructor calls EndPaint, so the painters can
    // return from the middle of their work. The window must exist when it is built, because the
    // result of findWindow is dereferenced.
    HWND hwnd;
    PAINTSTRUCT ps;
    HDC dc;
    RECT client;
    explicit Paint(HWND h) : hwnd(h) {
        dc = BeginPaint(h, &ps);
        GetClientRect(h, &client);
        // The font has to be chosen before the painters measure text, and controlFont is also what
        // the edit and list code measures with outside painting, so widths and heights agree with
        // what is drawn.
        SelectObject(dc, controlFont(*findWindow(h)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(h) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    }
    ~Paint() { EndPaint(hwnd, &ps); }
};

// Windows accepts a system colour index plus one in place of a brush handle. The one is added
// because index 0 is a valid colour (COLOR_SCROLLBAR) while a handle of 0 means no brush.
void fillColour(HDC dc, const RECT& r, int colour) {
    FillRect(dc, &r, HBRUSH{static_cast<WORD>(colour + 1)});
}

// LineTo leaves out the end point, so callers pass a coordinate one past the last pixel they want:
// from x 2 to x 10 paints 2 to 9.
void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
    const HPEN pen = CreatePen(PS_SOLID, 1, c);
    const HPEN old = SelectObject(dc, pen);
    MoveTo(dc, x0, y0);
    LineTo(dc, x1, y1);
    // The old pen goes back first, because GDI does not delete an object that is still selected
    // into a context.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Light left and top edges with dark bottom and right ones look raised. When pressed, just the
// left and top are drawn, in the dark colour. For a 10 by 10 rectangle the bottom line covers x 0
// to 8 and the right line y 9 to 1, so the top right pixel stays light, while the bottom left one
// is first light and then dark.
void raisedEdge(HDC dc, RECT r, bool pressed) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    line(dc, r.left, r.bottom - 1, r.left, r.top, pressed ? dark : light);
    line(dc, r.left, r.top, r.right, r.top, pressed ? dark : light);
    if (pressed) return;
    line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, dark);
    line(dc, r.right - 1, r.bottom - 1, r.right - 1, r.top, dark);
}

}  // namespace

// Takes the control's own font, else that of the nearest ancestor that has one, else the shared
// default. A dialog that sets a font on itself therefore sets it for its controls without a
// message to each.
HFONT controlFont(const Window& w) {
    if (w.font) return w.font;
    for (Window* p = findWindow(w.parent); p; p = findWindow(p->parent)) {
        if (p->font) return p->font;
    }
    return dialogFont();
}

namespace {

// Buttons.

struct ButtonState : ControlState {
    // 0 is unchecked and any other value draws the mark. BM_SETCHECK stores the value as given,
    // and BM_GETCHECK hands it back.
    UINT check = 0;
    // Whether the button is shown pressed. While the mouse is held it follows the pointer in and
    // out of the button, and on release it decides whether there is a click.
    bool pushed = false;
    // True from the press to the release of the mouse button, while this control holds the
    // capture.
    bool tracking = false;
};

// The kind sits in the low four bits of the window style. It is read afresh each time because
// BM_SETSTYLE can change it, for instance when the default push button changes.
DWORD buttonKind(HWND hwnd) {
    return styleOf(hwnd) & 0x0F;
}

bool isPush(DWORD kind) {
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// Push buttons, group boxes and the check and radio kinds are drawn by three separate paths; the
// first two return early. The caption is cut to 255 characters by the buffer.
void paintButton(HWND hwnd) {
    Paint p(hwnd);
    const DWORD kind = buttonKind(hwnd);
    ButtonState& s = stateOf<ButtonState>(hwnd);
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    RECT r = p.client;
    if (isPush(kind)) {
        fillColour(p.dc, r, COLOR_BTNFACE);
        FrameRect(p.dc, &r, HBRUSH{COLOR_WINDOWFRAME + 1});
        InflateRect(&r, -1, -1);
        // The default button gets a second frame inside the first, which makes its border two
        // pixels thick, and the face shrinks to match.
        if (kind == BS_DEFPUSHBUTTON) {
            FrameRect(p.dc, &r, HBRUSH{COLOR_WINDOWFRAME + 1});
            InflateRect(&r, -1, -1);
        }
        raisedEdge(p.dc, r, s.pushed);
        // Moving the rectangle one pixel right and down shifts both the caption and the focus
        // rectangle drawn from it below.
        if (s.pushed) OffsetRect(&r, 1, 1);
        SetTextColor(p.dc, IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
        DrawText(p.dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (GetFocus() == hwnd) {
            InflateRect(&r, -3, -3);
            DrawFocusRect(p.dc, &r);
        }
        return;
    }
    TEXTMETRIC tm;
    GetTextMetrics(p.dc, &tm);
    // A group box draws only its frame and label: the controls inside it show through.
    if (kind != BS_GROUPBOX) fillColour(p.dc, r, COLOR_BTNFACE);
    if (kind == BS_GROUPBOX) {
        // The frame starts at half the text height so that its top edge runs through the middle of
        // the caption.
        const int mid = tm.tmHeight / 2;
        RECT frame{0, mid, r.right, r.bottom};
        FrameRect(p.dc, &frame, HBRUSH{COLOR_BTNSHADOW + 1});
        SIZE extent;
        GetTextExtentPoint(p.dc, text, static_cast<int>(std::strlen(text)), &extent);
        // The caption's background is filled over the frame line first, then the text is drawn two
        // pixels further in. With a text 40 pixels wide the gap runs from x 6 to 50 and the text
        // from 8 to 48, which leaves two pixels on either side.
        RECT label{6, 0, std::min<int>(r.right, 10 + extent.cx), tm.tmHeight};
        fillColour(p.dc, label, COLOR_BTNFACE);
        OffsetRect(&label, 2, 0);
        DrawText(p.dc, text, -1, &label, DT_LEFT | DT_SINGLELINE);
        return;
    }
    const int box = 12;
    // Centres the 12 pixel mark: in a control 20 pixels high it starts at y 4.
    const int top = (r.bottom - box) / 2;
    RECT mark{0, top, box, top + box};
    const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    if (radio) {
        // Ellipse fills with the brush selected in the context, unlike FillRect and FrameRect,
        // which take one as an argument. The selection is therefore changed again before the inner
        // dot.
        SelectObject(p.dc, HBRUSH{COLOR_WINDOW + 1});
        Ellipse(p.dc, mark.left, mark.top, mark.right, mark.bottom);
        if (s.check) {
            SelectObject(p.dc, HBRUSH(GetStockObject(BLACK_BRUSH)));
            Ellipse(p.dc, mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3);
        }
    } else {
        fillColour(p.dc, mark, COLOR_WINDOW);
        FrameRect(p.dc, &mark, HBRUSH{COLOR_WINDOWFRAME + 1});
        if (s.check) {
            // A cross from two diagonals. As the end points are not painted, the second line
            // begins at right - 3 and aims at left + 1; both then cover x 2 to 9 of the 12 pixel
            // box.
            line(p.dc, mark.left + 2, mark.top + 2, mark.right - 2, mark.bottom - 2, 0);
            line(p.dc, mark.right - 3, mark.top + 2, mark.left + 1, mark.bottom - 2, 0);
        }
    }
    RECT label{box + 5, 0, r.right, r.bottom};
    DrawText(p.dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == hwnd) {
        SIZE extent;
        GetTextExtentPoint(p.dc, text, static_cast<int>(std::strlen(text)), &extent);
        // The focus rectangle hugs the text with one pixel around it and is then clipped to the
        // client area, since a long caption can be wider than the control.
        RECT focus{label.left - 1, (r.bottom - tm.tmHeight) / 2 - 1, label.left + extent.cx + 1,
                   (r.bottom + tm.tmHeight) / 2 + 1};
        IntersectRect(&focus, focus, r);
        DrawFocusRect(p.dc, &focus);
    }
}

// Shared by BM_SETCHECK and by clicks. It repaints when the value changes and sends nothing to the
// parent; telling the parent is left to click.
void setCheck(HWND hwnd, UINT check) {
    ButtonState& s = stateOf<ButtonState>(hwnd);
    if (s.check == check) return;
    s.check = check;
    InvalidateRect(hwnd, nullptr, true);
}

// Clicking an automatic radio button checks it and clears the others of its group.
void clickRadio(HWND hwnd) {
    // A group runs from a window with WS_GROUP up to the next one that has it, in sibling order.
    // With A (group), B, C, D (group), a click on C walks back over B to A, then goes forward
    // clearing A and B, checking C and stopping at D.
    Window* w = findWindow(hwnd);
    Window* parent = w ? findWindow(w->parent) : nullptr;
    if (!parent) return;
    HWND first = hwnd;
    // The loop does not run at all when the clicked button itself starts the group. If no sibling
    // before it has WS_GROUP, the walk ends at the first sibling, which then counts as the start.
    for (HWND h = hwnd; h && !(styleOf(h) & WS_GROUP);) {
        h = GetWindow(h, GW_HWNDPREV);
        if (h) first = h;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (styleOf(h) & WS_GROUP)) break;
        Window* c = findWindow(h);
        // Other controls in the group are skipped. The class name has to be compared first,
        // because the low style bits that buttonKind reads mean something else for other classes.
        if (c && strcasecmp(c->cls->name.c_str(), "BUTTON") == 0 && buttonKind(h) == BS_AUTORADIOBUTTON) {
            setCheck(h, h == hwnd);
        }
    }
}

// Reached from a mouse release and from the space bar. The automatic kinds change their mark
// before BN_CLICKED goes out, so a parent that asks with BM_GETCHECK gets the new value. The plain
// check and radio kinds keep their mark until the parent sets it.
void click(HWND hwnd) {
    const DWORD kind = buttonKind(hwnd);
    if (kind == BS_AUTOCHECKBOX) setCheck(hwnd, stateOf<ButtonState>(hwnd).check ? 0 : 1);
    if (kind == BS_AUTORADIOBUTTON) clickRadio(hwnd);
    notify(hwnd, BN_CLICKED);
}

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState& s = stateOf<ButtonState>(hwnd);
    const DWORD kind = buttonKind(hwnd);
    switch (message) {
        case WM_PAINT:
            paintButton(hwnd);
            return 0;
        // Claims the background as erased: paintButton fills what it needs, and a group box must
        // leave its inside alone.
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            // The dialog code learns from these answers what a control is. The default and the
            // plain push button answer differently, so the answer changes along with BM_SETSTYLE.
            if (kind == BS_GROUPBOX) return DLGC_STATIC;
            if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            return DLGC_BUTTON;
        case BM_GETCHECK:
            return s.check;
        case BM_SETCHECK:
            setCheck(hwnd, static_cast<UINT>(wParam));
            return 0;
        case BM_GETSTATE:
            // Packs three things in one number: the check value in the low bits, 4 for pressed and
            // 8 for the focus. A checked button (1) that is pressed and has the focus answers 13.
            return s.check | (s.pushed ? 4 : 0) | (GetFocus() == hwnd ? 8 : 0);
        case BM_SETSTATE:
            s.pushed = wParam != 0;
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        case BM_SETSTYLE:
            // Replaces just the four kind bits, so that flags such as WS_GROUP, WS_VISIBLE and
            // WS_DISABLED survive.
            SetWindowLong(hwnd, GWL_STYLE, (styleOf(hwnd) & ~0x0Fu) | (wParam & 0x0F));
            if (lParam) InvalidateRect(hwnd, nullptr, true);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, true);
            // A held button that loses the focus goes up again, so a release that follows at once
            // sends no click.
            if (message == WM_KILLFOCUS && s.pushed) s.pushed = false;
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (kind == BS_GROUPBOX) return 0;
            SetFocus(hwnd);
            // With the capture, moves and the release arrive here even when the pointer has left
            // the button, which is what lets a press be called off by dragging away.
            SetCapture(hwnd);
            s.tracking = true;
            s.pushed = true;
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        case WM_MOUSEMOVE:
            if (s.tracking) {
                RECT r;
                GetClientRect(hwnd, &r);
                const bool inside = PtInRect(r, MAKEPOINT(static_cast<DWORD>(lParam)));
                // Goes through BM_SETSTATE, which both stores the look and repaints, and does so
                // when the pointer crosses the edge rather than on each move.
                if (inside != s.pushed) SendMessage(hwnd, BM_SETSTATE, inside, 0);
            }
            return 0;
        case WM_LBUTTONUP:
            if (!s.tracking) return 0;
            // tracking ends before the click is reported, and pushed is cleared too, so that
            // whatever the parent does in its handler finds the button at rest.
            s.tracking = false;
            ReleaseCapture();
            if (s.pushed) {
                s.pushed = false;
                InvalidateRect(hwnd, nullptr, true);
                click(hwnd);
            }
            return 0;
        case WM_KEYDOWN:
            // The space bar clicks on the key press itself; there is no pressed look and no wait
            // for the key to come up.
            if (wParam == VK_SPACE && kind != BS_GROUPBOX) click(hwnd);
            return 0;
        case WM_SETTEXT:
            // The default procedure stores the text. The repaint must be asked for here, or the
            // old caption would stay on screen.
            DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, true);
            return 1;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Statics.

LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            Paint p(hwnd);
            // The low five bits hold the kind of static. The four rectangle and frame kinds draw
            // no text and return at once, with the Paint destructor still ending the paint.
            const DWORD kind = styleOf(hwnd) & 0x1F;
            switch (kind) {
                case SS_BLACKRECT:
                    fillColour(p.dc, p.client, COLOR_WINDOWFRAME);
                    return 0;
                case SS_GRAYRECT:
                    fillColour(p.dc, p.client, COLOR_BTNSHADOW);
                    return 0;
                case SS_BLACKFRAME:
                    FrameRect(p.dc, &p.client, HBRUSH{COLOR_WINDOWFRAME + 1});
                    return 0;
                case SS_GRAYFRAME:
                    FrameRect(p.dc, &p.client, HBRUSH{COLOR_BTNSHADOW + 1});
                    return 0;
                default:
                    break;
            }
            fillColour(p.dc, p.client, COLOR_BTNFACE);
            char text[512];
            GetWindowText(hwnd, text, sizeof text);
            // Kinds other than centre and right fall back to left alignment. Unless SS_NOPREFIX is
            // set, an ampersand underlines the next letter, as DrawText does by default.
            UINT format = DT_WORDBREAK | (styleOf(hwnd) & SS_NOPREFIX ? DT_NOPREFIX : 0);
            if (kind == SS_CENTER) format |= DT_CENTER;
            if (kind == SS_RIGHT) format |= DT_RIGHT;
            DrawText(p.dc, text, -1, &p.client, format);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETTEXT:
            DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, true);
            return 1;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Edits: one line, a selection from anchor to caret, scrolled so that the caret shows.

struct EditState : ControlState {
    // The selection is the text between anchor and caret, whichever comes first, with the later
    // end left out. Equal values mean an insertion point. Both are character offsets and must stay
    // at or below the text's length.
    std::size_t anchor = 0;
    std::size_t caret = 0;
    // The most characters the text may hold. EM_LIMITTEXT with 0 brings back this default.
    std::size_t limit = 30000;
    // How far the text is shifted left, so that a long line can show its caret.
    int scroll = 0;  // pixels
};

// Pixel width of the first count characters. A count beyond the text is cut to its length, so
// callers may ask one past the end.
int textWidth(HDC dc, const std::string& text, std::size_t count) {
    SIZE s{};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int>(std::min(count, text.size())), &s);
    return s.cx;
}

// Scrolls by the least amount that brings the caret into view. It does not repaint, so each caller
// also invalidates the control in case the scroll changed.
void updateEditCaret(HWND hwnd) {
    Window* w = findWindow(hwnd);
    EditState& s = stateOf<EditState>(hwnd);
    const HDC dc = GetDC(hwnd);
    SelectObject(dc, controlFont(*w));
    RECT r;
    GetClientRect(hwnd, &r);
    const int x = textWidth(dc, w->text, s.caret);
    // Two pixels stay free at either side. In a client area 104 wide, 100 are usable: a caret at x
    // 130 with scroll 0 gives scroll 30 and is drawn at 2 + 130 - 30 = 102. Home then puts x at 0,
    // below the scroll, and the scroll returns to 0.
    const int visible = std::max(1, r.right - 4);
    if (x - s.scroll > visible) s.scroll = x - visible;
    if (x < s.scroll) s.scroll = x;
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(hwnd, dc);
    // The caret is shared between windows, so a control without the focus must not move it. The
    // scroll above is still worked out for such a control.
    if (GetFocus() == hwnd) SetCaretPos(2 + x - s.scroll, std::max(0, (r.bottom - tm.tmHeight) / 2));
}

void paintEdit(HWND hwnd) {
    Paint p(hwnd);
    Window* w = findWindow(hwnd);
    EditState& s = stateOf<EditState>(hwnd);
    fillColour(p.dc, p.client, COLOR_WINDOW);
    TEXTMETRIC tm;
    GetTextMetrics(p.dc, &tm);
    // The same vertical centring as in updateEditCaret; the two must match for the caret to line
    // up with the text.
    const int y = std::max(0, (p.client.bottom - tm.tmHeight) / 2);
    TextOut(p.dc, 2 - s.scroll, y, w->text.c_str(), static_cast<int>(w->text.size()));
    // The selection is shown by inverting pixels, so it has to come after the text has been drawn.
    // It is visible just while the control has the focus.
    if (GetFocus() == hwnd && s.anchor != s.caret) {
        const std::size_t a = std::min(s.anchor, s.caret), b = std::max(s.anchor, s.caret);
        RECT sel{2 - s.scroll + textWidth(p.dc, w->text, a), y, 2 - s.scroll + textWidth(p.dc, w->text, b),
                 y + tm.tmHeight};
        InvertRect(p.dc, &sel);
    }
}

// The single route for typing, deleting and pasting; an empty string deletes. With "hello", anchor
// 1 and caret 3, replacing by "X" gives "hXlo" and leaves the insertion point at 2. substr throws
// when its start lies past the end, which is why the offsets must stay within the text.
void editReplaceSelection(HWND hwnd, const std::string& with) {
    Window* w = findWindow(hwnd);
    EditState& s = stateOf<EditState>(hwnd);
    const std::size_t a = std::min(s.anchor, s.caret), b = std::max(s.anchor, s.caret);
    std::string text = w->text.substr(0, a) + with + w->text.substr(b);
    // Over the limit the edit is refused as a whole: text and selection stay as they were and the
    // parent is not told.
    if (text.size() > s.limit) return MessageBeep(0);
    w->text = text;
    s.anchor = s.caret = a + with.size();
    InvalidateRect(hwnd, nullptr, true);
    updateEditCaret(hwnd);
    // Sent last, so a parent that reads the text or selection in its handler sees the finished
    // edit.
    notify(hwnd, EN_CHANGE);
}

// Ctrl+C and Ctrl+X put the selection on the clipboard as text; Ctrl+V puts the clipboard's text in its place.
bool editClipboardKey(HWND hwnd, WPARAM key) {
    // GetKeyState is negative while the key is down. A true result from this function means the
    // key is used up, even if nothing was copied or pasted, and editKey then does nothing more.
    if (GetKeyState(VK_CONTROL) >= 0 || (key != 'C' && key != 'X' && key != 'V')) return false;
    Window* w = findWindow(hwnd);
    EditState& s = stateOf<EditState>(hwnd);
    const std::size_t a = std::min(s.anchor, s.caret), b = std::max(s.anchor, s.caret);
    if (key == 'V') {
        std::vector<BYTE> text;
        if (display().readClipboard("TEXT", text) && !(styleOf(hwnd) & ES_READONLY)) {
            std::string line(text.begin(), text.end());
            // A single-line edit takes just the first line. The length of 3 is given so that the
            // zero byte joins CR and LF in the search set. "ab\r\ncd" pastes "ab"; without any of
            // the three the whole text is kept.
            line = line.substr(0, line.find_first_of(std::string("\r\n\0", 3)));
            editReplaceSelection(hwnd, line);
        }
        return true;
    }
    if (a == b || !OpenClipboard(hwnd)) return true;
    EmptyClipboard();
    const std::string part = w->text.substr(a, b - a);
    // GHND zeroes the block, so the extra byte is already the terminator and memcpy need not write
    // it. After SetClipboardData the block belongs to the clipboard, which is why it is not freed
    // here.
    if (const HGLOBAL block = GlobalAlloc(GHND, part.size() + 1)) {
        GlobalLockGuard<char> bytes(block);
        if (bytes) std::memcpy(bytes.get(), part.data(), part.size());
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
    // The cut text is removed after the clipboard is closed, so the parent's EN_CHANGE handler
    // does not run while this control has it open. On a read-only edit Ctrl+X just copies.
    if (key == 'X' && !(styleOf(hwnd) & ES_READONLY)) editReplaceSelection(hwnd, "");
    return true;
}

void editKey(HWND hwnd, WPARAM key) {
    if (editClipboardKey(hwnd, key)) return;
    Window* w = findWindow(hwnd);
    EditState& s = stateOf<EditState>(hwnd);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    std::size_t to = s.caret;
    // The cases compute the new caret in to; the shared tail below then applies it. Keys not
    // listed leave the caret and the selection untouched.
    switch (key) {
        case VK_LEFT:
            to = to > 0 ? to - 1 : 0;
            break;
        case VK_RIGHT:
            to = std::min(w->text.size(), to + 1);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = w->text.size();
            break;
        case VK_DELETE:
            // With nothing selected, Delete first selects the character after the caret and then
            // removes the selection like any other.
            if (s.anchor == s.caret && s.caret < w->text.size()) s.caret++;
            editReplaceSelection(hwnd, "");
            return;
        default:
            return;
    }
    s.caret = to;
    // Without Shift the anchor follows and the selection collapses; with Shift it stays and the
    // selection grows or shrinks from it. With anchor 2 and caret 5, Left alone puts both at 4,
    // while Shift+Left leaves 2 to 4 selected.
    if (!shift) s.anchor = to;
    InvalidateRect(hwnd, nullptr, true);
    updateEditCaret(hwnd);
}

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    EditState& s = stateOf<EditState>(hwnd);
    switch (message) {
        case WM_PAINT:
            paintEdit(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            // Asks the dialog for characters and arrow keys, which would otherwise serve dialog
            // navigation, and states that the control understands EM_SETSEL.
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETTEXT:
            DefWindowProc(hwnd, message, wParam, lParam);
            // The default procedure has stored the new text by now, so it can be cut to the limit.
            // The offsets are then reset because the old ones might lie past the end of a shorter
            // text. No EN_CHANGE is sent on this path.
            if (w->text.size() > s.limit) w->text.resize(s.limit);
            s.anchor = s.caret = 0;
            s.scroll = 0;
            InvalidateRect(hwnd, nullptr, true);
            return 1;
        case EM_SETSEL: {
            const std::size_t size = w->text.size();
            // The two ends come as signed 16-bit values, and a negative one means the end of the
            // text. Start 0 with end -1 selects everything; a value past the end is cut to the
            // length.
            const auto start = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
            const auto end = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
            s.anchor = start < 0 ? size : std::min<std::size_t>(start, size);
            s.caret = end < 0 ? size : std::min<std::size_t>(end, size);
            InvalidateRect(hwnd, nullptr, true);
            updateEditCaret(hwnd);
            return 1;
        }
        case EM_GETSEL:
            // The smaller offset goes in the low word whichever way the selection was made. Each
            // offset is cut to 16 bits.
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min(s.anchor, s.caret)),
                                                 static_cast<WORD>(std::max(s.anchor, s.caret))));
        case EM_LIMITTEXT:
            // The new limit applies to later changes; text already longer is not shortened here.
            s.limit = wParam ? wParam : 30000;
            return 0;
        case WM_SETFOCUS: {
            const HDC dc = GetDC(hwnd);
            SelectObject(dc, controlFont(*w));
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            ReleaseDC(hwnd, dc);
            // The caret is made as high as the font's line, hence the measuring first. It must
            // exist before updateEditCaret can place it, and it is shown after it has been placed.
            CreateCaret(hwnd, HBITMAP{}, 1, tm.tmHeight);
            updateEditCaret(hwnd);
            ShowCaret(hwnd);
            InvalidateRect(hwnd, nullptr, true);
            notify(hwnd, EN_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS:
            DestroyCaret();
            InvalidateRect(hwnd, nullptr, true);
            notify(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            const HDC dc = GetDC(hwnd);
            SelectObject(dc, controlFont(*w));
            // Turns the pointer's position into a distance from the start of the text by undoing
            // the two pixel margin and the scroll.
            const int x = MAKEPOINT(static_cast<DWORD>(lParam)).x - 2 + s.scroll;
            // Finds the character boundary nearest to x by going on while the next one is closer
            // than the current one. With characters 8 wide, x 5 moves on (3 is less than 5) and
            // stops at 1, while x 3 stays at 0. A tie stays on the left.
            std::size_t at = 0;
            while (at < w->text.size() && textWidth(dc, w->text, at + 1) - x < x - textWidth(dc, w->text, at)) ++at;
            ReleaseDC(hwnd, dc);
            s.anchor = s.caret = at;
            InvalidateRect(hwnd, nullptr, true);
            updateEditCaret(hwnd);
            return 0;
        }
        case WM_KEYDOWN:
            editKey(hwnd, wParam);
            return 0;
        case WM_CHAR:
            if (styleOf(hwnd) & ES_READONLY) return 0;
            if (wParam == VK_BACK) {
                // With nothing selected, Backspace selects the character before the caret, then
                // deletes the selection.
                if (s.anchor == s.caret && s.caret > 0) s.anchor = s.caret - 1;
                editReplaceSelection(hwnd, "");
            } else if (wParam >= 0x20) {
                // Codes below 0x20 are dropped, which keeps the control characters that Ctrl+C,
                // Ctrl+V and Enter produce out of the text.
                editReplaceSelection(hwnd, std::string(1, static_cast<char>(wParam)));
            }
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// The item list that list boxes and combo boxes share.
struct ListItems {
    struct Item {
        std::string text;
        // The owner's value for the item. In a list without strings it is the item itself: adding
        // stores lParam here, and searches compare it.
        LPARAM data = 0;
        int height = 0;       // of a variable owner-drawn list, as its owner measured it
        bool picked = false;  // selected, in a list of extended selection
    };
    std::vector<Item> items;
    // -1 when nothing is selected. In an extended list the selected items are marked by picked
    // instead, and this is merely where the keyboard stands.
    int selected = -1;  // in a list of extended selection, the caret
    int anchor = -1;    // where a Shift-extended range starts
    // Index of the first item shown.
    int top = 0;
    // 0 until it is first needed; the function itemHeight then measures and keeps it.
    int itemHeight = 0;
    bool ownerDraw = false;
    bool variable = false;
    // False for an owner-drawn list that keeps just data; comparing and drawing such items is then
    // up to the owner.
    bool hasStrings = true;
    bool sorted = false;
    // Goes into the owner-draw structures as CtlType. A combo box changes it on its drop-down
    // list, so that the owner sees a combo box.
    UINT controlType = ODT_LISTBOX;
};

namespace {

struct ListState : ControlState {
    ListItems list;
    bool tracking = false;
    bool extended = false;  // LBS_EXTENDEDSEL
    bool wantKeys = false;  // LBS_WANTKEYBOARDINPUT
    HWND combo;             // a combo box's drop-down list: the combo it belongs to
};

// The window that receives owner-draw messages and notifications for a list: the combo's parent for a
// drop-down list, else the list's own parent.
HWND ownerOf(HWND hwnd, const ListState& s) {
    Window* w = findWindow(s.combo ? s.combo : hwnd);
    return w ? w->parent : HWND{};
}

// A drop-down list has a fixed id of its own that the dialog knows nothing about, so messages
// carry the combo's id.
WORD idOf(HWND hwnd, const ListState& s) {
    return static_cast<WORD>(GetDlgCtrlID(s.combo ? s.combo : hwnd));
}

// Negative, zero or positive, as with strcmp. Strings are compared without regard to case; without
// strings the owner is asked. The structure may live on the stack because SendMessage returns
// after the owner has answered.
int compareItems(HWND hwnd, const ListState& s, const ListItems::Item& a, const ListItems::Item& b) {
    if (s.list.hasStrings) return strcasecmp(a.text.c_str(), b.text.c_str());
    COMPAREITEMSTRUCT c;
    c.CtlType = s.list.controlType;
    c.CtlID = idOf(hwnd, s);
    c.hwndItem = s.combo ? s.combo : hwnd;
    c.itemData1 = a.data;
    c.itemData2 = b.data;
    return static_cast<int>(SendMessage(ownerOf(hwnd, s), WM_COMPAREITEM, c.CtlID, reinterpret_cast<LPARAM>(&c)));
}

// The height of a row in a fixed list, and the starting guess for a variable one. It is worked out
// once from the font and, if the list is owner-drawn, from the owner's answer.
int itemHeight(HWND hwnd, ListState& s) {
    if (s.list.itemHeight > 0) return s.list.itemHeight;
    const HDC dc = GetDC(hwnd);
    SelectObject(dc, controlFont(*findWindow(s.combo ? s.combo : hwnd)));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(hwnd, dc);
    s.list.itemHeight = tm.tmHeight + 1;
    if (s.list.ownerDraw) {
        MEASUREITEMSTRUCT m;
        m.CtlType = s.list.controlType;
        m.CtlID = idOf(hwnd, s);
        // The field is filled with the font's height beforehand, so an owner that ignores the
        // message leaves a usable value; an answer of 0 is passed over below.
        m.itemHeight = s.list.itemHeight;
        SendMessage(ownerOf(hwnd, s), WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
        if (m.itemHeight > 0) s.list.itemHeight = static_cast<int>(m.itemHeight);
    }
    return s.list.itemHeight;
}

// An index outside the list gets the common height, which lets itemAt step onto the end of the
// list. An item not yet measured holds 0 and counts as 1, so walks over the rows always gain
// ground.
int heightOf(HWND hwnd, ListState& s, int index) {
    if (!s.list.variable || index < 0 || index >= static_cast<int>(s.list.items.size())) return itemHeight(hwnd, s);
    return std::max(1, s.list.items[static_cast<std::size_t>(index)].height);
}

// Asks the owner of a variable list for the height of the item just added.
void measureItem(HWND hwnd, ListState& s, int index) {
    // Called once the item is in the list, since the owner is told its index and data. The owner's
    // answer is kept within 1 to 255.
    if (!s.list.variable || index < 0 || index >= static_cast<int>(s.list.items.size())) return;
    ListItems::Item& item = s.list.items[static_cast<std::size_t>(index)];
    MEASUREITEMSTRUCT m;
    m.CtlType = s.list.controlType;
    m.CtlID = idOf(hwnd, s);
    m.itemID = static_cast<UINT>(index);
    m.itemHeight = static_cast<UINT>(itemHeight(hwnd, s));
    m.itemData = item.data;
    SendMessage(ownerOf(hwnd, s), WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
    item.height = static_cast<int>(std::clamp<UINT>(m.itemHeight, 1, 255));
}

// The distance from the top of the client area to the top of the item (negative above the first shown).
int itemTop(HWND hwnd, ListState& s, int index) {
    // In a fixed list with rows of 16 and item 5 at the top, item 2 lies at (2 - 5) * 16 = -48. In
    // a variable list at most one of the two loops runs, depending on which side of the top the
    // item is.
    if (!s.list.variable) return (index - s.list.top) * itemHeight(hwnd, s);
    int y = 0;
    for (int i = s.list.top; i < index; ++i) y += heightOf(hwnd, s, i);
    for (int i = index; i < s.list.top; ++i) y -= heightOf(hwnd, s, i);
    return y;
}

// The item under a point of the client area, or the count when it is below the last.
int itemAt(HWND hwnd, ListState& s, int y) {
    const int count = static_cast<int>(s.list.items.size());
    // With rows of 16, top 3 and y 40 the result is 40 / 16 + 3 = 5. y must not be negative; the
    // caller has checked that the point is inside the client area.
    if (!s.list.variable) return std::min(count, y / std::max(1, itemHeight(hwnd, s)) + s.list.top);
    int i = s.list.top;
    // bottom is the lower edge of item i. The step moves i on first and then adds the new item's
    // height.
    for (int bottom = heightOf(hwnd, s, i); i < count && y >= bottom; bottom += heightOf(hwnd, s, ++i)) {
    }
    return std::min(i, count);
}

// How many whole items fit from the top item down (at least one).
int visibleRows(HWND hwnd, ListState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    // A partly visible last row is not counted. In a variable list the number depends on which
    // item is at the top, so it changes with scrolling.
    if (!s.list.variable) return std::max(1, r.bottom / std::max(1, itemHeight(hwnd, s)));
    int rows = 0;
    for (int i = s.list.top, y = 0; i < static_cast<int>(s.list.items.size()); ++i, ++rows) {
        y += heightOf(hwnd, s, i);
        if (y > r.bottom) break;
    }
    return std::max(1, rows);
}

// The highest top item: the one from which the last items just fit.
int lastTop(HWND hwnd, ListState& s) {
    const int count = static_cast<int>(s.list.items.size());
    if (!s.list.variable) return std::max(0, count - visibleRows(hwnd, s));
    RECT r;
    GetClientRect(hwnd, &r);
    // Walks up from the end while another item still fits. Four items of 20 in a height of 50 take
    // up 40 and stop at top 2. The result is held to the last item, so one taller than the window
    // can still be shown; an empty list gives 0.
    int top = count, y = 0;
    while (top > 0 && y + heightOf(hwnd, s, top - 1) <= r.bottom) y += heightOf(hwnd, s, --top);
    return std::min(top, std::max(0, count - 1));
}

// How an item shows: as the list's selection, or (a combo's field) lit only while the combo has the focus.
enum class Lit { BySelection, Focused, Plain };

// Draws one item in a list or the chosen one in a combo's field; owner and item name the windows
// that the owner-draw message goes to and comes from. The focus flag reaches just the owner; the
// built-in drawing shows no focus mark.
void drawItem(HWND, ListState& s, HDC dc, int index, const RECT& r, HWND owner, HWND item, WORD id, bool focus,
              Lit lit = Lit::BySelection) {
    const bool inList = index >= 0 && index < static_cast<int>(s.list.items.size());
    const bool chosen =
        s.extended ? inList && s.list.items[static_cast<std::size_t>(index)].picked : index == s.list.selected;
    // An index of -1, as for a combo without a choice, is never lit.
    const bool selected = index >= 0 && (lit == Lit::BySelection ? chosen : lit == Lit::Focused);
    if (s.list.ownerDraw) {
        DRAWITEMSTRUCT d;
        d.CtlType = s.list.controlType;
        d.CtlID = id;
        // For an index of -1 the owner gets an item id with all bits set and data 0, so its
        // handler has to expect an id that is no item.
        d.itemID = static_cast<UINT>(index);
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0);
        d.hwndItem = item;
        d.hDC = dc;
        d.rcItem = r;
        d.itemData = index >= 0 && index < static_cast<int>(s.list.items.size()) ? s.list.items[index].data : 0;
        SendMessage(owner, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&d));
        return;
    }
    fillColour(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (index >= 0 && index < static_cast<int>(s.list.items.size())) {
        RECT text = r;
        text.left += 2;
        DrawText(dc, s.list.items[index].text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// Width of the scroll gutter at the right, shown while the items do not all fit.
int gutterOf(HWND hwnd, ListState& s) {
    // A variable list that has been scrolled keeps its gutter even if the last items would fit
    // from the top, so the user can get back. Painting and mouse handling both ask here, so they
    // agree on where the rows end.
    const bool all = s.list.variable ? lastTop(hwnd, s) == 0 && s.list.top == 0
                                     : static_cast<int>(s.list.items.size()) <= visibleRows(hwnd, s);
    return all ? 0 : GetSystemMetrics(SM_CXVSCROLL);
}

void paintGutter(HDC dc, const RECT& client, int gutter, const ListState& s, int rows) {
    const RECT track{client.right - gutter, 0, client.right, client.bottom};
    fillColour(dc, track, COLOR_SCROLLBAR);
    // The arrow buttons are square, but never more than half the height, so that they do not
    // overlap in a low list.
    const RECT up{track.left, 0, track.right, std::min(gutter, client.bottom / 2)};
    const RECT down{track.left, client.bottom - (up.bottom - up.top), track.right, client.bottom};
    for (const RECT& b : {up, down}) {
        fillColour(dc, b, COLOR_BTNFACE);
        FrameRect(dc, &b, HBRUSH{COLOR_WINDOWFRAME + 1});
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        for (int i = 0; i < 4; ++i) {
            // Four lines, 1, 3, 5 and 7 pixels wide. For the upper button they go downwards from
            // the point, for the lower one upwards.
            const int y = b.top == up.top ? cy - 2 + i : cy + 1 - i;
            line(dc, cx - i, y, cx + i + 1, y, 0);
        }
    }
    const int count = static_cast<int>(s.list.items.size());
    const int space = down.top - up.bottom;
    // The thumb's share of the track is the share of rows visible, and at least 6 pixels. With 100
    // pixels between the arrows, 20 items and 5 rows it is 25 high. At top 6 it has moved (100 -
    // 25) * 6 / 15 = 30; at top 15 it has moved 75 and touches the lower arrow. The max with 1
    // keeps both divisors above zero.
    const int thumb = std::max(6, space * rows / std::max(1, count));
    const int at = up.bottom + (space - thumb) * s.list.top / std::max(1, count - rows);
    const RECT t{track.left, at, track.right, at + thumb};
    fillColour(dc, t, COLOR_BTNFACE);
    FrameRect(dc, &t, HBRUSH{COLOR_WINDOWFRAME + 1});
}

void paintList(HWND hwnd) {
    Paint p(hwnd);
    ListState& s = stateOf<ListState>(hwnd);
    fillColour(p.dc, p.client, COLOR_WINDOW);
    const int gutter = gutterOf(hwnd, s);
    // Starts at the top item and goes on until the client area is full, so a partly visible last
    // row is painted as well. In the step, y is advanced by the height of item i before i moves
    // on.
    for (int i = s.list.top, y = 0; i < static_cast<int>(s.list.items.size()) && y < p.client.bottom;
         y += heightOf(hwnd, s, i), ++i) {
        const RECT r{0, y, p.client.right - gutter, y + heightOf(hwnd, s, i)};
        drawItem(hwnd, s, p.dc, i, r, ownerOf(hwnd, s), s.combo ? s.combo : hwnd, idOf(hwnd, s),
                 GetFocus() == hwnd && i == s.list.selected);
    }
    if (gutter) paintGutter(p.dc, p.client, gutter, s, visibleRows(hwnd, s));
}

// A press in the gutter scrolls: the arrows by a line, the track by a page.
bool gutterPress(HWND hwnd, ListState& s, POINT p) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int gutter = gutterOf(hwnd, s);
    if (!gutter || p.x < client.right - gutter || p.x >= client.right) return false;
    // Starts from the half of the window that was pressed and lets the arrows override it. The
    // thumb has no part in this: a press on it pages too.
    WPARAM code = p.y < client.bottom / 2 ? SB_PAGEUP : SB_PAGEDOWN;
    if (p.y < gutter) code = SB_LINEUP;
    if (p.y >= client.bottom - gutter) code = SB_LINEDOWN;
    // Sent to the list itself, so that the limits and the repaint are handled in one place, under
    // WM_VSCROLL.
    SendMessage(hwnd, WM_VSCROLL, code, 0);
    return true;
}

// Moves top as little as possible so that the selected item is wholly visible, then holds it
// within the range of allowed tops. It sets top and nothing else; repainting is up to the caller.
void showSelection(HWND hwnd, ListState& s) {
    if (s.list.variable) {
        RECT client;
        GetClientRect(hwnd, &client);
        if (s.list.selected >= 0 && s.list.selected < s.list.top) s.list.top = s.list.selected;
        // Rows differ in height, so top is moved one item at a time until the item's lower edge
        // fits. If the item is taller than the window, the loop ends with it at the top.
        while (s.list.top < s.list.selected &&
               itemTop(hwnd, s, s.list.selected) + heightOf(hwnd, s, s.list.selected) > client.bottom)
            ++s.list.top;
        s.list.top = std::max(0, std::min(s.list.top, lastTop(hwnd, s)));
        return;
    }
    const int rows = visibleRows(hwnd, s);
    if (s.list.selected >= 0 && s.list.selected < s.list.top) s.list.top = s.list.selected;
    // With 5 rows showing from 0, selecting item 7 gives top 3, which puts it in the last row.
    if (s.list.selected >= s.list.top + rows) s.list.top = s.list.selected - rows + 1;
    s.list.top = std::max(0, std::min(s.list.top, static_cast<int>(s.list.items.size()) - rows));
    s.list.top = std::max(0, s.list.top);
}

// How a move of the caret changes the selection of an extended list.
enum class Pick { Only, Extend, Toggle };

// Both ends are included and may come in either order: 7 and 3 cover 3 to 7. Parts outside the
// list are ignored, so an empty list is harmless.
void pickRange(ListState& s, int first, int last, bool on) {
    const int count = static_cast<int>(s.list.items.size());
    if (first > last) std::swap(first, last);
    for (int i = std::max(0, first); i <= std::min(last, count - 1); ++i)
        s.list.items[static_cast<std::size_t>(i)].picked = on;
}

// Moves the caret of an extended list to index and changes the selection as the user's keys or clicks ask.
void pickItem(HWND hwnd, ListState& s, int index, Pick how, bool notifyOwner) {
    const int count = static_cast<int>(s.list.items.size());
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    // The old marks are kept so that the parent hears of a change just when something differs. The
    // cases below clear and set marks freely and could end where they began.
    const std::vector<bool> before = [&] {
        std::vector<bool> b;
        for (const ListItems::Item& i : s.list.items) b.push_back(i.picked);
        return b;
    }();
    // An anchor that is unset, or past the end because items were removed, starts afresh at the
    // item being picked.
    if (s.list.anchor < 0 || s.list.anchor >= count) s.list.anchor = index;
    switch (how) {
        case Pick::Only:
            pickRange(s, 0, count - 1, false);
            s.list.items[static_cast<std::size_t>(index)].picked = true;
            s.list.anchor = index;
            break;
        // The anchor stays put, so successive Shift moves reshape one range: from anchor 2, going
        // to 5 picks 2 to 5, and then going to 3 picks 2 to 3.
        case Pick::Extend:
            pickRange(s, 0, count - 1, false);
            pickRange(s, s.list.anchor, index, true);
            break;
        // Flips the one item and leaves the other marks alone; a later Shift range starts from it.
        case Pick::Toggle:
            s.list.items[static_cast<std::size_t>(index)].picked =
                !s.list.items[static_cast<std::size_t>(index)].picked;
            s.list.anchor = index;
            break;
    }
    const bool moved = index != s.list.selected;
    s.list.selected = index;
    showSelection(hwnd, s);
    InvalidateRect(hwnd, nullptr, true);
    // Moving the caret counts as a change even when the marks end up the same.
    bool changed = moved;
    for (int i = 0; i < count && !changed; ++i)
        changed = before[static_cast<std::size_t>(i)] != s.list.items[static_cast<std::size_t>(i)].picked;
    if (changed && notifyOwner && (styleOf(hwnd) & LBS_NOTIFY)) notify(hwnd, LBN_SELCHANGE);
}

// notifyOwner tells a user's action from a program's message. A program's call sends no
// notification, and the Shift key is not looked at for it.
void selectItem(HWND hwnd, ListState& s, int index, bool notifyOwner) {
    if (s.extended && !s.combo) {
        if (index < 0) {
            pickRange(s, 0, static_cast<int>(s.list.items.size()) - 1, false);
            s.list.selected = s.list.anchor = -1;
            InvalidateRect(hwnd, nullptr, true);
            return;
        }
        const bool shift = notifyOwner && GetKeyState(VK_SHIFT) < 0;
        pickItem(hwnd, s, index, shift ? Pick::Extend : Pick::Only, notifyOwner);
        return;
    }
    // -1 clears the selection, and larger values stop at the last item. In an empty list the upper
    // bound is -1 too, so the result is no selection.
    index = std::clamp(index, -1, static_cast<int>(s.list.items.size()) - 1);
    // Choosing the item that is already selected sends nothing.
    if (index == s.list.selected) return;
    s.list.selected = index;
    showSelection(hwnd, s);
    InvalidateRect(hwnd, nullptr, true);
    if (notifyOwner && s.combo) {
        SendMessage(s.combo, WM_USER + 0x100, index, 0);  // the combo takes the choice and tells its parent
    } else if (notifyOwner && (styleOf(hwnd) & LBS_NOTIFY)) {
        notify(hwnd, LBN_SELCHANGE);
    }
}

}  // namespace

// Messages that list boxes and combo boxes answer alike, with the message numbers of the list box.
LRESULT listMessage(HWND hwnd, ListItems& list, UINT message, WPARAM wParam, LPARAM lParam,
                    const std::function<int(const ListItems::Item&, const ListItems::Item&)>& compare) {
    // The count on entry, before any change; LB_DELETESTRING relies on this when it returns count
    // - 1.
    const int count = static_cast<int>(list.items.size());
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    auto itemFrom = [&](LPARAM l) {
        ListItems::Item item;
        if (list.hasStrings) {
            // A null text is stored as an empty string, since std::string must not be built from a
            // null pointer.
            item.text = l ? reinterpret_cast<const char*>(l) : "";
        } else {
            item.data = l;
        }
        return item;
    };
    auto find = [&](WPARAM start, LPARAM l, bool exact) -> LRESULT {
        if ((list.hasStrings && !l) || count == 0) return LB_ERR;
        // Without strings the item data is what is looked for.
        const std::string wanted = list.hasStrings ? reinterpret_cast<const char*>(l) : "";
        // The search begins after the start item and wraps round, so the start item comes last.
        // With 5 items and start 3 the order is 4, 0, 1, 2, 3; a start of -1 begins at item 0.
        const int from = static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<DWORD>(start))));
        for (int k = 1; k <= count; ++k) {
            const int i = ((from < 0 ? -1 : from) + k) % count;
            const std::string& t = list.items[i].text;
            const bool match = list.hasStrings ? (exact ? strcasecmp(t.c_str(), wanted.c_str()) == 0
                                                        : strncasecmp(t.c_str(), wanted.c_str(), wanted.size()) == 0)
                                               : list.items[i].data == l;
            if (match) return i;
        }
        return LB_ERR;
    };
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            ListItems::Item item = itemFrom(lParam);
            // An index outside 0 to count, such as -1, appends. LB_INSERTSTRING puts the item
            // where it is told even in a sorted list; the search for LB_ADDSTRING counts on the
            // items being in order.
            int at = message == LB_INSERTSTRING && static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) <= count
                         ? static_cast<int>(wParam)
                         : count;
            if (message == LB_ADDSTRING && list.sorted) {
                // After every item that sorts before it or with it: a search, as long lists grow item by item.
                int low = 0, high = count;
                // Adding "c" to a, c, c, e: the middle is 2 (c, not greater), so low becomes 3;
                // then the middle is 3 (e, greater), so high becomes 3 and the item goes in at 3,
                // behind its equals.
                while (low < high) {
                    const int middle = low + (high - low) / 2;
                    if (compare(list.items[static_cast<std::size_t>(middle)], item) <= 0) {
                        low = middle + 1;
                    } else {
                        high = middle;
                    }
                }
                at = low;
            }
            list.items.insert(list.items.begin() + at, item);
            // An item put in at or before the selected one pushes it down a place; the index
            // follows so that the same item stays selected.
            if (list.selected >= at) ++list.selected;
            InvalidateRect(hwnd, nullptr, true);
            return at;
        }
        case LB_DELETESTRING:
            if (!valid(wParam)) return LB_ERR;
            list.items.erase(list.items.begin() + static_cast<int>(wParam));
            // Deleting the selected item leaves nothing selected. Otherwise, an index behind the
            // gap moves up by one.
            if (list.selected == static_cast<int>(wParam)) list.selected = -1;
            if (list.selected > static_cast<int>(wParam)) --list.selected;
            InvalidateRect(hwnd, nullptr, true);
            return count - 1;
        case LB_RESETCONTENT:
            list.items.clear();
            list.selected = -1;
            list.anchor = -1;
            list.top = 0;
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        case LB_GETCOUNT:
            return count;
        case LB_GETCURSEL:
            return list.selected;
        case LB_GETTEXT:
            if (!valid(wParam) || !lParam) return LB_ERR;
            if (!list.hasStrings) {
                // Without strings the item's data is copied out instead of text, so the caller's
                // buffer must have room for an LPARAM.
                std::memcpy(reinterpret_cast<void*>(lParam), &list.items[wParam].data, sizeof(LPARAM));
                return sizeof(LPARAM);
            }
            // The buffer must hold the text and its terminator, that is, the answer of
            // LB_GETTEXTLEN plus one.
            std::strcpy(reinterpret_cast<char*>(lParam), list.items[wParam].text.c_str());
            return static_cast<LRESULT>(list.items[wParam].text.size());
        case LB_GETTEXTLEN:
            return valid(wParam) ? static_cast<LRESULT>(list.items[wParam].text.size()) : LB_ERR;
        case LB_GETITEMDATA:
            return valid(wParam) ? list.items[wParam].data : LB_ERR;
        case LB_SETITEMDATA:
            if (!valid(wParam)) return LB_ERR;
            list.items[wParam].data = lParam;
            return 0;
        case LB_FINDSTRING:
            return find(wParam, lParam, false);
        case LB_FINDSTRINGEXACT:
            return find(wParam, lParam, true);
        default:
            return LB_ERR;
    }
}

namespace {

LRESULT listProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState& s = stateOf<ListState>(hwnd);
    const int count = static_cast<int>(s.list.items.size());
    // Lends listMessage the comparison it needs for sorting. listMessage itself knows nothing of
    // windows that own the list, so asking the owner happens through this.
    auto compare = [&](const ListItems::Item& a, const ListItems::Item& b) { return compareItems(hwnd, s, a, b); };
    switch (message) {
        case WM_CREATE: {
            const DWORD style = styleOf(hwnd);
            // The style is turned into flags once, at creation; the code that follows reads the
            // flags, not the style.
            s.list.ownerDraw = style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
            s.list.variable = style & LBS_OWNERDRAWVARIABLE;
            // An ordinary list always keeps strings. An owner-drawn one does so just when
            // LBS_HASSTRINGS asks for it, and otherwise treats each item as bare data.
            s.list.hasStrings = !s.list.ownerDraw || (style & LBS_HASSTRINGS);
            s.list.sorted = style & LBS_SORT;
            s.extended = style & LBS_EXTENDEDSEL;
            s.wantKeys = style & LBS_WANTKEYBOARDINPUT;
            return 0;
        }
        case WM_PAINT:
            paintList(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LB_SETCURSEL:
            // The cast to SHORT turns 0xFFFF into -1, which clears the selection. The answer is
            // the selection that results, after clamping.
            selectItem(hwnd, s, static_cast<int>(static_cast<SHORT>(wParam)), false);
            return s.list.selected;
        case LB_SELECTSTRING: {
            const LRESULT found = listMessage(hwnd, s.list, LB_FINDSTRING, wParam, lParam, compare);
            if (found != LB_ERR) selectItem(hwnd, s, static_cast<int>(found), false);
            return found;
        }
        case LB_SETSEL: {
            if (!s.extended) return LB_ERR;
            const int index = static_cast<int>(static_cast<LONG>(lParam));
            // An index of -1 marks or clears all items at once. The caret and the anchor stay
            // where they are.
            if (index == -1) {
                pickRange(s, 0, count - 1, wParam != 0);
            } else if (index >= 0 && index < count) {
                s.list.items[static_cast<std::size_t>(index)].picked = wParam != 0;
            } else {
                return LB_ERR;
            }
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        }
        case LB_GETSEL:
            if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return LB_ERR;
            return s.extended ? s.list.items[wParam].picked : static_cast<int>(wParam) == s.list.selected;
        case LB_GETSELCOUNT:
            if (!s.extended) return LB_ERR;
            return std::count_if(s.list.items.begin(), s.list.items.end(),
                                 [](const ListItems::Item& i) { return i.picked; });
        case LB_GETSELITEMS: {
            if (!s.extended) return LB_ERR;
            int* out = reinterpret_cast<int*>(lParam);
            int n = 0;
            // Writes at most wParam indices, in ascending order, and returns how many were
            // written. A null array yields 0.
            for (int i = 0; i < count && out && n < static_cast<int>(wParam); ++i)
                if (s.list.items[static_cast<std::size_t>(i)].picked) out[n++] = i;
            return n;
        }
        case LB_SELITEMRANGE: {
            if (!s.extended) return LB_ERR;
            // The first index is in the low word and the last in the high word, both included;
            // pickRange drops what lies outside the list.
            const int first = LOWORD(static_cast<DWORD>(lParam)), last = HIWORD(static_cast<DWORD>(lParam));
            pickRange(s, first, last, wParam != 0);
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        }
        case LB_GETCARETINDEX:
            return s.list.selected;
        case LB_SETCARETINDEX:
            if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return LB_ERR;
            // In an extended list this moves the keyboard position and leaves the marks as they
            // are. In an ordinary list the same field is the selection.
            s.list.selected = static_cast<int>(wParam);
            showSelection(hwnd, s);
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        case LB_GETTOPINDEX:
            return s.list.top;
        case LB_SETTOPINDEX:
            // Held to the last item rather than to lastTop, so a program can bring an item to the
            // top even if empty space follows below.
            s.list.top = std::clamp(static_cast<int>(wParam), 0, std::max(0, count - 1));
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        case LB_GETITEMRECT: {
            if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count || !lParam) return LB_ERR;
            RECT client;
            GetClientRect(hwnd, &client);
            const int index = static_cast<int>(wParam);
            // An item scrolled off above the window gets negative coordinates.
            const int top = itemTop(hwnd, s, index);
            *reinterpret_cast<RECT*>(lParam) = RECT{0, top, client.right, top + heightOf(hwnd, s, index)};
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // A drop-down list leaves the focus with its combo: the combo closes the list when it
            // loses the focus, and passes keys on to it.
            if (!s.combo) SetFocus(hwnd);
            const POINT at = MAKEPOINT(static_cast<DWORD>(lParam));
            // The gutter is tested before the rows, so scrolling neither selects an item nor
            // closes a drop-down list.
            if (gutterPress(hwnd, s, at)) return 0;
            RECT client;
            GetClientRect(hwnd, &client);
            // A dropped list holds the capture, so presses elsewhere arrive here with points
            // outside its client area.
            if (!PtInRect(client, at)) {
                // A dropped list closes on a press outside it, choosing nothing.
                if (s.combo) SendMessage(s.combo, WM_USER + 0x101, 0, 0);
                return 0;
            }
            const int row = itemAt(hwnd, s, at.y);
            if (row < count && s.extended && !s.combo) {
                const Pick how = wParam & MK_SHIFT ? Pick::Extend : wParam & MK_CONTROL ? Pick::Toggle : Pick::Only;
                // The second press of a double click keeps what the first one chose.
                if (message == WM_LBUTTONDOWN) pickItem(hwnd, s, row, how, true);
            } else if (row < count) {
                selectItem(hwnd, s, row, true);
            }
            if (message == WM_LBUTTONDBLCLK && !s.combo && (styleOf(hwnd) & LBS_NOTIFY)) notify(hwnd, LBN_DBLCLK);
            // Comes after the choice has been reported, and also when the same item was pressed
            // again, so the list closes either way.
            if (s.combo) SendMessage(s.combo, WM_USER + 0x101, 0, 0);  // close the drop-down
            return 0;
        }
        case WM_KEYDOWN: {
            const int rows = visibleRows(hwnd, s);
            // With LBS_WANTKEYBOARDINPUT the owner sees the key first. -2 means it has dealt with
            // it; an item's index becomes the position from which the key then moves; any other
            // answer leaves the key to work as usual.
            if (s.wantKeys && !s.combo) {
                const LRESULT answer =
                    SendMessage(ownerOf(hwnd, s), WM_VKEYTOITEM, MAKELONG(static_cast<WORD>(wParam), s.list.selected),
                                static_cast<LPARAM>(hwnd.value()));
                if (answer == -2) return 0;
                if (answer >= 0 && answer < count) s.list.selected = static_cast<int>(answer);
            }
            int to = s.list.selected;
            switch (wParam) {
                case VK_UP:
                    // Without a selection the index is -1, and both Up and Down then lead to item
                    // 0.
                    to = std::max(0, to - 1);
                    break;
                case VK_DOWN:
                    to = std::min(count - 1, to + 1);
                    break;
                case VK_PRIOR:
                    to = std::max(0, to - rows);
                    break;
                case VK_NEXT:
                    to = std::min(count - 1, to + rows);
                    break;
                case VK_HOME:
                    to = 0;
                    break;
                case VK_END:
                    to = count - 1;
                    break;
                default:
                    return 0;
            }
            // Treated as the user's action: the parent is told, and in an extended list Shift
            // extends the range.
            selectItem(hwnd, s, to, true);
            return 0;
        }
        case WM_CHAR: {
            if (s.wantKeys && !s.combo) {
                const LRESULT answer =
                    SendMessage(ownerOf(hwnd, s), WM_CHARTOITEM, MAKELONG(static_cast<WORD>(wParam), s.list.selected),
                                static_cast<LPARAM>(hwnd.value()));
                if (answer == -2) return 0;
                if (answer >= 0 && answer < count) s.list.selected = static_cast<int>(answer);
            }
            if (!s.list.hasStrings || wParam < 0x20) return 0;
            // Each character is a search of its own, with no memory of those typed before. The
            // search starts after the current item, so in Apple, Avocado, Beet with Apple
            // selected, pressing "a" goes to Avocado and pressing it again returns to Apple.
            const char prefix[2] = {static_cast<char>(wParam), 0};
            const LRESULT found =
                listMessage(hwnd, s.list, LB_FINDSTRING, s.list.selected, reinterpret_cast<LPARAM>(prefix), compare);
            if (found != LB_ERR) selectItem(hwnd, s, static_cast<int>(found), true);
            return 0;
        }
        case WM_VSCROLL: {
            const int rows = visibleRows(hwnd, s);
            int top = s.list.top;
            if (wParam == SB_LINEUP) top--;
            if (wParam == SB_LINEDOWN) top++;
            if (wParam == SB_PAGEUP) top -= rows;
            if (wParam == SB_PAGEDOWN) top += rows;
            // Stops where the last items just fit, so scrolling does not run into empty space.
            // Codes other than the four above leave top as it is, apart from this limit.
            top = std::max(0, std::min(top, lastTop(hwnd, s)));
            if (top != s.list.top) {
                s.list.top = top;
                InvalidateRect(hwnd, nullptr, true);
            }
            return 0;
        }
        default:
            // The messages with a case above never get here. Within this span of numbers, one that
            // listMessage does not know answers LB_ERR instead of going to the default procedure.
            if (message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT) {
                const LRESULT answer = listMessage(hwnd, s.list, message, wParam, lParam, compare);
                // The owner can be asked for a height only now, when the item is in the list and
                // its index is known; a sorted list may have placed it anywhere.
                if ((message == LB_ADDSTRING || message == LB_INSERTSTRING) && answer >= 0)
                    measureItem(hwnd, s, static_cast<int>(answer));
                return answer;
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Combo boxes: a field that shows the chosen item and a list that drops down below it. The list is a child
// of the dialog, above its other controls, so that it draws into the same surface.

struct ComboState : ControlState {
    // A sibling of the combo, not its child. The combo creates it in WM_CREATE and destroys it in
    // WM_DESTROY.
    HWND list;
};

// Null when the list window is gone or has no list state. stateOf would make a new state or answer
// a scratch one in these cases, so the cast is done directly.
ListState* comboList(HWND hwnd) {
    ComboState& c = stateOf<ComboState>(hwnd);
    Window* w = findWindow(c.list);
    return w ? dynamic_cast<ListState*>(w->control.get()) : nullptr;
}

// Combo messages as list-box messages of the same meaning.
UINT asListMessage(UINT message) {
    // The two sets of messages use different numbers. 0 stands for a message with no counterpart,
    // which comboProc passes to the default procedure.
    switch (message) {
        case CB_ADDSTRING:
            return LB_ADDSTRING;
        case CB_DELETESTRING:
            return LB_DELETESTRING;
        case CB_GETCOUNT:
            return LB_GETCOUNT;
        case CB_GETCURSEL:
            return LB_GETCURSEL;
        case CB_GETLBTEXT:
            return LB_GETTEXT;
        case CB_GETLBTEXTLEN:
            return LB_GETTEXTLEN;
        case CB_INSERTSTRING:
            return LB_INSERTSTRING;
        case CB_RESETCONTENT:
            return LB_RESETCONTENT;
        case CB_FINDSTRING:
            return LB_FINDSTRING;
        case CB_SELECTSTRING:
            return LB_SELECTSTRING;
        case CB_SETCURSEL:
            return LB_SETCURSEL;
        case CB_GETITEMDATA:
            return LB_GETITEMDATA;
        case CB_SETITEMDATA:
            return LB_SETITEMDATA;
        case CB_FINDSTRINGEXACT:
            return LB_FINDSTRINGEXACT;
        default:
            return 0;
    }
}

void showDropDown(HWND hwnd, bool show) {
    ComboState& c = stateOf<ComboState>(hwnd);
    Window* w = findWindow(hwnd);
    // Nothing happens when the list is already as asked. Closing is requested from several places,
    // and this keeps a second request from releasing a capture that is no longer the list's.
    if (!w || !findWindow(c.list) || IsWindowVisible(c.list) == show) return;
    if (show) {
        ListState* s = comboList(hwnd);
        // Between one and eight rows, so an empty list still shows a strip; longer ones scroll.
        const int rows = std::clamp(static_cast<int>(s->list.items.size()), 1, 8);
        const int h = itemHeight(c.list, *s);
        RECT r = w->rect;
        Window* parent = findWindow(w->parent);
        RECT pc = clientRect(*parent);
        int top = r.bottom;
        // The list opens upwards if it would cross the parent's lower edge and there is room
        // above. With 8 rows of 15 it needs 122 pixels: a combo at 150 to 170 in a parent 200 high
        // opens at 28, while one at 100 to 120 has too little room above and opens downwards
        // anyway.
        if (top + rows * h + 2 > pc.bottom && r.top - rows * h - 2 >= 0) top = r.top - rows * h - 2;
        SetWindowPos(c.list, HWND_TOP, r.left, top, r.right - r.left, rows * h + 2, SWP_SHOWWINDOW);
        // Has to follow the sizing, because the number of visible rows comes from the list's
        // client area.
        showSelection(c.list, *s);
        // The capture brings presses outside the list to listProc, which closes it.
        SetCapture(c.list);
    } else {
        ReleaseCapture();
        ShowWindow(c.list, SW_HIDE);
    }
}

void paintCombo(HWND hwnd) {
    Paint p(hwnd);
    ListState* s = comboList(hwnd);
    Window* w = findWindow(hwnd);
    const int button = GetSystemMetrics(SM_CXVSCROLL);
    RECT field{1, 1, p.client.right - button, p.client.bottom - 1};
    FrameRect(p.dc, &p.client, HBRUSH{COLOR_WINDOWFRAME + 1});
    if (s) {
        const HWND list = stateOf<ComboState>(hwnd).list;
        const bool focused = GetFocus() == hwnd;
        // The field shows the list's selected item, drawn with the list's state. For an
        // owner-drawn combo the message goes to the combo's parent and names the combo, not the
        // hidden list.
        drawItem(list, *s, p.dc, s->list.selected, field, w->parent, hwnd, w->id, focused,
                 focused ? Lit::Focused : Lit::Plain);
    }
    RECT arrow{p.client.right - button, 1, p.client.right - 1, p.client.bottom - 1};
    fillColour(p.dc, arrow, COLOR_BTNFACE);
    raisedEdge(p.dc, arrow, false);
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    // Rows of 7, 5, 3 and 1 pixels from top to bottom make a triangle pointing down.
    for (int i = 0; i < 4; ++i) line(p.dc, cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 2 + i, 0);
}

LRESULT comboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboState& c = stateOf<ComboState>(hwnd);
    Window* w = findWindow(hwnd);
    switch (message) {
        case WM_CREATE: {
            const DWORD style = styleOf(hwnd);
            // Carries the combo's sorting and owner-draw styles over to the list. WS_VISIBLE is
            // left out, so the list starts hidden, and its size of 10 by 10 does not matter until
            // showDropDown sets the real one.
            const DWORD listStyle = WS_CHILD | WS_BORDER | (style & CBS_SORT ? LBS_SORT : 0) |
                                    (style & CBS_OWNERDRAWFIXED ? LBS_OWNERDRAWFIXED : 0) |
                                    (style & CBS_HASSTRINGS ? LBS_HASSTRINGS : 0);
            c.list = CreateWindow("LISTBOX", "", listStyle, 0, 0, 10, 10, w->parent, HMENU{0xFFFF}, HINSTANCE{}, 0);
            SetWindowLong(c.list, GWL_EXSTYLE, WS_EX_TOPMOST);
            if (ListState* s = comboList(hwnd)) {
                // The link and the control type must be set before itemHeight is called below: for
                // an owner-drawn combo that call asks the parent, and it needs the combo's id and
                // kind.
                s->combo = hwnd;
                s->list.controlType = ODT_COMBOBOX;
                // The height given is the dropped-down one; the field itself is one item high.
                w->rect.bottom = w->rect.top + itemHeight(c.list, *s) + 4;
            }
            // -1 makes the creation of the combo fail when its list could not be made.
            return c.list ? 0 : -1;
        }
        case WM_DESTROY:
            DestroyWindow(c.list);
            return 0;
        case WM_PAINT:
            paintCombo(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (message == WM_KILLFOCUS) showDropDown(hwnd, false);
            InvalidateRect(hwnd, nullptr, true);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            showDropDown(hwnd, !IsWindowVisible(c.list));
            return 0;
        case WM_KEYDOWN:
            // VK_F1 + 3 is F4, which opens and closes the list as Alt+Down does.
            if (wParam == VK_F1 + 3 || ((GetKeyState(VK_MENU) < 0) && wParam == VK_DOWN)) {
                showDropDown(hwnd, !IsWindowVisible(c.list));
                return 0;
            }
            // Both keys close an open list and keep the current choice; Escape does not bring back
            // an earlier one. With the list closed they go on to the list, which ignores them.
            if (IsWindowVisible(c.list) && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
                showDropDown(hwnd, false);
                return 0;
            }
            // The list changes its selection and reports back with WM_USER + 0x100. This works
            // while it is hidden too, so the arrow keys step through the items of a closed combo.
            return SendMessage(c.list, WM_KEYDOWN, wParam, lParam);
        case WM_CHAR:
            return SendMessage(c.list, WM_CHAR, wParam, lParam);
        // Sent by selectItem for a choice made by the user. The list has stored it already, so the
        // repaint and a parent that asks for the selection both get the new item.
        case WM_USER + 0x100:
            InvalidateRect(hwnd, nullptr, true);
            notify(hwnd, CBN_SELCHANGE);
            return 0;
        case WM_USER + 0x101:
            showDropDown(hwnd, false);
            return 0;
        case CB_SHOWDROPDOWN:
            showDropDown(hwnd, wParam != 0);
            return 1;
        case WM_SETFONT:
            DefWindowProc(hwnd, message, wParam, lParam);
            SendMessage(c.list, WM_SETFONT, wParam, lParam);
            return 0;
        default:
            if (const UINT asList = asListMessage(message)) {
                const LRESULT answer = SendMessage(c.list, asList, wParam, lParam);
                // These may change the item that the field shows. The list invalidates just its
                // own window, so the field needs a repaint of its own.
                if (asList == LB_SETCURSEL || asList == LB_SELECTSTRING || asList == LB_RESETCONTENT ||
                    asList == LB_DELETESTRING) {
                    InvalidateRect(hwnd, nullptr, true);
                }
                return answer;
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Scroll bars.

struct ScrollState : ControlState {
    // min must not exceed max, and pos lies between them; SetScrollRange and SetScrollPos keep
    // this. When min equals max there is nothing to scroll and the bar is drawn inactive.
    int min = 0;
    int max = 100;
    int pos = 0;
    // Set through EnableScrollBar and separate from whether the window is enabled; drawing as
    // active takes both.
    bool enabled = true;
    bool dragging = false;
};

bool vertical(HWND hwnd) {
    return styleOf(hwnd) & SBS_VERT;
}

// Arrow size, thumb start and thumb size along the bar.
void scrollGeometry(HWND hwnd, const ScrollState& s, int* arrow, int* thumbAt, int* thumb) {
    // Painting and mouse handling both use this, so what is drawn is what can be hit. A bar 200
    // long and 16 wide has arrows and a thumb of 16 and a track of 200 - 32 - 16 = 152; position
    // 50 of 0 to 100 puts the thumb at 16 + 76 = 92.
    RECT r;
    GetClientRect(hwnd, &r);
    const int length = vertical(hwnd) ? r.bottom : r.right;
    const int breadth = vertical(hwnd) ? r.right : r.bottom;
    *arrow = std::min(breadth, length / 2);
    *thumb = std::min(breadth, std::max(0, length - 2 * *arrow));
    // The distance the thumb can travel, not the whole space between the arrows. The product
    // further down is computed in long long, as a wide range times the track could overflow an
    // int.
    const int track = std::max(0, length - 2 * *arrow - *thumb);
    const int range = s.max - s.min;
    *thumbAt = *arrow + (range > 0 ? static_cast<int>(static_cast<long long>(s.pos - s.min) * track / range) : 0);
}

// A triangle in an arrow button, pointing the way the button scrolls.
void scrollArrow(HDC dc, const RECT& button, bool verticalBar, bool towardsEnd, COLORREF colour) {
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // A 16 by 16 button gets a triangle of 4 lines, with half-widths 0, 1, 2 and 3 from the point;
    // a tiny button still gets one line.
    const int size = std::max(1, std::min(button.right - button.left, button.bottom - button.top) / 4);
    for (int i = 0; i < size; ++i) {
        const int step = towardsEnd ? size - 1 - i : i;  // the row's distance from the point
        const int across = cy - size / 2 + i;
        if (verticalBar) {
            line(dc, cx - step, across, cx + step + 1, across, colour);
        } else {
            const int down = cx - size / 2 + i;
            line(dc, down, cy - step, down, cy + step + 1, colour);
        }
    }
}

void paintScroll(HWND hwnd) {
    Paint p(hwnd);
    ScrollState& s = stateOf<ScrollState>(hwnd);
    fillColour(p.dc, p.client, COLOR_SCROLLBAR);
    int arrow, at, thumb;
    scrollGeometry(hwnd, s, &arrow, &at, &thumb);
    const bool v = vertical(hwnd);
    const RECT first = v ? RECT{0, 0, p.client.right, arrow} : RECT{0, 0, arrow, p.client.bottom};
    const RECT last = v ? RECT{0, p.client.bottom - arrow, p.client.right, p.client.bottom}
                        : RECT{p.client.right - arrow, 0, p.client.right, p.client.bottom};
    // Without anything to scroll, the arrows are grey and the thumb is left out.
    const bool active = s.enabled && s.max > s.min && IsWindowEnabled(hwnd);
    const COLORREF glyph = GetSysColor(active ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (const bool towardsEnd : {false, true}) {
        const RECT& b = towardsEnd ? last : first;
        fillColour(p.dc, b, COLOR_BTNFACE);
        FrameRect(p.dc, &b, HBRUSH{COLOR_WINDOWFRAME + 1});
        scrollArrow(p.dc, b, v, towardsEnd, glyph);
    }
    if (active) {
        const RECT t = v ? RECT{0, at, p.client.right, at + thumb} : RECT{at, 0, at + thumb, p.client.bottom};
        fillColour(p.dc, t, COLOR_BTNFACE);
        FrameRect(p.dc, &t, HBRUSH{COLOR_WINDOWFRAME + 1});
    }
}

// Reports what the user asks for and moves nothing: the thumb stays until the parent calls
// SetScrollPos. The position is cut to 16 bits to fit in the low word.
void scrollNotify(HWND hwnd, WPARAM code, int pos) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    SendMessage(w->parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, code,
                static_cast<LPARAM>(MAKELONG(static_cast<WORD>(pos), hwnd.value())));
}

LRESULT scrollProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ScrollState& s = stateOf<ScrollState>(hwnd);
    switch (message) {
        case WM_PAINT:
            paintScroll(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!s.enabled || s.max <= s.min) return 0;
            int arrow, at, thumb;
            scrollGeometry(hwnd, s, &arrow, &at, &thumb);
            RECT r;
            GetClientRect(hwnd, &r);
            const POINT p = MAKEPOINT(static_cast<DWORD>(lParam));
            const int along = vertical(hwnd) ? p.y : p.x;
            const int length = vertical(hwnd) ? r.bottom : r.right;
            // The remaining case, a press beyond the thumb, keeps this value. The tests below go
            // along the bar from its start, except that the far arrow is checked early, before the
            // thumb's position matters.
            WPARAM code = SB_PAGEDOWN;
            if (along < arrow)
                code = SB_LINEUP;
            else if (along >= length - arrow)
                code = SB_LINEDOWN;
            else if (along < at)
                code = SB_PAGEUP;
            else if (along < at + thumb) {
                // A press on the thumb sends nothing yet; the messages follow as the pointer moves
                // and when it is released.
                s.dragging = true;
                SetCapture(hwnd);
                return 0;
            }
            // One press gives one step, followed at once by SB_ENDSCROLL. The position sent is the
            // current one, so the parent works out the new position from the code.
            scrollNotify(hwnd, code, s.pos);
            scrollNotify(hwnd, SB_ENDSCROLL, s.pos);
            return 0;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: {
            if (!s.dragging) return 0;
            int arrow, at, thumb;
            scrollGeometry(hwnd, s, &arrow, &at, &thumb);
            RECT r;
            GetClientRect(hwnd, &r);
            const POINT p = MAKEPOINT(static_cast<DWORD>(lParam));
            // At least 1, because it is a divisor below and a very short bar has no travel at all.
            const int track = std::max(1, (vertical(hwnd) ? r.bottom : r.right) - 2 * arrow - thumb);
            // Takes the pointer to be at the middle of the thumb. On the 200 pixel bar above, a
            // pointer at 100 gives 100 - 16 - 8 = 76, and 76 * 100 / 152 = 50. The clamp handles a
            // pointer dragged past either end.
            const int along = (vertical(hwnd) ? p.y : p.x) - arrow - thumb / 2;
            const int pos = std::clamp(
                s.min + static_cast<int>(static_cast<long long>(along) * (s.max - s.min) / track), s.min, s.max);
            if (message == WM_MOUSEMOVE) {
                scrollNotify(hwnd, SB_THUMBTRACK, pos);
            } else {
                // Cleared before the messages go out, so moves that arrive while the parent
                // handles them are ignored. The final position comes first and SB_ENDSCROLL last.
                s.dragging = false;
                ReleaseCapture();
                scrollNotify(hwnd, SB_THUMBPOSITION, pos);
                scrollNotify(hwnd, SB_ENDSCROLL, pos);
            }
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

ScrollState* scrollOf(HWND hwnd, int bar) {
    Window* w = findWindow(hwnd);
    // The class has to be checked before stateOf is called, since stateOf would replace the state
    // of an edit or a list with a new ScrollState. Bars that belong to a window's frame, any bar
    // value but SB_CTL, are not handled and give null.
    if (!w || bar != SB_CTL || strcasecmp(w->cls->name.c_str(), "SCROLLBAR") != 0) return nullptr;
    return &stateOf<ScrollState>(hwnd);
}

}  // namespace

// Calls after the first do nothing. The class names must match those compared elsewhere here:
// clickRadio looks for BUTTON, scrollOf for SCROLLBAR, and a combo creates a LISTBOX.
void registerControlClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    struct Entry {
        const char* name;
        WNDPROC proc;
        UINT style;
    };
    const Entry entries[] = {{"BUTTON", buttonProc, CS_DBLCLKS},  {"STATIC", staticProc, 0},
                             {"EDIT", editProc, CS_DBLCLKS},      {"LISTBOX", listProc, CS_DBLCLKS},
                             {"COMBOBOX", comboProc, CS_DBLCLKS}, {"SCROLLBAR", scrollProc, CS_DBLCLKS}};
    for (const Entry& e : entries) {
        WNDCLASS wc;
        // CS_DBLCLKS is needed to receive WM_LBUTTONDBLCLK; without it the second press would
        // arrive as another WM_LBUTTONDOWN. CS_GLOBALCLASS lets other modules create windows of
        // these classes.
        wc.style = e.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = e.proc;
        wc.lpszClassName = e.name;
        RegisterClass(&wc);
    }
}

}  // namespace user

// Returns the position before the call, or 0 if there is no such bar. The new one is held within
// the range and the parent is not notified, so it can be called from a scroll handler without
// causing another message.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    user::ScrollState* s = user::scrollOf(hwnd, bar);
    if (!s) return 0;
    const int old = s->pos;
    s->pos = std::clamp(pos, s->min, std::max(s->min, s->max));
    if (redraw && s->pos != old) InvalidateRect(hwnd, nullptr, true);
    return old;
}

// 0 is also the answer for a window that is not a scroll bar, so it cannot be told from a real
// position of 0.
int GetScrollPos(HWND hwnd, int bar) {
    user::ScrollState* s = user::scrollOf(hwnd, bar);
    return s ? s->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    user::ScrollState* s = user::scrollOf(hwnd, bar);
    if (!s) return;
    s->min = min;
    // A max below min is raised to min, which gives an empty range: 10 to 5 becomes 10 to 10. This
    // also keeps the bounds of the clamp that follows in order.
    s->max = std::max(min, max);
    s->pos = std::clamp(s->pos, s->min, s->max);
    if (redraw) InvalidateRect(hwnd, nullptr, true);
}

// Either pointer may be null if that end is not wanted. Without a scroll bar both ends are
// reported as 0.
void GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    user::ScrollState* s = user::scrollOf(hwnd, bar);
    if (min) *min = s ? s->min : 0;
    if (max) *max = s ? s->max : 0;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
    user::ScrollState* s = user::scrollOf(hwnd, bar);
    if (!s) return false;
    // The bar is switched as a whole: just ESB_DISABLE_BOTH turns it off, and any other value,
    // including one that names a single arrow, turns it on.
    s->enabled = arrows != ESB_DISABLE_BOTH;
    InvalidateRect(hwnd, nullptr, true);
    return true;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    // scrollOf serves as the test here, so a window that is not a scroll bar is never hidden by
    // this call.
    if (user::scrollOf(hwnd, bar)) ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
}

}  // namespace vistrel
