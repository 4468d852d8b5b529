// The display window of a drawing: scale and mapping, scrolling, the progressive pass, selection and zoom.
#include "engines/vector/view.h"

#include "engines/vector/dc_guards.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/user/user.h"
#include "services/background/background.h"

namespace vistrel::vec {
namespace {

// Shows a drawing in its window and answers scrolling, selecting, zooming and palette changes.
// Arriving data goes through dataStep, which sets the view up once and feeds the running pass;
// paint starts such a pass, ticks carry it on, and stopPass gives its context back. resetScroll
// derives the picture's extents from the size mode and zoom, and updateScrollBars must follow it,
// since scrolling is held within the ranges worked out there. The selection is an inverted
// outline, so it has to be drawn a second time at the same place to vanish.
constexpr int kLineStep = 8;

RECT normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

HWND parentOf(HWND window) {
    return window ? GetParent(window) : HWND{};
}

}  // namespace

VectorView::VectorView(EngineInstanceHeader& header)
    : header_(header), picture_(header.filterBlock, header.currentSection, header.formatId) {}

VectorView::~VectorView() {
    // The pass goes first: ending it puts a shown outline back on the window, and clearSelection
    // then takes that outline off.
    stopPass();
    clearSelection();
    unregisterTicks();
}

void VectorView::start() {
    selection_ = Selection{};
    scale_ = ScaleState{};
    scroll_ = POINT{};
    setUpDone_ = false;
    // Without a context the screen's figures stay as they were.
    if (const HDC dc = GetDC(header_.displayChild)) {
        screen_.pixelsPerInchX = GetDeviceCaps(dc, LOGPIXELSX);
        screen_.pixelsPerInchY = GetDeviceCaps(dc, LOGPIXELSY);
        screen_.paletteSize = GetDeviceCaps(dc, SIZEPALETTE);
        screen_.width = GetDeviceCaps(dc, HORZRES);
        screen_.height = GetDeviceCaps(dc, VERTRES);
        ReleaseDC(header_.displayChild, dc);
    }
    RECT client{};
    GetClientRect(header_.displayChild, &client);
    client_ = SIZE{client.right, client.bottom};
    if (const HWND parent = parentOf(header_.displayChild)) SendMessage(parent, 2129, 1, 0);
    // The wait cursor stays until the header is read and the picture is set up.
    if (header_.displayChild) SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
    dataStep();
}

void VectorView::moreData() {
    dataStep();
}

// Runs on each arrival of data and does its work once the picture reports something new. The first
// such call also sets the view up, before any pass is fed.
void VectorView::dataStep() {
    if (picture_.complete() && setUpDone_) return;
    if (!picture_.refresh()) return;
    if (!setUpDone_) setUp();
    // A pass on screen plays at once what the step brought.
    if (pass_) {
        // Plays until the pass has caught up with the chunks there are; it ends for good only when
        // the picture is complete.
        while (pass_ && !pass_->step()) {
        }
        if (pass_ && picture_.complete()) stopPass();
    }
}

void VectorView::setUp() {
    // Set first, so that dataStep does not come here again.
    setUpDone_ = true;
    realizeSectionPalette(false);
    // The extents must exist before updateScrollBars compares them with the window; it enables
    // again those bars that have something to scroll.
    resetScroll();
    if (header_.horizontalScrollBar) EnableScrollBar(header_.horizontalScrollBar, SB_CTL, ESB_DISABLE_BOTH);
    if (header_.verticalScrollBar) EnableScrollBar(header_.verticalScrollBar, SB_CTL, ESB_DISABLE_BOTH);
    SetCursor(LoadCursor(HINSTANCE{}, IDC_ARROW));
    updateScrollBars();
    // The paint this brings about starts the first pass.
    InvalidateRect(header_.displayChild, nullptr, 0);
}

ScaleInput VectorView::scaleInput() const {
    const Drawing& d = picture_.drawing();
    return ScaleInput{static_cast<int>(options().sizeMode),
                      d.width,
                      d.height,
                      client_.cx,
                      client_.cy,
                      d.unitsX,
                      d.unitsY,
                      screen_.pixelsPerInchX,
                      screen_.pixelsPerInchY};
}

// Works out the picture's extents and goes back to its left-top corner. A zoom of 0 is zoomAt's
// request to fit the selection, which becomes a new base at zoom 1. Otherwise the base comes from
// the size mode, or stays as it is while zoomed.
void VectorView::resetScroll() {
    if (scale_.zoom == 0) {
        const RECT& s = selection_.rect;
        scale_.base = zoomOntoSelection(scale_.viewport, s.right - s.left, s.bottom - s.top, client_.cx, client_.cy);
        scale_.zoom = 1;
    } else if (!scale_.zoomed) {
        scale_.base = baseExtents(scaleInput());
    }
    // A base of 400 by 300 at zoom 3 hands 1200 by 900 to cutExtents. The products are made in 64
    // bits, so a large zoom cannot overflow them.
    scale_.viewport = cutExtents(static_cast<long long>(scale_.base.x) * scale_.zoom,
                                 static_cast<long long>(scale_.base.y) * scale_.zoom);
    scroll_ = POINT{};
}

void VectorView::setMapping(HDC dc) const {
    const Drawing& d = picture_.drawing();
    const POINT e = d.windowExtent();
    // The mode must be set before the extents, which other modes ignore. An extent of 0 is
    // replaced by 1.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, e.x ? e.x : 1, e.y ? e.y : 1);
    const POINT v = d.pictureViewport(scale_.viewport);
    SetViewportExt(dc, v.x ? v.x : 1, v.y ? v.y : 1);
    SetWindowOrg(dc, d.box.left, d.box.top);
    // The negative origin moves the picture left and up by the scroll, so the part scrolled to
    // stands at the window's corner.
    SetViewportOrg(dc, -scroll_.x, -scroll_.y);
}

void VectorView::updateScrollBars() {
    const auto one = [&](HWND bar, int scaled, int client, int& range, int& position) {
        // Stored even when there is no bar, because scrollTo and key work from it. A picture 1200
        // wide in a window of 500 gives a range of 700.
        range = std::max(0, scaled - client);
        if (!bar) return;
        if (range > 0) {
            // position refers to scroll_, so a scroll past the new range is cut here as well as on
            // the bar.
            position = std::min(position, range);
            EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
            SetScrollRange(bar, SB_CTL, 0, range, 0);
            SetScrollPos(bar, SB_CTL, position, 1);
        } else {
            position = 0;
            SetScrollRange(bar, SB_CTL, 0, 0, 0);
            SetScrollPos(bar, SB_CTL, 0, 1);
            EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
        }
    };
    one(header_.horizontalScrollBar, scale_.viewport.x, client_.cx, range_.x, scroll_.x);
    one(header_.verticalScrollBar, scale_.viewport.y, client_.cy, range_.y, scroll_.y);
}

void VectorView::registerTicks() {
    // registered_ keeps the registration single, so one unregisterTicks undoes it however many
    // passes or drags asked for ticks.
    if (!registered_ && header_.displayChild) BKREGISTER(header_.displayChild, 1);
    registered_ = header_.displayChild ? true : registered_;
}

void VectorView::unregisterTicks() {
    if (registered_) BKUNREGISTER(header_.displayChild);
    registered_ = false;
}

void VectorView::readOneStep() {
    // Sent and not posted, so the parent has dealt with the request when this returns.
    if (const HWND parent = parentOf(header_.displayChild)) SendMessage(parent, kEngineReadAhead, 0, 0);
}

bool VectorView::drawWhole(HDC dc, PlayMode mode, const std::optional<RECT>& area) {
    const bool wasRunning = pass_ != nullptr;
    stopPass();
    picture_.drawWhole(PassArea{dc, mode, area, header_.screenIC, &dynamic_}, [this] { readOneStep(); });
    // The pass was cut short and may have left its area part drawn, so the window is painted
    // afresh.
    if (wasRunning) InvalidateRect(header_.displayChild, nullptr, 1);
    return true;
}

void VectorView::paint() {
    const HWND w = header_.displayChild;
    // The whole window is made invalid before BeginPaint, so that rcPaint also covers what the
    // stopped pass had not yet drawn.
    if (pass_) {
        stopPass();
        InvalidateRect(w, nullptr, 1);
    }
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(w, &ps);
    if (!dc || !picture_.headerRead() || scale_.empty()) {
        // The pair of calls is needed even with nothing to draw; otherwise the area stays invalid
        // and the paint message comes again.
        EndPaint(w, &ps);
        return;
    }
    if (dragTicks_) {
        // While a drag scrolls by itself the picture is drawn at once, and the band over it.
        const int saved = SaveDC(dc);
        setMapping(dc);
        picture_.drawWhole(PassArea{dc, PlayMode::Screen, ps.rcPaint, header_.screenIC, &dynamic_}, nullptr);
        RestoreDC(dc, saved);
        EndPaint(w, &ps);
        drawOutline();
        return;
    }
    // The paint's context ends here, while a pass lives on over many ticks and takes a context of
    // its own.
    EndPaint(w, &ps);
    startPass(ps.rcPaint);
}

// The context taken here is held until stopPass, which restores and releases it. The first step
// runs at once and later ones come with the ticks.
void VectorView::startPass(const RECT& area) {
    passDc_ = GetDC(header_.displayChild);
    if (!passDc_) return;
    const RECT box = normalised(area);
    // Remembered for scrollTo, which has this area painted again if it cuts the pass short.
    passArea_ = box;
    // The area is in window pixels, so it clips before setMapping makes the context count in
    // drawing units.
    clipTo(passDc_, box);
    passSaved_ = SaveDC(passDc_);
    setMapping(passDc_);
    pass_ = std::make_unique<Picture::Pass>(picture_,
                                            PassArea{passDc_, PlayMode::Screen, box, header_.screenIC, &dynamic_});
    registerTicks();
    stepPass();
}

void VectorView::stepPass() {
    if (!pass_) return;
    const bool caughtUp = pass_->step();
    // Having caught up is not the end: while chunks are still to come the pass stays open and
    // waits for them.
    if (caughtUp && picture_.complete()) stopPass();
}

void VectorView::stopPass() {
    if (!pass_) return;
    // The pass goes before its context is restored and released, since it plays into that context.
    pass_.reset();
    RestoreDC(passDc_, passSaved_);
    ReleaseDC(header_.displayChild, passDc_);
    passDc_ = HDC{};
    // The picture has been drawn over the outline, so it is put back.
    if (selection_.shown) drawOutline();
    // A drag that scrolls by itself still needs the ticks.
    if (!dragTicks_) unregisterTicks();
}

void VectorView::tick() {
    // A pointer held still past the edge sends no messages, so each tick makes a move from the
    // cursor's present place and the scrolling goes on.
    if (selection_.dragging && dragTicks_) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(header_.displayChild, &p);
        mouse(WM_MOUSEMOVE, MK_LBUTTON, p.x, p.y);
        return;
    }
    if (!pass_) {
        unregisterTicks();
        return;
    }
    // Counted before the step, so the test below compares with what the pass could have played:
    // with 4 chunks made, a next chunk of 4 or more asks for another.
    const WORD before = picture_.source().chunksMade();
    stepPass();
    // A pass that has played all there is asks for more itself, so that a host without background reading
    // still sees the whole picture.
    if (pass_ && pass_->nextChunk() >= before && !picture_.complete()) {
        readOneStep();
        picture_.refresh();
    }
}

