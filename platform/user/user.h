// USER: windows and their messages, painting, timers, focus, capture, the caret, scroll bars, controls,
// dialogs, message boxes, menus and the clipboard. Child windows draw into their top-level window's surface,
// clipped to what of them shows.
#pragma once

#include <span>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/types.h"

namespace vistrel {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using LONG_PTR = std::intptr_t;

// GetMessage and PeekMessage fill this in; the loop then hands the same struct to TranslateMessage
// and DispatchMessage.
struct MSG {
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    // The cursor in screen coordinates, unlike the client coordinates that mouse messages pack
    // into lParam.
    POINT pt{};
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    // Both extra sizes are in bytes. The space is reached by indexes from 0 up in the class and
    // window slot functions, so a slot for a LONG_PTR needs sizeof(LONG_PTR) bytes, 8 on a 64-bit
    // build.
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName = nullptr;
    // The struct holds bare pointers and owns neither string; they must stay valid at least for
    // the RegisterClass call.
    const char* lpszClassName = nullptr;
};

// What lParam points to in WM_NCCREATE and WM_CREATE. The members run in the reverse order of
// CreateWindow's arguments, so height comes before width and y before x; positional initialisers
// have to follow that.
struct CREATESTRUCT {
    LPARAM lpCreateParams = 0;
    HINSTANCE hInstance;
    // For a child window this carries the control id instead of a menu, like menuOrId in
    // CreateWindow.
    HMENU hMenu;
    HWND hwndParent;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
};

// BeginPaint fills this in and EndPaint needs the same one back, so keep it unchanged for the
// whole paint.
struct PAINTSTRUCT {
    HDC hdc;
    // Nonzero means the background was not erased, and the painter has to do it.
    BOOL fErase = 0;
    RECT rcPaint{};
};

// The owner's answer to WM_MEASUREITEM is written into the struct itself: the control fills in the
// type, ids and data, and the owner sets the size.
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    LPARAM itemData = 0;
};

// lParam of WM_DRAWITEM. The owner draws one item into hDC within rcItem, and has to leave the
// DC's selected objects as it found them.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    // ODA_ bits tell why the item is drawn, itemState's ODS_ bits how it must look afterwards. A
    // selected item with the focus has state 1 | 16 = 17, so test single bits and do not compare
    // the whole value.
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem{};
    LPARAM itemData = 0;
};

// A sorted owner-drawn list without strings cannot order its items itself, so it sends
// WM_COMPAREITEM with two of them. The owner answers -1, 0 or 1 as the first sorts before, equal
// to or after the second.
struct COMPAREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    HWND hwndItem;
    UINT itemID1 = 0;
    LPARAM itemData1 = 0;
    UINT itemID2 = 0;
    LPARAM itemData2 = 0;
};

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
// The length leaves out the terminating zero, while the room given to WM_GETTEXT includes it:
// "Open" answers 4 but needs a buffer of 5.
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// A handler has to validate the area, normally through BeginPaint and EndPaint. If it just
// returns, the area stays invalid and the message comes again.
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
// A nonzero answer says the background is done; zero leaves it to the painter, who sees it as
// fErase.
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_WININICHANGE = 0x001A;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_COMPAREITEM = 0x0039;
inline constexpr UINT WM_NCCREATE = 0x0081;
// Follows WM_DESTROY and is the last message a window gets, which makes it the place to free state
// that earlier handlers still use.
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCPAINT = 0x0085;
// The dialog's keyboard code asks the focused control which keys it wants for itself; the answer
// is a set of DLGC_ bits.
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
// TranslateMessage makes this from WM_KEYDOWN. A loop that leaves that call out still gets keys
// but no characters.
inline constexpr UINT WM_CHAR = 0x0102;
// The SYS forms come for keys pressed with Alt held. They should reach DefWindowProc when not
// handled, or menu keys stop working.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
// Listed out of numeric order: 0x0019 lies between WM_SHOWWINDOW and WM_WININICHANGE. Search the
// values, not just the neighbours, before adding a message.
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
// Each button has three numbers in the order down, up, double click, and the buttons follow 3
// apart: left from 0x0201, right from 0x0204, middle from 0x0207.
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
// Takes the place of the second button-down of a double click, and goes only to windows whose
// class has CS_DBLCLKS. Other classes see a second plain button-down.
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
// Control messages below count up from here separately for each class, so numbers repeat: WM_USER
// + 1 is DM_SETDEFID, BM_SETCHECK, EM_SETSEL and LB_ADDSTRING. What such a message does depends on
// the class of the window that gets it.
inline constexpr UINT WM_USER = 0x0400;

