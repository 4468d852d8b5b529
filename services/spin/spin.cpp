// TEVMUS, the spin button: a small control of two halves that tells its dialog SB_LINEUP when the upper half
// is pressed and SB_LINEDOWN for the lower, with WM_VSCROLL as a scroll bar would, and the same by the arrow
// keys while it has the focus.
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"

namespace vistrel {
namespace {

constexpr char kClassName[] = "TEVMUS";

void notify(HWND spin, WPARAM code) {
    SendMessage(GetParent(spin), WM_VSCROLL, code, static_cast<LPARAM>(MAKELONG(0, spin.value())));
    SendMessage(GetParent(spin), WM_VSCROLL, SB_ENDSCROLL, static_cast<LPARAM>(MAKELONG(0, spin.value())));
}

void drawArrow(HDC dc, const RECT& half, bool up) {
    const int cx = (half.left + half.right) / 2;
    const int cy = (half.top + half.bottom) / 2;
    for (int row = 0; row < 3; ++row) {
        const int y = up ? cy - 1 + row : cy + 1 - row;
        MoveTo(dc, cx - row, y);
        LineTo(dc, cx + row + 1, y);
    }
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, HBRUSH{COLOR_BTNFACE + 1});
    FrameRect(dc, &r, HBRUSH{COLOR_WINDOWFRAME + 1});
    const int middle = r.bottom / 2;
    MoveTo(dc, r.left, middle);
    LineTo(dc, r.right, middle);
    drawArrow(dc, RECT{r.left, r.top, r.right, middle}, true);
    drawArrow(dc, RECT{r.left, middle, r.right, r.bottom}, false);
    EndPaint(hwnd, &ps);
}

LRESULT spinProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paint(hwnd);
            return 0;
        case WM_LBUTTONDOWN: {
            RECT r;
            GetClientRect(hwnd, &r);
            const int y = static_cast<SHORT>(HIWORD(lParam));
            notify(hwnd, y < r.bottom / 2 ? SB_LINEUP : SB_LINEDOWN);
            return 0;
        }
        case WM_GETDLGCODE:
            return 1;  // the arrows
        case WM_KEYDOWN:
            if (wParam == VK_UP) notify(hwnd, SB_LINEUP);
            if (wParam == VK_DOWN) notify(hwnd, SB_LINEDOWN);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// 13: registers the class; dialogs that hold the control call it before they are made. Always 1.
extern "C" VISTREL_EXPORT BOOL TEVMUSREGISTER(WORD, WORD) {
    WNDCLASS existing;
    if (GetClassInfo(HINSTANCE{}, kClassName, &existing)) return 1;
    WNDCLASS wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = spinProc;
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc) != 0 ? 1 : 0;
}

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {{13, reinterpret_cast<FARPROC>(&TEVMUSREGISTER)},
                                                                   {0, nullptr}};

}  // namespace vistrel