void VectorView::resize(int width, int height) {
    if (!picture_.headerRead()) return;
    client_ = SIZE{width, height};
    // Here the picture's size does not depend on the window, so the extents stay and just the
    // scroll may have to give way: a picture 1200 wide scrolled to 600 in a window of 800 goes
    // back to 400.
    if (options().sizeMode == static_cast<WORD>(SizeMode::Original) || scale_.zoomed) {
        const POINT cut{std::min(scroll_.x, std::max(0, scale_.viewport.x - width)),
                        std::min(scroll_.y, std::max(0, scale_.viewport.y - height))};
        if (!(cut == scroll_)) {
            scroll_ = cut;
            InvalidateRect(header_.displayChild, nullptr, 1);
        }
    } else {
        // The selection is kept in picture pixels, which mean another place once the scale follows
        // the new window.
        clearSelection();
        resetScroll();
        InvalidateRect(header_.displayChild, nullptr, 1);
    }
    updateScrollBars();
}

// Holds the position within the ranges from updateScrollBars and does nothing if it is the present
// one. The new scroll is stored before UpdateWindow, because painting the uncovered strip maps
// through it.
void VectorView::scrollTo(POINT position) {
    position.x = std::clamp(position.x, 0, std::max(0, range_.x));
    position.y = std::clamp(position.y, 0, std::max(0, range_.y));
    if (position == scroll_) return;
    const POINT old = scroll_;
    if (selection_.dragging) {
        // The band's pixels scroll with the window; its corners follow them.
        for (POINT* corner : {&selection_.start, &selection_.corner}) {
            corner->x -= position.x - old.x;
            corner->y -= position.y - old.y;
        }
    }
    scroll_ = position;
    if (pass_) {
        // A pass cut short leaves its area part drawn: painted afresh, the invalid area moving with the scroll.
        stopPass();
        InvalidateRect(header_.displayChild, &passArea_, 1);
    }
    // The pixels move against the scroll: going from 100 to 150 shifts them by -50.
    ScrollWindow(header_.displayChild, old.x - position.x, old.y - position.y, nullptr, nullptr);
    if (header_.horizontalScrollBar) SetScrollPos(header_.horizontalScrollBar, SB_CTL, scroll_.x, 1);
    if (header_.verticalScrollBar) SetScrollPos(header_.verticalScrollBar, SB_CTL, scroll_.y, 1);
    UpdateWindow(header_.displayChild);
}

