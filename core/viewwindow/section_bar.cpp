// The section bar: previous and next buttons and the section's name, left of the horizontal scroll bar, shown
// once a file turns out to have more than one section. A held button follows the pointer; releasing it inside
// changes the section.
#include "core/viewwindow/section_bar.h"

#include <algorithm>

namespace vistrel::view {
namespace {

// Places the bar's buttons and name box, paints them and turns mouse input into section changes.
// layoutSectionBar stores the rectangles in v.bar, and painting and hit testing both read them
// there, so it has to run before either. sectionBarMouse does no drawing itself: it changes the
// held button and pointerInside and invalidates the window, and the next paintSectionBar derives
// the pressed look from those two fields.
constexpr int kNameBoxChars = 30;

// The frame lines lie one pixel outside r, above and below, and the shadow runs along r.right and
// r.bottom themselves. LineTo leaves out its end point, hence the extra pixel on the right.
void raisedEdges(HDC dc, const RECT& r) {
    const HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    const HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    const HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    HPEN old = SelectObject(dc, frame);
    MoveTo(dc, r.left, r.top - 1);
    LineTo(dc, r.right + 1, r.top - 1);
    MoveTo(dc, r.left, r.bottom + 1);
    LineTo(dc, r.right + 1, r.bottom + 1);
    SelectObject(dc, white);
    MoveTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.top);
    SelectObject(dc, shadow);
    MoveTo(dc, r.left, r.bottom);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.right, r.top - 1);
    MoveTo(dc, r.left + 1, r.bottom - 1);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.right - 1, r.top);
    // The old pen goes back first, because a pen still selected into a DC must not be deleted.
    SelectObject(dc, old);
    DeleteObject(white);
    DeleteObject(shadow);
    DeleteObject(frame);
}

// A small solid triangle pointing left or right, in place of the buttons' arrow pictures.
void arrow(HDC dc, const RECT& r, bool left, int shift) {
    const int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
    const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    const HPEN old = SelectObject(dc, pen);
    // Four vertical lines of 1, 3, 5 and 7 pixels. For the left arrow they run from the tip at cx
    // - 2 to cx + 1; for the right one from the tip at cx + 1 back to cx - 2.
    for (int i = 0; i < 4; ++i) {
        const int x = left ? cx - 2 + i : cx + 1 - i;
        MoveTo(dc, x, cy - i);
        LineTo(dc, x, cy + i + 1);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void drawButton(HDC dc, const RECT& r, bool left, bool pressed) {
    FillRect(dc, &r, HBRUSH{COLOR_BTNFACE + 1});
    if (pressed) {
        const HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        const HPEN old = SelectObject(dc, shadow);
        MoveTo(dc, r.left, r.bottom - 1);
        LineTo(dc, r.left, r.top);
        LineTo(dc, r.right, r.top);
        SelectObject(dc, old);
        DeleteObject(shadow);
    } else {
        raisedEdges(dc, r);
    }
    arrow(dc, r, left, pressed ? 1 : 0);
}

// The right and bottom edges are outside, so the pixel column between the two buttons belongs to
// neither.
bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

int sectionBarWidth(const ViewContext& v, int cx) {
    if (!v.sectionBarShown) return 0;
    // What the scroll bar's two arrows and the vertical bar need is kept free. With both metrics
    // 17 and characters 7 wide, cx = 300 gives min(210, 252) = 210, cx = 200 gives 152, and cx =
    // 40 gives -8, raised to 0.
    const int w = GetSystemMetrics(SM_CXHSCROLL), vw = GetSystemMetrics(SM_CXVSCROLL);
    // On a narrow window the bar is cut, and never to less than nothing.
    return std::max(0, std::min(kNameBoxChars * v.statusCharWidth, cx - 2 * w - vw + 3));
}

void layoutSectionBar(ViewContext& v, int width, int y) {
    SectionBar& s = v.bar;
    const int h = GetSystemMetrics(SM_CYHSCROLL);
    // The one-pixel insets leave room for the frame lines of raisedEdges: with h = 17 and y = 100
    // the rectangle runs from 101 to 115 and the frame takes rows 100 and 116.
    s.previous = RECT{0, y + 1, h, y + h - 2};
    s.next = RECT{s.previous.right + 1, y + 1, s.previous.right + 1 + h, y + h - 2};
    // Only the name gives way on a narrow bar. With h = 17 the next button ends at 35, so a width
    // of 35 or less drops the name.
    s.nameShown = s.next.right < width;
    s.name = s.nameShown ? RECT{s.next.right + 1, y + 1, width - 2, y + h - 2} : RECT{};
}

void paintSectionBar(ViewContext& v, HDC dc) {
    if (!v.sectionBarShown) return;
    const SectionBar& s = v.bar;
    const HFONT old = SelectObject(dc, v.statusFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (s.nameShown) {
        FillRect(dc, &s.name, HBRUSH{COLOR_BTNFACE + 1});
        raisedEdges(dc, s.name);
        RECT text = s.name;
        // DT_NOPREFIX keeps an ampersand in a section's name from becoming an underline.
        DrawText(dc, v.sectionName.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    drawButton(dc, s.previous, true, s.held == SectionBar::Held::Previous && s.pointerInside);
    drawButton(dc, s.next, false, s.held == SectionBar::Held::Next && s.pointerInside);
    SelectObject(dc, old);
}

void sectionBarMouse(ViewContext& v, UINT message, POINT p) {
    SectionBar& s = v.bar;
    if (!v.sectionBarShown) return;
    switch (message) {
        case WM_LBUTTONDOWN:
            if (inside(s.previous, p))
                s.held = SectionBar::Held::Previous;
            else if (inside(s.next, p))
                s.held = SectionBar::Held::Next;
            else
                return;
            // With the capture, moves and the release still arrive when the pointer has left the
            // window; otherwise the button could stay held.
            SetCapture(v.window);
            s.pointerInside = true;
            break;
        case WM_MOUSEMOVE: {
            if (s.held == SectionBar::Held::None) return;
            const bool now = inside(s.held == SectionBar::Held::Previous ? s.previous : s.next, p);
            // Repaints only when the pointer crosses the held button's edge, not on every move.
            if (now == s.pointerInside) return;
            s.pointerInside = now;
            break;
        }
        case WM_LBUTTONUP: {
            if (s.held == SectionBar::Held::None) return;
            ReleaseCapture();
            // The state is copied and cleared before changeSection runs, so the bar is already
            // idle and its button raised when the section changes.
            const SectionBar::Held held = s.held;
            const bool wasInside = s.pointerInside;
            s.held = SectionBar::Held::None;
            s.pointerInside = false;
            InvalidateRect(v.window, nullptr, 0);
            if (!wasInside) return;
            // The test against 0 matters because 0 - 1 would become 65535 as a WORD. At the other
            // end, only sections that read-ahead has already reached can be chosen.
            if (held == SectionBar::Held::Previous && v.currentSection > 0) changeSection(v, v.currentSection - 1);
            if (held == SectionBar::Held::Next && v.currentSection < v.lastSectionRead)
                changeSection(v, v.currentSection + 1);
            return;
        }
        default:
            return;
    }
    InvalidateRect(v.window, nullptr, 0);
}

}  // namespace vistrel::view