// Mouse-key state in wParam of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// These are bits that add up: left button with Control held gives 0x0001 | 0x0008 = 0x0009.
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is 0 and cannot be tested with &. An overlapped window is one with both WS_POPUP
// and WS_CHILD clear.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
// This is WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000). Test for a caption with
// (style & WS_CAPTION) == WS_CAPTION, since a window with just a border passes a plain & test.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
// Starts a group of controls that runs up to the next one with this style; arrow keys move within
// the group, Tab goes between WS_TABSTOP controls.
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Works out to 0x00CC0000. WS_VISIBLE is not in it, so a window made with it alone stays hidden
// until ShowWindow.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// A bit of the extended style at GWL_EXSTYLE, not of the style word that CreateWindow takes.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
// The low 16 bits of a style mean different things per class: 0x80 is DS_MODALFRAME for a dialog,
// SS_NOPREFIX for a static and ES_AUTOHSCROLL for an edit.
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x0800;
// With this or CS_HREDRAW, a change of height or width invalidates the whole client area. Without
// them just the newly uncovered part is repainted, which is wrong for centred or scaled content.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;
// Equal to the 16-bit value 0x8000. It asks for a position or size chosen by the system, so it
// must be recognised before any arithmetic on the coordinates.
inline constexpr int CW_USEDEFAULT = -32768;

// Window slots and class slots. Other indexes are byte offsets into the extra bytes.
inline constexpr int GWL_WNDPROC = -4;
// The named slots are negative so that they cannot clash with byte offsets, which start at 0.
inline constexpr int GWW_HINSTANCE = -6;
inline constexpr int GWW_HWNDPARENT = -8;
inline constexpr int GWW_ID = -12;
// The same slot as GWW_ID; the two names serve the Long and the Word functions.
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GCW_HBRBACKGROUND = -10;
// -12 is also GWL_ID. Class and window indexes are separate sets, and the function called decides
// which is meant, so a GCW_ index given to GetWindowWord reads the control id.
inline constexpr int GCW_HCURSOR = -12;
// Replacing the class procedure affects windows created afterwards; GWL_WNDPROC changes one
// existing window.
inline constexpr int GCL_WNDPROC = -24;

// ShowWindow, SetWindowPos, GetWindow, RedrawWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
// Shows the window without activating it, so the focus stays where it is.
inline constexpr int SW_SHOWNA = 8;
// The SWP_NO flags switch parts off: flags 0 moves, sizes and reorders. To move a window and
// nothing else, pass SWP_NOSIZE | SWP_NOZORDER, which is 0x0005; the width, height and after
// arguments are then ignored.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
// Next goes down the Z-order and GW_HWNDPREV up. A loop that destroys or reorders windows has to
// fetch the next one first.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr HWND HWND_TOP{};
// HWND_TOP and HWND_BOTTOM are places for SetWindowPos's after argument, not windows. HWND_TOP
// equals the null handle, so an empty after means the top.
inline constexpr HWND HWND_BOTTOM{1};

// WM_SIZE kinds, WM_ACTIVATE states.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;

// Scroll bars.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
// The codes serve both directions: in WM_HSCROLL the UP forms mean left and the DOWN forms right.
inline constexpr WPARAM SB_LINEUP = 0;
inline constexpr WPARAM SB_LINEDOWN = 1;
inline constexpr WPARAM SB_PAGEUP = 2;
inline constexpr WPARAM SB_PAGEDOWN = 3;
inline constexpr WPARAM SB_THUMBPOSITION = 4;
// Comes repeatedly while the thumb is dragged; SB_THUMBPOSITION comes once, when it is let go. The
// bar does not keep the new place by itself: the handler has to call SetScrollPos.
inline constexpr WPARAM SB_THUMBTRACK = 5;
inline constexpr WPARAM SB_TOP = 6;
inline constexpr WPARAM SB_BOTTOM = 7;
inline constexpr WPARAM SB_ENDSCROLL = 8;
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
inline constexpr UINT ESB_ENABLE_BOTH = 0;
inline constexpr UINT ESB_DISABLE_BOTH = 3;