void VectorView::scroll(bool vertical, WPARAM code, int position) {
    if (!picture_.headerRead()) return;
    const int now = vertical ? scroll_.y : scroll_.x;
    const int page = vertical ? client_.cy : client_.cx;
    const int range = vertical ? range_.y : range_.x;
    int next = now;
    switch (code) {
        case SB_LINEUP:
            // During a drag position carries the number of pixels the pointer is past the edge,
            // and that replaces the fixed step.
            next = now - (selection_.dragging ? position : kLineStep);
            break;
        case SB_LINEDOWN:
            next = now + (selection_.dragging ? position : kLineStep);
            break;
        case SB_PAGEUP:
            next = now - page;
            break;
        case SB_PAGEDOWN:
            next = now + page;
            break;
        case SB_THUMBPOSITION:
            next = position;
            break;
        case SB_TOP:
            next = 0;
            break;
        case SB_BOTTOM:
            next = range;
            break;
        default:  // thumb tracking moves nothing
            return;
    }
    next = std::clamp(next, 0, std::max(0, range));
    scrollTo(vertical ? POINT{scroll_.x, next} : POINT{next, scroll_.y});
}

void VectorView::key(UINT vk) {
    switch (vk) {
        case VK_PRIOR:
            scroll(true, SB_PAGEUP, 0);
            return;
        case VK_NEXT:
            scroll(true, SB_PAGEDOWN, 0);
            return;
        case VK_HOME:
            // Home and End move both axes, to the left-top corner or to the far end of both
            // ranges.
            scroll(false, SB_THUMBPOSITION, 0);
            scroll(true, SB_THUMBPOSITION, 0);
            return;
        case VK_END:
            scroll(false, SB_THUMBPOSITION, range_.x);
            scroll(true, SB_THUMBPOSITION, range_.y);
            return;
        case VK_UP:
            scroll(true, SB_LINEUP, 0);
            return;
        case VK_DOWN:
            scroll(true, SB_LINEDOWN, 0);
            return;
        case VK_LEFT:
            scroll(false, SB_LINEUP, 0);
            return;
        case VK_RIGHT:
            scroll(false, SB_LINEDOWN, 0);
            return;
        default:
            return;
    }
}

