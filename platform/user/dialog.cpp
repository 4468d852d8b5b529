// Dialogs from constant tables, the keyboard interface of dialogs (Tab, arrows in a group, mnemonics, Enter
// and Escape), message boxes made as dialogs, DrawText, module strings and the clipboard.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>

#include "include/vistrel/ansi.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/atom.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/testing.h"
#include "platform/user/window_internal.h"

namespace vistrel {
namespace user {

namespace {

// Per-dialog state, held in the control member of the dialog's Window. makeDialog attaches it only
// once the window exists, so dialogOf finds nothing while CreateWindow is still running.
struct DialogState : ControlState {
    DLGPROC proc = nullptr;
    bool modal = false;
    // EndDialog sets this and result; the loop in DialogBoxParam stops when it sees the flag.
    bool ended = false;
    int result = 0;
    int baseX = 6;   // pixels per 4 dialog units across
    int baseY = 13;  // pixels per 8 dialog units down
    // The control that had the focus after the last message IsDialogMessage dispatched; DefDlgProc
    // gives the focus back to it on WM_SETFOCUS.
    HWND lastFocus;
    // Made in makeDialog and shared by the dialog and its controls, so it may be deleted only
    // after the window is destroyed, as freeDialog does.
    HFONT ownFont;
};

struct Hooks {
    std::function<void(HWND)> dialogShown;
    std::function<int(const std::string&, const std::string&)> messageBox;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

// Null when the window is gone or is not a dialog. Any message handler may destroy the dialog, so
// look the state up again after sending or dispatching instead of keeping the pointer.
DialogState* dialogOf(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w ? dynamic_cast<DialogState*>(w->control.get()) : nullptr;
}

LRESULT dialogCode(HWND hwnd) {
    return SendMessage(hwnd, WM_GETDLGCODE, 0, 0);
}

bool isTabStop(HWND h) {
    const auto style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    return (style & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h);
}

// The mnemonic of a text: the character after a single '&'.
char mnemonic(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

HWND defaultButton(HWND dialog) {
    // Only the low word of the answer is the id. With no default button the id is 0 and the OK
    // button stands in.
    const auto id = static_cast<int>(SendMessage(dialog, DM_GETDEFID, 0, 0) & 0xFFFF);
    return GetDlgItem(dialog, id ? id : IDOK);
}

// Notifies the dialog directly, as if the button had been clicked; the button itself gets no
// message. A missing or disabled button only beeps.
void pressButton(HWND dialog, HWND button) {
    if (!button || !IsWindowEnabled(button)) return MessageBeep(0);
    SendMessage(dialog, WM_COMMAND, GetDlgCtrlID(button), static_cast<LPARAM>(MAKELONG(button.value(), BN_CLICKED)));
}

void focusControl(HWND control) {
    if (!control) return;
    SetFocus(control);
    // Edit-like controls get their whole text selected, so that typing after a Tab replaces it.
    if (dialogCode(control) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(0, 0xFFFF)));
}

// Alt+letter or a letter: the control whose text (or whose label's) holds it as mnemonic.
bool runMnemonic(HWND dialog, char ch) {
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Window* d = findWindow(dialog);
    if (!d) return false;
    // A copy, because the messages sent below can create or destroy children while the loop runs.
    // That is also why each handle is looked up again.
    const std::vector<HWND> controls = d->children;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Window* c = findWindow(controls[i]);
        if (!c || !IsWindowVisible(controls[i]) || mnemonic(c->text) != ch) continue;
        const LRESULT code = dialogCode(controls[i]);
        if (code & DLGC_STATIC) {
            // A label gives the focus to the next control that takes it.
            for (std::size_t k = i + 1; k < controls.size(); ++k) {
                if (isTabStop(controls[k])) {
                    focusControl(controls[k]);
                    return true;
                }
            }
            return false;
        }
        if (!IsWindowEnabled(controls[i])) return false;
        if (code & DLGC_BUTTON) {
            SetFocus(controls[i]);
            // The button gets a space key instead of a direct WM_COMMAND, so its own key handling
            // decides what a press means for a push button, check box or radio button.
            SendMessage(controls[i], WM_KEYDOWN, VK_SPACE, 0);
        } else {
            focusControl(controls[i]);
        }
        return true;
    }
    return false;
}

}  // namespace

}  // namespace user

using user::findWindow;
using user::Window;

// Text in a rectangle: on one line or broken at words, '&' underlining the next character unless DT_NOPREFIX.
int DrawText(HDC dc, const char* text, int count, RECT* r, UINT format) {
    if (!text || !r) return 0;
    std::string s = count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int width = r->right - r->left;
    auto extent = [&](const std::string& t) {
        SIZE size{};
        GetTextExtentPoint(dc, t.c_str(), static_cast<int>(t.size()), &size);
        return size.cx;
    };
    // Lines with their prefix marks taken out; underline: the index of the marked character, or npos.
    struct Line {
        std::string text;
        std::size_t underline = std::string::npos;
    };
    // "&File" becomes "File" with underline 0; "A&&B" becomes "A&B" with no underline. The index
    // counts in the stripped text, which is what gets measured and drawn. A lone '&' at the end is
    // kept as a character.
    auto strip = [&](const std::string& t) {
        Line l;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (!(format & DT_NOPREFIX) && t[i] == '&' && i + 1 < t.size()) {
                if (t[i + 1] != '&') l.underline = l.text.size();
                ++i;
            }
            l.text += t[i];
        }
        return l;
    };
    std::vector<Line> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(strip(s));
    } else {
        std::size_t at = 0;
        // The bound is inclusive so that empty text still makes one line, and "a\n" makes two, the
        // second one empty.
        while (at <= s.size()) {
            std::size_t end = s.find('\n', at);
            std::string para = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!para.empty() && para.back() == '\r') para.pop_back();
            // Each pass takes one line off the front of the paragraph. If "aa bb cc" is too wide
            // but "aa bb" fits, cut moves from 8 to 5, "aa bb" becomes a line and "cc" stays for
            // the next pass.
            while (format & DT_WORDBREAK) {
                std::size_t cut = para.size();
                // Widths are taken without prefix marks, since those are not drawn.
                while (extent(strip(para.substr(0, cut)).text) > width) {
                    const std::size_t space = para.rfind(' ', cut - 1);
                    // No earlier space to break at: a single word wider than the rectangle stays
                    // whole and sticks out. Stopping at a space in position 0 also prevents an
                    // empty line.
                    if (space == std::string::npos || space == 0) break;
                    cut = space;
                }
                if (cut >= para.size()) break;
                lines.push_back(strip(para.substr(0, cut)));
                // The space at the break is dropped, so it starts no line.
                para = para.substr(cut + 1);
            }
            lines.push_back(strip(para));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    const int height = static_cast<int>(lines.size()) * tm.tmHeight;
    // Measuring only: the left and top edges stay, the right and bottom ones are moved to fit the
    // text, and nothing is drawn.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines) widest = std::max(widest, extent(l.text));
        r->right = r->left + widest;
        r->bottom = r->top + height;
        return height;
    }
    int y = r->top;
    // Vertical placement applies to a single line only; DT_BOTTOM wins if both flags are given, as
    // DT_RIGHT wins over DT_CENTER below.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = (r->top + r->bottom - tm.tmHeight) / 2;
        if (format & DT_BOTTOM) y = r->bottom - tm.tmHeight;
    }
    // Saved so that the clip set on the next line can be undone by the RestoreDC at the end.
    SaveDC(dc);
    if (!(format & DT_NOCLIP)) IntersectClipRect(dc, r->left, r->top, r->right, r->bottom);
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    for (const Line& l : lines) {
        const int w = extent(l.text);
        int x = r->left;
        if (format & DT_CENTER) x = (r->left + r->right - w) / 2;
        if (format & DT_RIGHT) x = r->right - w;
        TextOut(dc, x, y, l.text.c_str(), static_cast<int>(l.text.size()));
        if (l.underline != std::string::npos) {
            // The underline runs between the widths of the text before and through the marked
            // character, so it fits proportional fonts as well.
            const int x0 = x + extent(l.text.substr(0, l.underline));
            const int x1 = x + extent(l.text.substr(0, l.underline + 1));
            const HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
            const HPEN old = SelectObject(dc, pen);
            MoveTo(dc, x0, y + tm.tmAscent + 1);
            LineTo(dc, x1, y + tm.tmAscent + 1);
            // The pen must be out of the device context before it is deleted.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        y += tm.tmHeight;
    }
    SetTextAlign(dc, align);
    RestoreDC(dc, -1);
    return height;
}