// System metrics and colours.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// CXVSCROLL is the width of a vertical bar; SM_CYVSCROLL further down is the height of its arrow
// button. The horizontal pair mirrors this.
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
// Width of the area, with SM_CYDOUBLECLK its height, in which a second click still counts as a
// double click.
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// Virtual keys.
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
// The Alt key.
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
// Key codes overlap with characters: 0x25 is VK_LEFT in WM_KEYDOWN but '%' in WM_CHAR. Compare VK_
// values with key messages only.
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F10 = 0x79;

// PeekMessage.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is 0, so removal is decided by this bit; without it a loop sees the same message
// again.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Dialog codes, buttons, statics, edits, list boxes, combo boxes.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
// The control takes every key itself, Tab, Enter and Esc included, so the dialog's own navigation
// stops while it has the focus.
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
// Lets the dialog tell the current default button from the other push buttons
// (DLGC_UNDEFPUSHBUTTON) as it moves the default frame with the focus.
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;
// The ids start at 1. That leaves 0 free for the OnMessageBox test hook, where it stands for the
// default button.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
// The button kinds are numbers, not bits: BS_AUTOCHECKBOX (3) contains the bits of both
// BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). Mask out the kind and compare it as a whole.
inline constexpr DWORD BS_PUSHBUTTON = 0x00;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
inline constexpr DWORD BS_CHECKBOX = 0x02;
// The AUTO kinds change their own check mark on a click. The plain kinds just notify, and the
// owner has to send BM_SETCHECK.
inline constexpr DWORD BS_AUTOCHECKBOX = 0x03;
inline constexpr DWORD BS_RADIOBUTTON = 0x04;
inline constexpr DWORD BS_3STATE = 0x05;
inline constexpr DWORD BS_GROUPBOX = 0x07;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
inline constexpr DWORD BS_OWNERDRAW = 0x0B;
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;
// Zero is a real notification here, so a zero code cannot be read as "no notification".
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_DOUBLECLICKED = 5;
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_BLACKRECT = 0x04;
inline constexpr DWORD SS_GRAYRECT = 0x05;
inline constexpr DWORD SS_BLACKFRAME = 0x07;
inline constexpr DWORD SS_GRAYFRAME = 0x08;
// A true flag, to be combined with the numbered SS_ kinds above. It draws "&" as it stands instead
// of underlining the next letter.
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr DWORD LBS_NOTIFY = 0x0001;
// Placing by order applies to LB_ADDSTRING, whose answer is the index the item got.
// LB_INSERTSTRING puts the item at the given index even in a sorted list.
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;  // each item measured as it is added
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
// Keys go to the owner first as WM_VKEYTOITEM and WM_CHARTOITEM (wParam: key or character in the low word, the
// caret in the high word; lParam: the list). The answer -2 means handled, -1 the list's own handling, 0 and
// above the list's own handling from that item.
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
// Several items selected at once: a click selects one, Shift extends from the anchor, Control toggles one.
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr UINT WM_VKEYTOITEM = 0x002E;
inline constexpr UINT WM_CHARTOITEM = 0x002F;
// Made of WS_BORDER (0x00800000), WS_VSCROLL (0x00200000), LBS_SORT (2) and LBS_NOTIFY (1).
inline constexpr DWORD LBS_STANDARD = 0x00A00003;
inline constexpr UINT LB_ADDSTRING = WM_USER + 1;
inline constexpr UINT LB_INSERTSTRING = WM_USER + 2;
inline constexpr UINT LB_DELETESTRING = WM_USER + 3;
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETSEL = WM_USER + 6;  // wParam: on or off; lParam: the item, or -1 for all
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;
inline constexpr UINT LB_GETSEL = WM_USER + 8;
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;  // of an extended-selection list: the caret
inline constexpr UINT LB_GETTEXT = WM_USER + 10;   // without strings: writes the item data as an LPARAM
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr UINT LB_SELECTSTRING = WM_USER + 13;
inline constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
// Matches the beginning of an item, so "ab" finds "abc"; LB_FINDSTRINGEXACT needs the whole text.
// The search begins after the index in wParam, with -1 for the top.
inline constexpr UINT LB_FINDSTRING = WM_USER + 16;
inline constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
inline constexpr UINT LB_GETSELITEMS = WM_USER + 18;   // wParam: room in lParam's int array; the count written
inline constexpr UINT LB_SELITEMRANGE = WM_USER + 28;  // wParam: on or off; lParam: first and last item
inline constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
inline constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
inline constexpr UINT LB_GETITEMDATA = WM_USER + 26;
inline constexpr UINT LB_SETITEMDATA = WM_USER + 27;
inline constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
inline constexpr UINT LB_GETITEMRECT = WM_USER + 25;
inline constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;
// Index 0 is the first item, so compare answers with LB_ERR and not with zero. Item data of -1
// looks the same as this error.
inline constexpr LRESULT LB_ERR = -1;
// Tells of the user's choice and needs LBS_NOTIFY; LB_SETCURSEL does not cause it, so code that
// selects an item has to do the follow-up work itself.
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
// Contains the bit of CBS_DROPDOWN (2), so a plain & test cannot tell the two apart; compare the
// low two bits with 3.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_SORT = 0x0100;
// The combo box bits differ from the list box ones: LBS_HASSTRINGS is 0x0040, and LBS_SORT (2)
// would mean CBS_DROPDOWN here.
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr UINT CB_GETEDITSEL = WM_USER + 0;
// Not the list box number: WM_USER + 3 sent to a list box is LB_DELETESTRING.
inline constexpr UINT CB_ADDSTRING = WM_USER + 3;
inline constexpr UINT CB_DELETESTRING = WM_USER + 4;
inline constexpr UINT CB_GETCOUNT = WM_USER + 6;
inline constexpr UINT CB_GETCURSEL = WM_USER + 7;
inline constexpr UINT CB_GETLBTEXT = WM_USER + 8;
inline constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
inline constexpr UINT CB_INSERTSTRING = WM_USER + 10;
inline constexpr UINT CB_RESETCONTENT = WM_USER + 11;
inline constexpr UINT CB_FINDSTRING = WM_USER + 12;
inline constexpr UINT CB_SELECTSTRING = WM_USER + 13;
inline constexpr UINT CB_SETCURSEL = WM_USER + 14;
inline constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
inline constexpr UINT CB_GETITEMDATA = WM_USER + 16;
inline constexpr UINT CB_SETITEMDATA = WM_USER + 17;
inline constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
inline constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT ODA_SELECT = 2;
inline constexpr UINT ODA_FOCUS = 4;
inline constexpr UINT ODS_SELECTED = 1;
inline constexpr UINT ODS_DISABLED = 4;
inline constexpr UINT ODS_FOCUS = 16;