// Inverts the pixels under the outline, so a second call with the same state removes it. Callers
// therefore erase it before they change the corners, the rectangle or the dragging flag.
void VectorView::drawOutline() const {
    if (!selection_.band) return;
    POINT outline[5];
    if (selection_.dragging) {
        const POINT a = selection_.start, c = selection_.corner;
        outline[0] = a;
        outline[1] = POINT{c.x, a.y};
        outline[2] = c;
        outline[3] = POINT{a.x, c.y};
        outline[4] = a;
    } else {
        const RECT& r = selection_.rect;
        // The rectangle is in picture pixels with its right and bottom edges exclusive. A right
        // edge of 151 at scroll 100 puts the line at 50 in the window.
        const POINT a{r.left - scroll_.x, r.top - scroll_.y}, c{r.right - 1 - scroll_.x, r.bottom - 1 - scroll_.y};
        outline[0] = a;
        outline[1] = POINT{c.x, a.y};
        outline[2] = c;
        outline[3] = POINT{a.x, c.y};
        outline[4] = a;
    }
    const int saved = SaveDC(selection_.band);
    // The corners are window pixels, so one unit must be one pixel here whatever mapping the
    // context had.
    SetMapMode(selection_.band, MM_TEXT);
    SetROP2(selection_.band, R2_NOT);
    Polyline(selection_.band, outline, 5);
    RestoreDC(selection_.band, saved);
}