namespace {

// String tables by module handle, then by id. Being a local static, the map is built at first use,
// so tables can also be registered from static initialisers.
std::map<WORD, std::map<UINT, std::string>>& strings() {
    static std::map<WORD, std::map<UINT, std::string>> s;
    return s;
}

}  // namespace

void RegisterStrings(HINSTANCE module, std::span<const StringEntry> entries) {
    auto& table = strings()[module.value()];
    // A null text is stored as an empty string, and an id registered again replaces the earlier
    // text.
    for (const StringEntry& e : entries) table[e.id] = e.text ? e.text : "";
}

// Returns the characters copied without the zero byte, cutting the text to fit: "Hello" into a
// buffer of 4 gives "Hel" and 3. A result of 0 can mean an unknown id as well as an empty string.
int LoadString(HINSTANCE module, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    auto table = strings().find(module.value());
    if (table == strings().end()) return 0;
    auto found = table->second.find(id);
    if (found == table->second.end()) return 0;
    // size is at least 1 here, so size - 1 cannot wrap round when converted to an unsigned type.
    const std::size_t n = std::min<std::size_t>(found->second.size(), size - 1);
    std::memcpy(buffer, found->second.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

namespace {

std::map<WORD, std::map<UINT, BitmapEntry>>& bitmaps() {
    static std::map<WORD, std::map<UINT, BitmapEntry>> b;
    return b;
}

}  // namespace

void RegisterBitmaps(HINSTANCE module, std::span<const BitmapEntry> entries) {
    auto& table = bitmaps()[module.value()];
    for (const BitmapEntry& e : entries) table[e.id] = e;
}

// Each successful call makes a new bitmap with one plane and one bit per pixel, which the caller
// has to delete. An unknown module or id, or an entry without bits, gives a null handle.
HBITMAP LoadBitmap(HINSTANCE module, UINT id) {
    const auto table = bitmaps().find(module.value());
    if (table == bitmaps().end()) return HBITMAP{};
    const auto found = table->second.find(id);
    if (found == table->second.end() || !found->second.bits) return HBITMAP{};
    const BitmapEntry& e = found->second;
    return CreateBitmap(e.width, e.height, 1, 1, e.bits);
}

// Dialogs.

namespace {

// Window procedure of the dialog class. The dialog's own procedure sees each message first, and a
// zero answer from it passes the message on to DefDlgProc. Messages that arrive during
// CreateWindow go straight to DefDlgProc, because the state is not attached yet.
LRESULT dialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    user::DialogState* d = user::dialogOf(hwnd);
    if (d && d->proc && message != WM_NCCREATE) {
        // The order of two owner-drawn items is the procedure's answer itself, -1 included.
        if (const BOOL answer = d->proc(hwnd, message, wParam, lParam)) {
            if (message == WM_COMPAREITEM) return answer;
            if (message == WM_CTLCOLOR) return 1;
            // A plain "handled" must not reach a WM_GETDLGCODE caller as 1, since that value is
            // itself a flag, DLGC_WANTARROWS.
            return message == WM_GETDLGCODE ? 0 : 1;
        }
    }
    return DefDlgProc(hwnd, message, wParam, lParam);
}

void registerDialogClass() {
    // The class is registered once, at the first dialog, and shared by all later ones.
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = dialogWindowProc;
    // A system colour plus one stands for a class background brush; the offset keeps colour 0
    // apart from "no brush".
    wc.hbrBackground = HBRUSH{COLOR_BTNFACE + 1};
    wc.lpszClassName = "#32770";
    RegisterClass(&wc);
}

// Scales the edges, not the sizes, so that items which touch in dialog units also touch in pixels.
// With baseX 6, x 3 and cx 3 give 4 to 9, five pixels wide, while scaling the width alone would
// give 4.
RECT dialogRect(const user::DialogState& d, short x, short y, short cx, short cy) {
    return RECT{x * d.baseX / 4, y * d.baseY / 8, (x + cx) * d.baseX / 4, (y + cy) * d.baseY / 8};
}

// Makes the window, attaches the state, creates the controls, sends WM_INITDIALOG, then shows the
// dialog. Returns a null handle if the window cannot be made or is destroyed during WM_INITDIALOG.
HWND makeDialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    registerDialogClass();
    auto state = std::make_unique<user::DialogState>();
    state->proc = proc;
    state->modal = modal;
    // Points become pixels at 96 to the inch, and the minus sign asks for character height instead
    // of cell height. Size 8, also used when the template gives 0, comes to -768 / 72 = -10.
    state->ownFont = CreateFont(-(t.pointSize ? t.pointSize : 8) * 96 / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                0, 0, 0, VARIABLE_PITCH | FF_SWISS, t.face ? t.face : "Helv");
    {
        const HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        const HFONT old = SelectObject(screen, state->ownFont);
        TEXTMETRIC tm;
        GetTextMetrics(screen, &tm);
        SIZE letters;
        GetTextExtentPoint(screen, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
        // The mean letter width, rounded: the 52 letters divided by 26 give twice the mean. At 338
        // pixels that is 13, and (13 + 1) / 2 = 7. The lower bound of 1 keeps the units from
        // collapsing to nothing.
        state->baseX = std::max(1, (letters.cx / 26 + 1) / 2);
        state->baseY = std::max(1, tm.tmHeight);
        SelectObject(screen, old);
        DeleteDC(screen);
    }
    // Only the size of this rectangle is used; the position comes from the centring below.
    RECT r = dialogRect(*state, t.x, t.y, t.cx, t.cy);
    // Centred over the owner, or on the screen.
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // DS_CENTER keeps the whole screen as the area to centre on, even when there is an owner.
    if (owner && !(t.style & DS_CENTER)) GetWindowRect(owner, &over);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = std::max(0, (over.left + over.right - w) / 2), y = std::max(0, (over.top + over.bottom - h) / 2);
    // Created hidden whatever the template says, so that it appears only after its controls exist
    // and WM_INITDIALOG has run.
    const HWND dialog = CreateWindow("#32770", t.caption, (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP, x, y, w, h,
                                     owner, HMENU{}, instance, 0);
    Window* dw = findWindow(dialog);
    if (!dw) {
        // The state has not been handed to a window yet, so its font must be deleted here.
        DeleteObject(state->ownFont);
        return HWND{};
    }
    // The raw pointer is taken before the move empties state; from then on the window owns the
    // object.
    user::DialogState* d = state.get();
    dw->control = std::move(state);
    dw->font = d->ownFont;
    HWND firstTab;
    for (const DialogItem& item : t.items) {
        const RECT ir = dialogRect(*d, item.x, item.y, item.cx, item.cy);
        const HWND control =
            CreateWindow(item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, ir.left, ir.top,
                         ir.right - ir.left, ir.bottom - ir.top, dialog, HMENU{item.id}, instance, 0);
        // An item whose window cannot be created is skipped and the dialog goes on without it.
        if (!control) continue;
        SendMessage(control, WM_SETFONT, d->ownFont.value(), 0);
        if (!firstTab && (item.style & WS_TABSTOP)) firstTab = control;
    }
    const HWND focus = firstTab;
    // A true answer to WM_INITDIALOG asks for the focus to go to the first tab stop. IsWindow is
    // checked because the procedure may have ended a modeless dialog during the message.
    if (SendMessage(dialog, WM_INITDIALOG, focus.value(), param) && IsWindow(dialog)) user::focusControl(focus);
    if (!IsWindow(dialog)) return HWND{};
    // A modeless dialog without WS_VISIBLE is left for the caller to show; a modal one is shown
    // regardless, or the user could not answer it.
    if (!(t.style & WS_VISIBLE) && !modal) return dialog;
    ShowWindow(dialog, SW_SHOW);
    // Keeps a focus that the procedure set inside the dialog and supplies one if it is still
    // elsewhere.
    if (GetFocus() == HWND{} || !IsChild(dialog, GetFocus())) {
        if (focus) user::focusControl(focus);
    }
    return dialog;
}

// The font handle is read before DestroyWindow, since the state belongs to the window, and deleted
// after it, since the controls use the font until then.
void freeDialog(HWND dialog) {
    user::DialogState* d = user::dialogOf(dialog);
    const HFONT font = d ? d->ownFont : HFONT{};
    DestroyWindow(dialog);
    if (font) DeleteObject(font);
}

}  // namespace

// Runs its own message loop until the dialog ends. Returns the value given to EndDialog, -1 if the
// dialog could not be made, or IDCANCEL if its window was destroyed without EndDialog.
int DialogBoxParam(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
    // The owner may be given as a child control; what gets disabled is the top-level window it
    // sits in.
    const HWND ownerTop =
        owner ? HWND{user::topLevelOf(findWindow(owner)) ? user::topLevelOf(findWindow(owner))->handle : HWND{}}
              : HWND{};
    // Remembered so that an owner already disabled, for instance by an outer dialog, is not
    // enabled when this one closes.
    const bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    const HWND dialog = makeDialog(instance, t, ownerTop, proc, param, true);
    if (!dialog) return -1;
    if (ownerWasEnabled) EnableWindow(ownerTop, false);
    user::DialogState* d = user::dialogOf(dialog);
    // Runs before the first message is fetched. If the hook calls EndDialog, the loop below never
    // starts.
    if (d && !d->ended && user::hooks().dialogShown) user::hooks().dialogShown(dialog);
    MSG msg;
    // The state is looked up on each pass because the message just handled may have destroyed the
    // dialog.
    while ((d = user::dialogOf(dialog)) && !d->ended) {
        if (!GetMessage(&msg, HWND{}, 0, 0)) {
            // Nothing more will come (off-screen, or the program is quitting): the dialog is cancelled.
            if (msg.message == WM_QUIT && !user::display().offscreen()) PostQuitMessage(static_cast<int>(msg.wParam));
            if ((d = user::dialogOf(dialog)) && !d->ended) EndDialog(dialog, IDCANCEL);
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    d = user::dialogOf(dialog);
    const int result = d ? d->result : IDCANCEL;
    // Enabled again before the dialog is destroyed, so that the activation can return to the owner
    // instead of moving to another window.
    if (ownerWasEnabled) EnableWindow(ownerTop, true);
    freeDialog(dialog);
    if (ownerTop && IsWindow(ownerTop)) SetActiveWindow(ownerTop);
    return result;
}

HWND CreateDialogParam(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
    return makeDialog(instance, t, owner, proc, param, false);
}

// A modal dialog is only marked and hidden, because DialogBoxParam still has to read the result
// and then frees it. A modeless one is destroyed here, so its state must not be used after this
// call.
BOOL EndDialog(HWND dialog, int result) {
    user::DialogState* d = user::dialogOf(dialog);
    if (!d) return false;
    d->ended = true;
    d->result = result;
    if (!d->modal) {
        freeDialog(dialog);
    } else {
        ShowWindow(dialog, SW_HIDE);
    }
    return true;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case DM_GETDEFID: {
            Window* w = findWindow(dialog);
            // The first child that reports itself as the default push button is the answer, with
            // its id in the low word.
            for (HWND c : w ? w->children : std::vector<HWND>{}) {
                if (user::dialogCode(c) & DLGC_DEFPUSHBUTTON)
                    return MAKELONG(static_cast<WORD>(GetDlgCtrlID(c)), 0x534B);
            }
            return 0;
        }
        case WM_CLOSE:
            // Closing is turned into the Cancel command, so the dialog's procedure needs only one
            // way out. It is posted, so the sender of WM_CLOSE returns before the dialog goes
            // away.
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        case WM_SETFOCUS:
            if (user::DialogState* d = user::dialogOf(dialog); d && IsWindow(d->lastFocus)) SetFocus(d->lastFocus);
            return 0;
        case WM_COMMAND:
            // A dialog without a procedure of its own ends on its OK and Cancel buttons.
            if (user::DialogState* d = user::dialogOf(dialog);
                d && !d->proc && (wParam == IDOK || wParam == IDCANCEL)) {
                EndDialog(dialog, static_cast<int>(wParam));
            }
            return 0;
        default:
            return DefWindowProc(dialog, message, wParam, lParam);
    }
}

// True means the message has been dealt with, including ordinary ones dispatched at the end, so
// the caller must not dispatch it again. Messages for windows outside the dialog are refused with
// false.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    Window* d = findWindow(dialog);
    if (!d || !msg || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return false;
    const HWND focus = GetFocus();
    // What the focused control wants to keep for itself. With the focus outside the dialog the
    // code is 0 and the dialog's own key handling applies throughout.
    const LRESULT code = focus && IsChild(dialog, focus) ? user::dialogCode(focus) : 0;
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_TAB:
                // Leaving the switch here sends the key on to the control through the normal
                // dispatch at the end.
                if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
                // A negative key state means that Shift is held down, which reverses the
                // direction.
                user::focusControl(GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
                return true;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
                if (HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
                    SetFocus(next);
                    // Moving to a radio button with an arrow also selects it, by way of a space
                    // key.
                    if (user::dialogCode(next) & DLGC_RADIOBUTTON) SendMessage(next, WM_KEYDOWN, VK_SPACE, 0);
                }
                return true;
            case VK_RETURN:
                if (code & DLGC_WANTALLKEYS) break;
                if (SendMessage(focus, CB_GETDROPPEDSTATE, 0, 0) == 1) break;  // closes the dropped list
                user::pressButton(
                    dialog, (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? focus : user::defaultButton(dialog));
                return true;
            case VK_ESCAPE:
                if (code & DLGC_WANTALLKEYS) break;
                // While a list is dropped, Escape goes to the combo box and does not cancel the
                // dialog.
                if (SendMessage(focus, CB_GETDROPPEDSTATE, 0, 0) == 1) break;
                // Sent even if the dialog has no Cancel button; the procedure decides what that
                // means, as boxProc does.
                SendMessage(dialog, WM_COMMAND, IDCANCEL,
                            static_cast<LPARAM>(MAKELONG(GetDlgItem(dialog, IDCANCEL).value(), BN_CLICKED)));
                return true;
            default:
                break;
        }
    }
    // Letters typed without Alt work as mnemonics only while the focused control takes no
    // characters. Codes up to 0x20, the space and control characters, are left out.
    if (msg->message == WM_SYSCHAR || (msg->message == WM_CHAR && !(code & DLGC_WANTCHARS) && msg->wParam > 0x20)) {
        if (user::runMnemonic(dialog, static_cast<char>(msg->wParam))) return true;
        // An Alt+letter that matches nothing is consumed here and is not dispatched.
        if (msg->message == WM_SYSCHAR) return true;
    }
    if (msg->message == WM_SYSKEYDOWN) {
        // Translation turns the key into a WM_SYSCHAR, which comes back through this function and
        // reaches runMnemonic above.
        TranslateMessage(msg);
        return true;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    // Looked up again because the dispatched message may have closed the dialog.
    if (user::DialogState* s = user::dialogOf(dialog); s && IsChild(dialog, GetFocus())) s->lastFocus = GetFocus();
    return true;
}

// Searches direct children only, and the first one wins if an id occurs twice. Ids are compared as
// 16 bits, so -1 finds a control created with 0xFFFF.
HWND GetDlgItem(HWND dialog, int id) {
    Window* d = findWindow(dialog);
    if (!d) return HWND{};
    for (HWND c : d->children) {
        if (Window* w = findWindow(c); w && w->id == static_cast<WORD>(id)) return c;
    }
    return HWND{};
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

void SetDlgItemText(HWND dialog, int id, const char* text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, char* text, int count) {
    return GetWindowText(GetDlgItem(dialog, id), text, count);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits read either way: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
    // otherwise.
    const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
    char text[32] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The number must reach the end of the text: "12" passes, while "12a" and empty text fail, as
    // does a negative number when isSigned is false. Since failure also returns 0, only ok tells
    // it from a real zero.
    const bool good = end != text && *end == 0 && (isSigned || value >= 0);
    if (ok) *ok = good;
    return good ? static_cast<UINT>(value) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dialog, int first, int last, int check) {
    // The ids from first to last must be consecutive. If check lies outside that range, all the
    // buttons end up cleared.
    for (int id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == check);
}

// Searches in child order, wrapping at the ends. If no control is a usable tab stop it returns the
// control it was given.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = findWindow(dialog);
    if (!d || d->children.empty()) return HWND{};
    const std::vector<HWND>& all = d->children;
    const auto n = static_cast<int>(all.size());
    int at = static_cast<int>(std::find(all.begin(), all.end(), control) - all.begin());
    // For a control that is not a child, the start is chosen so that the first step lands on the
    // first child, or on the last one when going backwards.
    if (at >= n) at = previous ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        // The second addition of n handles the negative remainder going backwards: from 0 with n =
        // 5, -1 becomes 4. With k running up to n, the starting control itself is tried last.
        const int i = ((previous ? at - k : at + k) % n + n) % n;
        if (!user::isTabStop(all[i])) continue;
        // In a group of radio buttons the tab goes to the checked one.
        if (user::dialogCode(all[i]) & DLGC_RADIOBUTTON) {
            HWND checked = all[i];
            // Goes once round the group. It ends because all[i] is visible and enabled, so the
            // walk must come back to it; a button alone in its group gets itself back at once.
            for (HWND h = GetNextDlgGroupItem(dialog, all[i], false); h && h != all[i];
                 h = GetNextDlgGroupItem(dialog, h, false)) {
                if (SendMessage(h, BM_GETCHECK, 0, 0)) checked = h;
            }
            return checked;
        }
        return all[i];
    }
    return control;
}

// Moves within the group, wrapping at its ends and skipping hidden or disabled controls. Returns
// the same control if no other can be used, and a null handle if it is not a child of the dialog.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = findWindow(dialog);
    if (!d) return HWND{};
    const std::vector<HWND>& all = d->children;
    const auto n = static_cast<int>(all.size());
    const int at = static_cast<int>(std::find(all.begin(), all.end(), control) - all.begin());
    if (at >= n) return HWND{};
    // The group runs from a control with WS_GROUP up to the next one.
    int first = at;
    while (first > 0 && !(GetWindowLong(all[first], GWL_STYLE) & WS_GROUP)) --first;
    int last = at;
    while (last + 1 < n && !(GetWindowLong(all[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
    const int size = last - first + 1;
    for (int k = 1; k < size; ++k) {
        // With WS_GROUP on children 0, 3 and 5, child 4 has first 3 and size 2; one step forward
        // gives 3 + (1 + 1) % 2 = 3, back to the start of the group.
        const int i = first + ((at - first + (previous ? -k : k)) % size + size) % size;
        if (IsWindowVisible(all[i]) && IsWindowEnabled(all[i])) return all[i];
    }
    return control;
}

// Converts in place from dialog units to pixels with the dialog's own font measures, and leaves
// the rectangle alone if the window is not a dialog.
void MapDialogRect(HWND dialog, RECT* r) {
    user::DialogState* d = user::dialogOf(dialog);
    if (!d || !r) return;
    *r = dialogRect(*d, static_cast<short>(r->left), static_cast<short>(r->top), static_cast<short>(r->right - r->left),
                    static_cast<short>(r->bottom - r->top));
}

// Message boxes.

namespace {

// Only the first count entries are filled; the rest are 0 and null and must not be used.
struct BoxButtons {
    int ids[3];
    const char* labels[3];
    int count;
};

BoxButtons buttonsOf(UINT type) {
    // The low four bits choose the set of buttons; values not listed get a single OK.
    switch (type & 0x0F) {
        case MB_OKCANCEL:
            return {{IDOK, IDCANCEL}, {"OK", "Cancel"}, 2};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}, 3};
        case MB_YESNOCANCEL:
            return {{IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}, 3};
        case MB_YESNO:
            return {{IDYES, IDNO}, {"&Yes", "&No"}, 2};
        case MB_RETRYCANCEL:
            return {{IDRETRY, IDCANCEL}, {"&Retry", "Cancel"}, 2};
        default:
            return {{IDOK}, {"OK"}, 1};
    }
}

BOOL boxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) >= IDOK &&
        LOWORD(static_cast<DWORD>(wParam)) <= IDNO) {
        // Escape ends a box only when it has a way out (Cancel, or OK alone).
        const int id = LOWORD(static_cast<DWORD>(wParam));
        // A Yes/No or Abort/Retry/Ignore box has neither Cancel nor OK, so Escape and the close
        // command are swallowed and the box stays open.
        if (id == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
            if (GetDlgItem(dialog, IDOK)) EndDialog(dialog, IDOK);
            return true;
        }
        EndDialog(dialog, id);
        return true;
    }
    // True for WM_INITDIALOG lets makeDialog set the focus.
    return message == WM_INITDIALOG;
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    const BoxButtons buttons = buttonsOf(type);
    // Bits 8 to 11 give the index of the default button, limited to the buttons present: MB_YESNO
    // with 0x100 picks No, and with 0x200 still No.
    const int defaultIndex = std::min(buttons.count - 1, static_cast<int>((type >> 8) & 0x0F));
    const std::string message = text ? text : "", title = caption ? caption : "Error";
    if (user::hooks().messageBox) {
        // A hook that answers 0 declines, and the box goes on as if no hook were set.
        if (const int answer = user::hooks().messageBox(message, title)) return answer;
    }
    // Off-screen nobody can press a button, so the default one is taken as the answer.
    if (user::display().offscreen()) return buttons.ids[defaultIndex];
    // Measured in dialog units: the text wraps at about sixty characters.
    const int textWidth = 200;
    const HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    const HFONT old = SelectObject(screen, font);
    TEXTMETRIC tm;
    GetTextMetrics(screen, &tm);
    // 200 dialog units across at 6 pixels per 4 units make a measuring width of 300 pixels.
    RECT measure{0, 0, textWidth * 6 / 4, 0};
    // DT_NOPREFIX matches the SS_NOPREFIX of the text control below, so a '&' in the message is
    // measured and shown as it is.
    DrawText(screen, message.c_str(), -1, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(screen, old);
    DeleteObject(font);
    DeleteDC(screen);
    // Pixel height to lines, rounded up: 39 pixels at 13 per line give (39 + 12) / 13 = 3, which
    // makes 3 * 8 + 2 = 26 dialog units.
    const short lines = static_cast<short>(std::max(1, (measure.bottom + tm.tmHeight - 1) / std::max(1, tm.tmHeight)));
    const short textHeight = static_cast<short>(lines * 8 + 2);
    const short width = static_cast<short>(std::max<int>(textWidth + 20, buttons.count * 50 + 10));
    std::vector<DialogItem> items;
    items.push_back(DialogItem{"STATIC", message.c_str(), 0xFFFF, SS_LEFT | SS_NOPREFIX, 10, 8,
                               static_cast<short>(width - 20), textHeight});
    // Buttons are 44 units wide at a pitch of 50, so the last gap of 6 is taken off before
    // centring. Three buttons take 144 of 220 units and start at 38.
    const short buttonsLeft = static_cast<short>((width - (buttons.count * 50 - 6)) / 2);
    for (int i = 0; i < buttons.count; ++i) {
        items.push_back(
            DialogItem{"BUTTON", buttons.labels[i], static_cast<WORD>(buttons.ids[i]),
                       static_cast<DWORD>((i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP),
                       static_cast<short>(buttonsLeft + i * 50), static_cast<short>(textHeight + 16), 44, 14});
    }
    const DialogTemplate box{
        title.c_str(), WS_CAPTION | DS_MODALFRAME, 0, 0, width, static_cast<short>(textHeight + 38), "Helv", 8, items};
    const int answer = DialogBoxParam(HINSTANCE{}, box, owner, boxProc, 0);
    // If the box could not be made, the answer is -1 and the default button's id is returned in
    // its place.
    return answer > 0 ? answer : buttons.ids[defaultIndex];
}

// The clipboard: data set between Open and Close is offered to other programs at the close. It owns what it
// is given: blocks, the metafile of a metafile picture, and the bitmap and palette objects.

namespace {

// One clipboard for the whole program. Memory blocks and GDI objects are kept in separate maps
// because they are freed in different ways.
struct Clipboard {
    bool open = false;
    HWND owner;
    std::map<UINT, HGLOBAL> data;
    std::map<UINT, HGDIOBJ> objects;  // CF_BITMAP, CF_PALETTE
};

Clipboard& clipboard() {
    static Clipboard c;
    return c;
}

// Registered formats are global atoms, whose numbers start here; lower formats have no atom name.
constexpr UINT kFirstRegistered = 0xC000;

std::string formatName(UINT format) {
    if (format == CF_TEXT) return "TEXT";
    if (format == CF_OEMTEXT) return "OEMTEXT";
    if (format >= kFirstRegistered) return GlobalGetAtomName(static_cast<ATOM>(format));
    return "#" + std::to_string(format);
}

// The metafile is deleted before the block that holds its handle. The inner scope ends the lock
// before GlobalFree.
void freeBlock(UINT format, HGLOBAL block) {
    if (format == CF_METAFILEPICT) {
        GlobalLockGuard<METAFILEPICT> picture(block);
        if (picture && picture.bytes() >= sizeof(METAFILEPICT)) DeleteMetaFile(picture->hMF);
    }
    GlobalFree(block);
}

// Low byte first whatever the machine's own byte order: 0x1234 is written as 0x34, 0x12.
void putWord(std::vector<BYTE>& out, WORD w) {
    out.push_back(static_cast<BYTE>(w));
    out.push_back(static_cast<BYTE>(w >> 8));
}

void putDword(std::vector<BYTE>& out, DWORD d) {
    putWord(out, LOWORD(d));
    putWord(out, HIWORD(d));
}

// A packed DIB as a BMP file: a 14-byte head that says where the rows start.
std::vector<BYTE> bmpFile(std::span<const BYTE> dib) {
    if (dib.size() < sizeof(BITMAPINFOHEADER)) return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    // Up to 8 bits per pixel a colour table precedes the rows, and a count of 0 means a full one.
    // For 4 bits with a 40-byte header that is 16 entries, so the rows start at 14 + 40 + 64 =
    // 118.
    const std::size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : std::size_t{1} << h.biBitCount) : 0;
    std::vector<BYTE> out{'B', 'M'};
    putDword(out, static_cast<DWORD>(14 + dib.size()));
    putDword(out, 0);
    putDword(out, static_cast<DWORD>(14 + h.biSize + colours * 4));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// A bitmap object as a 24-bit packed DIB.
std::vector<BYTE> dibOf(HBITMAP bitmap) {
    BITMAP bm;
    if (!GetObject(bitmap, sizeof bm, &bm)) return {};
    // DIB rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(bm.bmWidth) * 3 + 3) / 4 * 4;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + rowBytes * bm.bmHeight);
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    info->bmiHeader = BITMAPINFOHEADER{};
    info->bmiHeader.biBitCount = 24;
    const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const int rows =
        GetDIBits(screen, bitmap, 0, bm.bmHeight, dib.data() + sizeof(BITMAPINFOHEADER), info, DIB_RGB_COLORS);
    DeleteDC(screen);
    // A partial copy is dropped; bmpFile turns the empty result into an empty file, so no damaged
    // picture is offered.
    return rows == bm.bmHeight ? dib : std::vector<BYTE>{};
}

// A metafile picture as a placeable metafile file: the frame is the window its records set, and the inch
// follows from the picture's size in hundredths of a millimetre.
std::vector<BYTE> placeableFile(const METAFILEPICT& picture) {
    // Works on the bits of a copy, so the clipboard keeps its own metafile.
    const HGLOBAL bits = GetMetaFileBits(CopyMetaFile(picture.hMF, nullptr));
    GlobalLockGuard<BYTE> bytes(bits);
    if (!bytes) return {};
    const std::span<const BYTE> b(bytes.get(), bytes.bytes());
    // Reads a signed little-endian word without checking the range; the loop condition below keeps
    // its offsets inside the data.
    auto word = [&](std::size_t at) { return static_cast<SHORT>(b[at] | (b[at + 1] << 8)); };
    int left = 0, top = 0, width = picture.xExt, height = picture.yExt;
    // Walks the records after the 18-byte header. Each starts with its length in words, then its
    // function number and parameters. If several records set the window, the last one counts.
    for (std::size_t at = 18; at + 10 <= b.size();) {
        const std::size_t words = static_cast<WORD>(word(at)) | (std::size_t(static_cast<WORD>(word(at + 2))) << 16);
        // A record is at least three words long. Stopping at a shorter length keeps a zero from
        // looping for ever, and the second test stops at one that runs past the data.
        if (words < 3 || words * 2 > b.size() - at) break;
        const WORD function = static_cast<WORD>(word(at + 4));
        // In both records the vertical value is stored before the horizontal one.
        if (function == 0x020B) top = word(at + 6), left = word(at + 8);
        if (function == 0x020C) height = word(at + 6), width = word(at + 8);
        at += words * 2;
    }
    // Metafile units per inch, with 2540 hundredths of a millimetre to the inch: a window 1000
    // units wide in a picture of 5080 gives 500. Without a positive width 1440 is used.
    const int inch = picture.xExt > 0 ? static_cast<int>(std::abs(width) * 2540L / picture.xExt) : 1440;
    std::vector<BYTE> out;
    putDword(out, 0x9AC6CDD7);
    putWord(out, 0);
    // Left, top, right, bottom. The smaller value goes first because an extent may be negative:
    // left 0 with width -100 gives -100 to 0.
    for (int v : {std::min(left, left + width), std::min(top, top + height), std::max(left, left + width),
                  std::max(top, top + height)}) {
        putWord(out, static_cast<WORD>(v));
    }
    putWord(out, static_cast<WORD>(std::clamp(inch, 1, 0xFFFF)));
    putDword(out, 0);
    WORD sum = 0;
    // The checksum is the exclusive or of the ten words written so far, so it must come after all
    // of them and before the metafile's bytes.
    for (std::size_t i = 0; i < out.size(); i += 2) sum ^= static_cast<WORD>(out[i] | (out[i + 1] << 8));
    putWord(out, sum);
    out.insert(out.end(), b.begin(), b.end());
    GlobalFree(bits);
    return out;
}

void emptyAll(Clipboard& c) {
    for (auto& [format, block] : c.data) freeBlock(format, block);
    c.data.clear();
    for (auto& [format, object] : c.objects) DeleteObject(object);
    c.objects.clear();
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    Clipboard& c = clipboard();
    if (c.open) return false;
    c.open = true;
    c.owner = owner;
    return true;
}

BOOL EmptyClipboard() {
    Clipboard& c = clipboard();
    if (!c.open) return false;
    emptyAll(c);
    return true;
}

// On success the clipboard owns the block and the caller must not free it; on a null return it
// stays the caller's. The clipboard must be open and the block not empty.
HGLOBAL SetClipboardData(UINT format, HGLOBAL data) {
    Clipboard& c = clipboard();
    if (!c.open || !data || !GlobalSize(data)) return HGLOBAL{};
    // The block it replaces is freed, unless the same handle is set again, which would leave the
    // map holding a freed block.
    if (auto old = c.data.find(format); old != c.data.end() && old->second != data) freeBlock(format, old->second);
    c.data[format] = data;
    return data;
}

namespace {

// The counterpart for GDI objects, with the same ownership rules: the old object is deleted unless
// it is the one being set.
HGDIOBJ setObject(UINT format, HGDIOBJ object) {
    Clipboard& c = clipboard();
    if (!c.open || !object) return HGDIOBJ{};
    if (auto old = c.objects.find(format); old != c.objects.end() && old->second.value() != object.value())
        DeleteObject(old->second);
    c.objects[format] = object;
    return object;
}

}  // namespace

HBITMAP SetClipboardData(UINT format, HBITMAP bitmap) {
    return format == CF_BITMAP ? HBITMAP(setObject(format, bitmap)) : HBITMAP{};
}

HPALETTE SetClipboardData(UINT format, HPALETTE palette) {
    return format == CF_PALETTE ? HPALETTE(setObject(format, palette)) : HPALETTE{};
}

// The block still belongs to the clipboard: the caller must not free it, and it is gone after
// EmptyClipboard or once the format is set again.
HGLOBAL GetClipboardData(UINT format) {
    Clipboard& c = clipboard();
    auto found = c.data.find(format);
    return c.open && found != c.data.end() ? found->second : HGLOBAL{};
}

HGDIOBJ GetClipboardObject(UINT format) {
    Clipboard& c = clipboard();
    auto found = c.objects.find(format);
    return c.open && found != c.objects.end() ? found->second : HGDIOBJ{};
}

// Unlike reading the data, this works without opening the clipboard.
BOOL IsClipboardFormatAvailable(UINT format) {
    return clipboard().data.count(format) > 0 || clipboard().objects.count(format) > 0;
}

// Turns the contents into named byte items for other programs. The clipboard keeps its own blocks
// and objects, so the data can still be read here after the next OpenClipboard.
BOOL CloseClipboard() {
    Clipboard& c = clipboard();
    if (!c.open) return false;
    c.open = false;
    std::vector<user::ClipboardItem> items;
    bool bitmapOffered = false;
    for (const auto& [format, block] : c.data) {
        GlobalLockGuard<BYTE> bytes(block);
        if (!bytes) continue;
        std::size_t size = bytes.bytes();
        if (format == CF_METAFILEPICT) {
            // Other programs take the picture as a placeable metafile.
            if (size < sizeof(METAFILEPICT)) continue;
            METAFILEPICT picture;
            std::memcpy(&picture, bytes.get(), sizeof picture);
            if (auto file = placeableFile(picture); !file.empty()) items.push_back({"image/x-wmf", std::move(file)});
            continue;
        }
        const std::string name = formatName(format);
        // Text and RTF end at their zero byte; other formats lose only the zeros that pad the block.
        if (format == CF_TEXT || format == CF_OEMTEXT || name == "Rich Text Format") {
            // The search for the zero byte is bounded by the block, so text without one is taken
            // whole.
            size = strnlen(reinterpret_cast<const char*>(bytes.get()), size);
        } else if (format != CF_DIB) {
            while (size > 0 && bytes.get()[size - 1] == 0) --size;
        }
        if (format == CF_DIB) {
            if (auto file = bmpFile({bytes.get(), size}); !file.empty()) {
                items.push_back({"image/bmp", std::move(file)});
                bitmapOffered = true;
            }
        }
        // A DIB is offered twice: as a BMP file above and here unchanged under its format name.
        items.push_back({name, std::vector<BYTE>(bytes.get(), bytes.get() + size)});
    }
    // The bitmap object is used only if no DIB has already supplied an image/bmp item, so there is
    // at most one.
    if (auto bitmap = c.objects.find(CF_BITMAP); bitmap != c.objects.end() && !bitmapOffered) {
        if (auto file = bmpFile(dibOf(HBITMAP(bitmap->second))); !file.empty())
            items.push_back({"image/bmp", std::move(file)});
    }
    user::display().setClipboard(std::move(items));
    return true;
}

UINT RegisterClipboardFormat(const char* name) {
    // The atom number serves as the format number, so registering the same name again gives the
    // same format.
    if (!name || !*name) return 0;
    const ATOM atom = GlobalAddAtom(name);
    return atom >= kFirstRegistered ? atom : 0;
}

int GetClipboardFormatName(UINT format, char* name, int count) {
    if (format < kFirstRegistered || !name || count <= 0) return 0;
    const std::string n = GlobalGetAtomName(static_cast<ATOM>(format));
    // The name is cut to leave room for the zero byte, which the returned length does not count.
    const std::size_t len = std::min<std::size_t>(n.size(), count - 1);
    std::memcpy(name, n.data(), len);
    name[len] = 0;
    return static_cast<int>(len);
}

namespace testing {

// Setting a hook replaces the one before, and an empty function removes it. It is called for modal
// dialogs only, from DialogBoxParam.
void OnDialogShown(std::function<void(HWND)> hook) {
    user::hooks().dialogShown = std::move(hook);
}

// The hook gets the message and the title, in that order. A nonzero answer becomes the result of
// MessageBox and no box is made.
void OnMessageBox(std::function<int(const std::string&, const std::string&)> hook) {
    user::hooks().messageBox = std::move(hook);
}

}  // namespace testing

}  // namespace vistrel