// Message boxes.
inline constexpr UINT MB_OK = 0x0000;
// A type is built from hex digits: buttons in the lowest, then icon, default button and modality.
// MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 gives 0x0124.
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
// 0x30 holds the bits of both MB_ICONHAND and MB_ICONQUESTION, so the icon digit has to be masked
// and compared, not tested bit by bit.
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;

// Menus.
inline constexpr UINT MF_STRING = 0x0000;
// MF_STRING, MF_BYCOMMAND, MF_ENABLED and MF_UNCHECKED are all 0: they name the absence of other
// flags and cannot be tested with &.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;
// The item argument then is an index from 0 in which separators count too; without this flag it is
// a command id.
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;

// Clipboard formats.
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_OEMTEXT = 7;
// One memory block: the bitmap header, then the colour table, then the bits.
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;

// Cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;

// Everything runs off-screen unless the host asks for the display before its first window: true when windows
// will then be real X11 windows, false when no display can be reached.
VISTREL_EXPORT bool UseRealDisplay();
// Whether the display has been opened, real or off-screen; asking does not open it.
VISTREL_EXPORT bool DisplayChosen();

// Classes and windows.
VISTREL_EXPORT ATOM RegisterClass(const WNDCLASS* wc);
// The name goes with the instance that registered the class, so both have to match.
VISTREL_EXPORT BOOL UnregisterClass(const char* name, HINSTANCE instance);
VISTREL_EXPORT BOOL GetClassInfo(HINSTANCE instance, const char* name, WNDCLASS* out);
VISTREL_EXPORT int GetClassName(HWND hwnd, char* name, int count);
// For a WS_CHILD window menuOrId is the control id that GetDlgCtrlID answers; for others it is the
// menu. WM_NCCREATE and WM_CREATE are handled before this returns, so a window procedure cannot
// yet rely on the caller having stored the handle.
VISTREL_EXPORT HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                                 int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPARAM param);
// Child windows are destroyed with it, so their handles must not be used afterwards either.
VISTREL_EXPORT BOOL DestroyWindow(HWND hwnd);
VISTREL_EXPORT BOOL IsWindow(HWND hwnd);
VISTREL_EXPORT BOOL IsChild(HWND parent, HWND hwnd);
VISTREL_EXPORT HWND GetParent(HWND hwnd);
VISTREL_EXPORT HWND SetParent(HWND hwnd, HWND parent);
VISTREL_EXPORT HWND GetWindow(HWND hwnd, UINT relation);
VISTREL_EXPORT HWND GetTopWindow(HWND hwnd);
VISTREL_EXPORT HWND GetDesktopWindow();
// The callback answers nonzero to go on and zero to stop.
VISTREL_EXPORT BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data);
VISTREL_EXPORT BOOL EnumTaskWindows(HINSTANCE task, WNDENUMPROC proc, LPARAM data);
VISTREL_EXPORT HWND WindowFromPoint(POINT screen);
// Takes client coordinates of parent, whereas WindowFromPoint takes screen coordinates.
VISTREL_EXPORT HWND ChildWindowFromPoint(HWND parent, POINT client);
VISTREL_EXPORT LONG_PTR GetWindowLong(HWND hwnd, int index);
// Answers the old value. Code that replaces GWL_WNDPROC must keep it and pass unhandled messages
// on through CallWindowProc.
VISTREL_EXPORT LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
// The Word forms take and answer a LONG_PTR like the Long forms, so their signatures do not cut a
// value to 16 bits.
VISTREL_EXPORT LONG_PTR GetWindowWord(HWND hwnd, int index);
VISTREL_EXPORT LONG_PTR SetWindowWord(HWND hwnd, int index, LONG_PTR value);
VISTREL_EXPORT LONG_PTR GetClassLong(HWND hwnd, int index);
VISTREL_EXPORT LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value);
VISTREL_EXPORT LONG_PTR GetClassWord(HWND hwnd, int index);
VISTREL_EXPORT LONG_PTR SetClassWord(HWND hwnd, int index, LONG_PTR value);
VISTREL_EXPORT int GetDlgCtrlID(HWND hwnd);
VISTREL_EXPORT BOOL SetProp(HWND hwnd, const char* name, LONG_PTR value);
VISTREL_EXPORT LONG_PTR GetProp(HWND hwnd, const char* name);
VISTREL_EXPORT LONG_PTR RemoveProp(HWND hwnd, const char* name);
VISTREL_EXPORT void SetWindowText(HWND hwnd, const char* text);
// count is the whole buffer, terminating zero included; longer text is cut to fit.
VISTREL_EXPORT int GetWindowText(HWND hwnd, char* text, int count);
VISTREL_EXPORT int GetWindowTextLength(HWND hwnd);
VISTREL_EXPORT BOOL ShowWindow(HWND hwnd, int how);
VISTREL_EXPORT BOOL IsWindowVisible(HWND hwnd);
VISTREL_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
VISTREL_EXPORT BOOL IsWindowEnabled(HWND hwnd);
VISTREL_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
VISTREL_EXPORT BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
VISTREL_EXPORT BOOL BringWindowToTop(HWND hwnd);
VISTREL_EXPORT void GetClientRect(HWND hwnd, RECT* r);
VISTREL_EXPORT void GetWindowRect(HWND hwnd, RECT* r);
VISTREL_EXPORT void ClientToScreen(HWND hwnd, POINT* p);
VISTREL_EXPORT void ScreenToClient(HWND hwnd, POINT* p);
// A null handle stands for the screen. A RECT can be converted as two points with count 2.
VISTREL_EXPORT void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
VISTREL_EXPORT LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
VISTREL_EXPORT LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
VISTREL_EXPORT LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
VISTREL_EXPORT int GetSystemMetrics(int index);
VISTREL_EXPORT COLORREF GetSysColor(int index);
VISTREL_EXPORT HCURSOR LoadCursor(HINSTANCE instance, int id);
// Answers the previous cursor, so that a wait cursor can be put back afterwards.
VISTREL_EXPORT HCURSOR SetCursor(HCURSOR cursor);
VISTREL_EXPORT HCURSOR GetCursor();
// Works as a counter, not a switch: each hiding call needs its own showing call.
VISTREL_EXPORT int ShowCursor(BOOL show);
VISTREL_EXPORT BOOL GetCursorPos(POINT* p);
VISTREL_EXPORT HICON LoadIcon(HINSTANCE instance, int id);
VISTREL_EXPORT BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
VISTREL_EXPORT void MessageBeep(UINT type);
// Milliseconds in a DWORD, which wraps after about 49.7 days. Subtract unsigned and compare the
// difference: 5 - 0xFFFFFFFB gives 10, where comparing the two times directly would fail.
VISTREL_EXPORT DWORD GetTickCount();
VISTREL_EXPORT DWORD GetCurrentTime();