void VectorView::clearSelection() {
    if (selection_.dragging) {
        // Erased while dragging is still set, because that flag decides which corners drawOutline
        // uses.
        drawOutline();
        selection_.dragging = false;
        if (GetCapture() == header_.displayChild) ReleaseCapture();
    } else if (selection_.shown) {
        drawOutline();
    }
    selection_.shown = false;
    selection_.whole = false;
    // The band's context is held for as long as an outline may need erasing, and given back here.
    if (selection_.band) ReleaseDC(header_.displayChild, selection_.band);
    selection_.band = HDC{};
}

void VectorView::selectAll() {
    if (!picture_.headerRead()) return;
    clearSelection();
    selection_.band = GetDC(header_.displayChild);
    // Covers the whole picture, including what is scrolled out of the window.
    selection_.rect = RECT{0, 0, scale_.viewport.x, scale_.viewport.y};
    selection_.shown = true;
    selection_.whole = true;
    drawOutline();
}

POINT VectorView::toDrawing(POINT p) const {
    // Picture pixels to drawing units from the box's left-top, each axis the right way round.
    const Drawing& d = picture_.drawing();
    // Without extents there is no scale to divide by. With a picture 1280 wide for 640 units,
    // pixel 200 is unit 100.
    if (scale_.viewport.x == 0 || scale_.viewport.y == 0) return POINT{};
    return POINT{static_cast<int>(static_cast<long long>(p.x) * d.width / scale_.viewport.x),
                 static_cast<int>(static_cast<long long>(p.y) * d.height / scale_.viewport.y)};
}

// The reverse of toDrawing. Both drop fractions, so a point taken there and back may come out
// slightly lower.
POINT VectorView::toPicture(POINT u) const {
    const Drawing& d = picture_.drawing();
    if (d.width == 0 || d.height == 0) return POINT{};
    return POINT{static_cast<int>(static_cast<long long>(u.x) * scale_.viewport.x / d.width),
                 static_cast<int>(static_cast<long long>(u.y) * scale_.viewport.y / d.height)};
}

void VectorView::zoomAt(POINT point, int step) {
    // At the largest extents a further zoom does nothing but drop the selection.
    if (std::abs(scale_.viewport.x) >= 32767 || std::abs(scale_.viewport.y) >= 32767) {
        clearSelection();
        return;
    }
    scale_.zoomed = true;
    // From window pixels to picture pixels, the measure of the selection's rectangle.
    point = POINT{point.x + scroll_.x, point.y + scroll_.y};
    const RECT s = selection_.rect;  // read before the selection goes: clearing keeps the rectangle
    if (selection_.shown && point.x >= s.left && point.x < s.right && point.y >= s.top && point.y < s.bottom) {
        // A click inside the selection zooms onto its middle, and the zoom of 0 tells resetScroll
        // to fit the rectangle.
        point = POINT{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
        scale_.zoom = 0;
    } else {
        scale_.zoom += step;
    }
    // Converted while the old extents still hold. Drawing units keep the point across the change
    // of scale made by resetScroll.
    const POINT unit = toDrawing(point);
    clearSelection();
    resetScroll();
    // Measured with the new extents: the part of the drawing the window can now show.
    const POINT clientUnits = toDrawing(POINT{client_.cx, client_.cy});
    const Drawing& d = picture_.drawing();
    // Centres the point but stays inside the drawing. With 640 units of width, 320 in view and the
    // point at 600, the left edge would be 440 and is held at 320.
    const POINT topLeft{std::clamp(unit.x - clientUnits.x / 2, 0, std::max(0, d.width - clientUnits.x)),
                        std::clamp(unit.y - clientUnits.y / 2, 0, std::max(0, d.height - clientUnits.y))};
    updateScrollBars();
    scroll_ = toPicture(topLeft);
    updateScrollBars();
    InvalidateRect(header_.displayChild, nullptr, 1);
}

void VectorView::zoomReset() {
    clearSelection();
    // The corner in view is taken in drawing units before the scale changes, so the same part of
    // the drawing is in view afterwards, as far as the range allows.
    const POINT corner = toDrawing(scroll_);
    scale_.zoomed = false;
    scale_.zoom = 1;
    resetScroll();
    scroll_ = toPicture(corner);
    updateScrollBars();
    InvalidateRect(header_.displayChild, nullptr, 1);
}

void VectorView::mouse(UINT message, WPARAM keys, int x, int y) {
    const HWND w = header_.displayChild;
    // The part of the window the picture covers; beyond it lies empty window when the picture is
    // the smaller.
    const POINT visible{std::min(scale_.viewport.x - scroll_.x, client_.cx),
                        std::min(scale_.viewport.y - scroll_.y, client_.cy)};
    const bool inside = x >= 0 && y >= 0 && x < visible.x && y < visible.y;
    switch (message) {
        case WM_LBUTTONDOWN:
            // A selection can start once the whole picture is there and no pass is drawing, as a
            // pass would paint over the band.
            if (selection_.dragging || !picture_.complete() || pass_ || !inside) return;
            clearSelection();
            selection_.dragging = true;
            selection_.start = selection_.corner = POINT{x, y};
            // The capture brings moves and the release here even when the pointer has left the
            // window.
            SetCapture(w);
            selection_.band = GetDC(w);
            return;
        case WM_MOUSEMOVE: {
            if (!selection_.dragging) return;
            POINT p{x, y};
            // Past an edge the picture scrolls by the overshoot, and goes on scrolling with the ticks.
            const auto dragScroll = [&](bool vertical, WPARAM code, int by) {
                scroll(vertical, code, by);
                dragTicks_ = true;
            };
            // A pointer at -12 scrolls 12 pixels back, if there is anything left to scroll to.
            if (p.x < 0 && scroll_.x > 0) dragScroll(false, SB_LINEUP, -p.x);
            if (p.y < 0 && scroll_.y > 0) dragScroll(true, SB_LINEUP, -p.y);
            // The first pixel past the edge already counts as 1, hence the addition in the amount.
            if (p.x >= visible.x && scroll_.x + client_.cx < scale_.viewport.x)
                dragScroll(false, SB_LINEDOWN, p.x - visible.x + 1);
            if (p.y >= visible.y && scroll_.y + client_.cy < scale_.viewport.y)
                dragScroll(true, SB_LINEDOWN, p.y - visible.y + 1);
            if (dragTicks_) registerTicks();
            // The band's corner stays on the last visible pixel while the picture scrolls beneath
            // it.
            p.x = std::clamp(p.x, 0, std::max(0, visible.x - 1));
            p.y = std::clamp(p.y, 0, std::max(0, visible.y - 1));
            // An unmoved corner needs no redrawing; otherwise the band is erased at the old corner
            // and drawn at the new one.
            if (p == selection_.corner) return;
            drawOutline();
            selection_.corner = p;
            drawOutline();
            return;
        }
        case WM_LBUTTONUP: {
            if (!selection_.dragging) return;
            const POINT a = selection_.start, c = selection_.corner;
            if (dragTicks_) {
                dragTicks_ = false;
                unregisterTicks();
            }
            ReleaseCapture();
            // A click without a drag selects nothing, so the band's context is given back at once.
            if (a == c) {
                drawOutline();
                selection_.dragging = false;
                ReleaseDC(w, selection_.band);
                selection_.band = HDC{};
                return;
            }
            // Takes off the band in window pixels; once the rectangle is set, the second call
            // draws the outline from it.
            drawOutline();
            selection_.dragging = false;
            // The corners are sorted, moved into picture pixels, and the far edges made exclusive:
            // from 10 to 50 at scroll 100 gives 110 to 151.
            selection_.rect = RECT{std::min(a.x, c.x) + scroll_.x, std::min(a.y, c.y) + scroll_.y,
                                   std::max(a.x, c.x) + scroll_.x + 1, std::max(a.y, c.y) + scroll_.y + 1};
            selection_.shown = true;
            selection_.whole = false;
            drawOutline();
            return;
        }
        case WM_RBUTTONDOWN:
            if (!picture_.headerRead() || !inside) return;
            SetCapture(w);
            rightCapture_ = true;
            return;
        case WM_RBUTTONUP:
            if (!rightCapture_) return;
            rightCapture_ = false;
            ReleaseCapture();
            // Letting go outside the picture calls the zoom off.
            if (!inside) return;
            if (!(keys & MK_SHIFT))
                zoomAt(POINT{x, y}, 1);
            else if (scale_.zoomed)
                zoomReset();
            return;
        default:
            return;
    }
}

namespace {

// The order matters: item k sets size mode k + 2, as addMenuItems numbers them.
constexpr const char* kSizeItems[] = {"&Original Size", "&Fit to Window", "Fit to Window &Width",
                                      "Fit to Window &Height", "&Stretch to Window"};

}  // namespace

// Command numbers are first plus an offset that menuCommand takes apart again: 2 to 6 for the size
// modes, 7 for the full screen, 9 to 18 for the magnifications. The menu and first are kept so
// that the check mark can be moved later.
bool VectorView::addMenuItems(HMENU menu, UINT first) {
    menu_ = menu;
    firstCommand_ = first;
    AppendMenu(menu, MF_STRING, first + 7, "Show &Full Screen");
    const HMENU size = CreatePopupMenu();
    if (!size) return false;
    for (UINT k = 0; k < 5; ++k) {
        const UINT mode = k + 2;
        AppendMenu(size, MF_STRING | (mode == options().sizeMode ? MF_CHECKED : 0), first + mode, kSizeItems[k]);
    }
    AppendMenu(menu, MF_POPUP, size.value(), "&Size");
    const HMENU magnify = CreatePopupMenu();
    if (!magnify) return false;
    for (int n = 1; n <= 10; ++n) {
        char text[8];
        std::snprintf(text, sizeof text, "&%d:1", n);
        AppendMenu(magnify, MF_STRING, first + 8 + static_cast<UINT>(n), text);
    }
    AppendMenu(menu, MF_POPUP, magnify.value(), "&Magnify");
    return true;
}

void VectorView::menuCommand(UINT offset) {
    if (offset >= 2 && offset <= 6) {
        clearSelection();
        if (menu_) {
            // The old mode's mark has to go before sizeMode is overwritten, since that is where
            // the old mode is read from.
            CheckMenuItem(menu_, firstCommand_ + options().sizeMode, MF_UNCHECKED);
            CheckMenuItem(menu_, firstCommand_ + offset, MF_CHECKED);
        }
        options().sizeMode = static_cast<WORD>(offset);
        // A chosen size replaces any zoom; with zoomed still set, resetScroll would keep the old
        // base.
        scale_.zoomed = false;
        scale_.zoom = 1;
        resetScroll();
        updateScrollBars();
        InvalidateRect(header_.displayChild, nullptr, 1);
        UpdateWindow(header_.displayChild);
    } else if (offset == 7) {
        stopPass();
        runFullScreen();
    } else if (offset >= 9 && offset <= 18) {
        // Offset 11 stands for 3:1.
        const int n = static_cast<int>(offset) - 8;
        const POINT centre{std::min(scale_.viewport.x, client_.cx) / 2, std::min(scale_.viewport.y, client_.cy) / 2};
        // With no selection shown, zoomAt cannot take the centre for a click on it and fit the
        // rectangle instead.
        clearSelection();
        // The factor counts from the unzoomed size: after the reset the zoom is 1, and a step of n
        // - 1 brings it to n.
        if (scale_.zoomed) zoomReset();
        if (n > 1) zoomAt(centre, n - 1);
    }
}

// Returns how many palette entries changed, or 0 when there is no palette, window or context. The
// old palette is selected back afterwards, and a context taken for the call is released.
UINT VectorView::realizeSectionPalette(bool background) {
    const HPALETTE palette = picture_.palette();
    if (!palette || !header_.displayChild) return 0;
    // The pass's context holds the palette it plays with; otherwise a window context is taken for the call.
    const HDC dc = pass_ ? passDc_ : GetDC(header_.displayChild);
    if (!dc) return 0;
    const HPALETTE old = SelectPalette(dc, palette, background);
    const UINT changed = RealizePalette(dc);
    if (old) SelectPalette(dc, old, background);
    RealizePalette(dc);
    if (!pass_) ReleaseDC(header_.displayChild, dc);
    return changed;
}

LRESULT VectorView::paletteMessage(UINT message, WPARAM wParam) {
    if (!picture_.headerRead()) return 0;
    const bool changedByOther = message == WM_PALETTECHANGED;
    // A change this window made itself needs nothing more.
    if (changedByOther && HWND{static_cast<WORD>(wParam)} == header_.displayChild) return 0;
    // When another window changed the palette, this one realizes its own in the background, so
    // that the two do not keep taking the colours from each other.
    const UINT changed = realizeSectionPalette(changedByOther);
    // A repaint is due when entries really moved, as the pixels on screen then show other colours.
    if (changed) InvalidateRect(header_.displayChild, nullptr, 1);
    return static_cast<LRESULT>(changed);
}

}  // namespace vistrel::vec