// Painting.
VISTREL_EXPORT HDC GetDC(HWND hwnd);
VISTREL_EXPORT HDC GetWindowDC(HWND hwnd);
// Pairs with GetDC and GetWindowDC. A DC from BeginPaint goes back through EndPaint instead.
VISTREL_EXPORT int ReleaseDC(HWND hwnd, HDC dc);
VISTREL_EXPORT HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
VISTREL_EXPORT void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Marks an area and draws nothing: WM_PAINT follows later, or at once through UpdateWindow. A null
// r means the whole client area.
VISTREL_EXPORT void InvalidateRect(HWND hwnd, const RECT* r, BOOL erase);
VISTREL_EXPORT void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
VISTREL_EXPORT void ValidateRect(HWND hwnd, const RECT* r);
VISTREL_EXPORT BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL erase);
// Copies the area still to be painted, in client coordinates, into region; answers its kind.
VISTREL_EXPORT int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
VISTREL_EXPORT int ExcludeUpdateRgn(HDC dc, HWND hwnd);
VISTREL_EXPORT void UpdateWindow(HWND hwnd);
// Positive dx moves right and positive dy down. The strip uncovered becomes invalid, so only that
// part needs painting.
VISTREL_EXPORT void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

// Messages.
VISTREL_EXPORT LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so lParam must not point to the caller's locals;
// SendMessage waits and may carry such pointers.
VISTREL_EXPORT BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
VISTREL_EXPORT void PostQuitMessage(int code);
// Waits for a message and answers zero for WM_QUIT, which ends the usual loop. With first and last
// both 0 there is no filter.
VISTREL_EXPORT BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// Does not wait, and its answer just says whether there was a message. WM_QUIT gets no special
// answer, so the caller has to look for it, as the testing Pump does.
VISTREL_EXPORT BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
VISTREL_EXPORT BOOL TranslateMessage(const MSG* msg);
VISTREL_EXPORT LRESULT DispatchMessage(const MSG* msg);
VISTREL_EXPORT void WaitMessage();
VISTREL_EXPORT BOOL InSendMessage();
VISTREL_EXPORT BOOL GetInputState();
VISTREL_EXPORT UINT SetTimer(HWND hwnd, UINT id, UINT ms, TIMERPROC proc);
VISTREL_EXPORT BOOL KillTimer(HWND hwnd, UINT id);

// Focus, capture, activation, keyboard state, the caret.
VISTREL_EXPORT HWND SetFocus(HWND hwnd);
VISTREL_EXPORT HWND GetFocus();
VISTREL_EXPORT HWND SetActiveWindow(HWND hwnd);
VISTREL_EXPORT HWND GetActiveWindow();
VISTREL_EXPORT HWND SetCapture(HWND hwnd);
VISTREL_EXPORT void ReleaseCapture();
VISTREL_EXPORT HWND GetCapture();
// The sign bit says the key is down, so test for a value below 0; the lowest bit is the toggle
// state.
VISTREL_EXPORT SHORT GetKeyState(int key);
// There is one caret for all windows, so make it on WM_SETFOCUS and destroy it on WM_KILLFOCUS. It
// starts hidden until ShowCaret.
VISTREL_EXPORT void CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
VISTREL_EXPORT void DestroyCaret();
VISTREL_EXPORT void HideCaret(HWND hwnd);
VISTREL_EXPORT void ShowCaret(HWND hwnd);
VISTREL_EXPORT void SetCaretPos(int x, int y);
VISTREL_EXPORT void GetCaretPos(POINT* p);
VISTREL_EXPORT UINT GetCaretBlinkTime();

// Scroll bars: SB_CTL addresses a scroll-bar control.
VISTREL_EXPORT int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
VISTREL_EXPORT int GetScrollPos(HWND hwnd, int bar);
VISTREL_EXPORT void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
VISTREL_EXPORT void GetScrollRange(HWND hwnd, int bar, int* min, int* max);
VISTREL_EXPORT BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);
VISTREL_EXPORT void ShowScrollBar(HWND hwnd, int bar, BOOL show);

// Menus. An item's text may hold "&" before its mnemonic and a tab before the name of its shortcut key.
VISTREL_EXPORT HMENU CreateMenu();
VISTREL_EXPORT HMENU CreatePopupMenu();
VISTREL_EXPORT BOOL DestroyMenu(HMENU menu);
// For MF_POPUP, item is the popup's handle value.
VISTREL_EXPORT BOOL AppendMenu(HMENU menu, UINT flags, UINT item, const char* text);
VISTREL_EXPORT BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT item, const char* text);
VISTREL_EXPORT BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT item, const char* text);
// Also destroys a popup attached to the item, while RemoveMenu just detaches it and leaves the
// caller to destroy or reuse it.
VISTREL_EXPORT BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
VISTREL_EXPORT BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
VISTREL_EXPORT int CheckMenuItem(HMENU menu, UINT item, UINT flags);
VISTREL_EXPORT BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
VISTREL_EXPORT int GetMenuItemCount(HMENU menu);
VISTREL_EXPORT UINT GetMenuItemID(HMENU menu, int position);
VISTREL_EXPORT UINT GetMenuState(HMENU menu, UINT item, UINT flags);
VISTREL_EXPORT int GetMenuString(HMENU menu, UINT item, char* text, int count, UINT flags);
VISTREL_EXPORT HMENU GetSubMenu(HMENU menu, int position);
VISTREL_EXPORT BOOL SetMenu(HWND hwnd, HMENU menu);
VISTREL_EXPORT HMENU GetMenu(HWND hwnd);
VISTREL_EXPORT void DrawMenuBar(HWND hwnd);
// Shows the menu at a screen point until an item is chosen (then WM_COMMAND goes to owner) or it is dismissed.
VISTREL_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* r);

// Shortcut keys as a constant table: a key down that matches sends WM_COMMAND with the command to hwnd.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
// With FVIRTKEY set, key is a virtual key code, otherwise a character. Ctrl+Z as a virtual key has
// fVirt 0x01 | 0x08 = 0x09 and key 'Z'.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
// A nonzero answer means the key was used up; the loop must then skip TranslateMessage and
// DispatchMessage, or the key is also typed.
VISTREL_EXPORT int TranslateAccelerator(HWND hwnd, std::span<const ACCEL> table, const MSG* msg);

// Text drawing of USER.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
// Vertical placing with this or DT_BOTTOM takes effect only together with DT_SINGLELINE.
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
// Draws nothing and changes r to the size the text needs, so pass a copy if the original rectangle
// is still wanted.
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
VISTREL_EXPORT int DrawText(HDC dc, const char* text, int count, RECT* r, UINT format);

// ANSI (Windows-1252) letters and their cases.
VISTREL_EXPORT BOOL IsCharAlpha(char c);
VISTREL_EXPORT BOOL IsCharAlphaNumeric(char c);
VISTREL_EXPORT BOOL IsCharUpper(char c);
VISTREL_EXPORT BOOL IsCharLower(char c);
// Changes the text in place over count bytes and needs no terminating zero.
VISTREL_EXPORT UINT AnsiUpperBuff(char* text, UINT count);
VISTREL_EXPORT UINT AnsiLowerBuff(char* text, UINT count);

// Strings of a module: a table the module registers for itself (string id -> text).
struct StringEntry {
    UINT id;
    const char* text;
};
VISTREL_EXPORT void RegisterStrings(HINSTANCE module, std::span<const StringEntry> strings);
// size counts the terminating zero, so a buffer of 16 holds 15 characters.
VISTREL_EXPORT int LoadString(HINSTANCE module, UINT id, char* buffer, int size);

// Monochrome bitmaps of a module, likewise: rows of bits, most significant first, each row a whole number of
// WORDs. The table stays the module's; LoadBitmap makes a new bitmap from it, or none for an unknown id.
struct BitmapEntry {
    UINT id;
    int width, height;
    // A row takes ((width + 15) / 16) * 2 bytes: a width of 17 needs 4 bytes, and with height 10
    // the table must hold 40.
    const BYTE* bits;
};
VISTREL_EXPORT void RegisterBitmaps(HINSTANCE module, std::span<const BitmapEntry> bitmaps);
VISTREL_EXPORT HBITMAP LoadBitmap(HINSTANCE module, UINT id);

}  // namespace vistrel
