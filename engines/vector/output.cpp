// The drawing played whole: on paper page by page with the view window's bands, into a caller's context or a
// bitmap for a picture embedded in another document, and in the full-screen popup.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "contracts/chunk_access.h"
#include "engines/vector/dc_guards.h"
#include "engines/vector/output.h"
#include "engines/vector/view.h"
#include "platform/user/user.h"

namespace vistrel::vec {
namespace {

// Fits the drawing into a target and plays it there. print, drawGraphic and paintFullScreen follow
// the same path: they work out a viewport for the whole drawing and an origin, set both through
// mapDrawing inside a SavedDc, and then play. When a part is wanted, the whole drawing is still
// scaled and shifted, and a clip box cuts out the part. print and paintFullScreen use the view's
// picture, while drawGraphic builds its own from the caller's header.
constexpr int kTwipsPerInch = 1440;
// A view window that keeps asking for the same page again is not followed past this many bands.
constexpr int kMostBands = 10000;

RECT normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The mode comes first because the extents are ignored in the fixed mapping modes. Afterwards the
// left-top of the drawing's box falls on viewportOrigin.
void mapDrawing(HDC dc, const Drawing& d, POINT viewport, POINT viewportOrigin) {
    const POINT e = d.windowExtent();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, e.x, e.y);
    SetViewportExt(dc, viewport.x, viewport.y);
    SetWindowOrg(dc, d.box.left, d.box.top);
    SetViewportOrg(dc, viewportOrigin.x, viewportOrigin.y);
}

long long scaled(long long v, long long mul, long long div) {
    return div ? v * mul / div : 0;
}

}  // namespace

// Answers 0 when the page was handled and 1 when it was aborted or could not be started. The
// record measures in twips; positions and sizes are turned into device pixels before any drawing.
LRESULT VectorView::print(PrintRecord* record, HDC recordInto) {
    if (!record || !picture_.headerRead()) return 1;
    const HDC target = recordInto ? recordInto : record->dc;
    // When the print is recorded, the resolution comes from the screen context if there is one,
    // since a metafile context has no device of its own to measure.
    const HDC measure = recordInto && header_.screenIC ? header_.screenIC : record->dc;
    const PlayMode mode = recordInto ? PlayMode::Metafile : PlayMode::Print;
    if (!target || !measure) return 1;
    const int ppiX = std::max(1, GetDeviceCaps(measure, LOGPIXELSX)),
              ppiY = std::max(1, GetDeviceCaps(measure, LOGPIXELSY));
    // startOffset is how far down the page this section begins, so it shortens the height that is
    // left. At 300 pixels per inch a left edge of 720 twips becomes 150 pixels.
    const int top = record->page.top + record->startOffset;
    record->heightUsed = static_cast<WORD>(record->page.bottom);
    const POINT pageOrigin{record->page.left * ppiX / kTwipsPerInch, top * ppiY / kTwipsPerInch};
    const long long pw = static_cast<long long>(record->page.right - record->page.left) * ppiX / kTwipsPerInch;
    const long long ph = static_cast<long long>(record->page.bottom - top) * ppiY / kTwipsPerInch;

    // What to print, in drawing units from the box's left-top.
    const Drawing& d = picture_.drawing();
    RECT part{0, 0, d.width, d.height};
    if (!record->wholeSection && selection_.shown) {
        const POINT a = toDrawing(POINT{selection_.rect.left, selection_.rect.top});
        const POINT b = toDrawing(POINT{selection_.rect.right, selection_.rect.bottom});
        part = RECT{a.x, a.y, b.x, b.y};
    }
    const long long sw = part.right - part.left, sh = part.bottom - part.top;
    bool aborted = false;
    if (sw > 0 && sh > 0 && pw > 0 && ph > 0) {
        POINT viewport;
        if (options().keepAspect) {
            // Compares pw / sw with ph / sh by cross-multiplying and takes the smaller scale. A
            // 1000 by 1000 part on a 2000 by 3000 page goes by width at scale 2, and a drawing
            // 4000 wide then gets a viewport of 8000.
            const bool byWidth = pw * sh <= ph * sw;
            viewport = byWidth ? cutExtents(d.width * pw / sw, d.height * pw / sw)
                               : cutExtents(d.width * ph / sh, d.height * ph / sh);
        } else {
            viewport = cutExtents(d.width * pw / sw, d.height * ph / sh);
        }
        // Worked back from the viewport, not from the page, so that the clip box and the shift
        // agree with the extents cutExtents actually returned.
        const POINT partSize{static_cast<int>(scaled(sw, viewport.x, d.width)),
                             static_cast<int>(scaled(sh, viewport.y, d.height))};
        const POINT partOrigin{static_cast<int>(scaled(part.left, viewport.x, d.width)),
                               static_cast<int>(scaled(part.top, viewport.y, d.height))};
        const RECT clipBox{pageOrigin.x, pageOrigin.y, pageOrigin.x + partSize.x, pageOrigin.y + partSize.y};
        // Each round plays the whole drawing and then asks the view window for the next band. An
        // answer of 0 means the same page again, a negative one aborts, and a positive one ends
        // the page.
        for (int band = 0; band < kMostBands; ++band) {
            std::optional<SavedDc> saved(std::in_place, target);
            if (options().printBorder && (GetDeviceCaps(measure, RASTERCAPS) & RC_BITBLT)) {
                // The border is laid out in device pixels, so the mapping goes back to plain
                // pixels first; mapDrawing sets the drawing's own afterwards.
                SetMapMode(target, MM_TEXT);
                SetWindowOrg(target, 0, 0);
                SetViewportOrg(target, 0, 0);
                // A line of 1/64 inch, at least one pixel: 4 pixels at 300 per inch. The bars
                // stand one pixel outside the clip box, so they do not cover the drawing.
                const int tx = std::max(1, ppiX / 64), ty = std::max(1, ppiY / 64);
                const RECT in{clipBox.left - 1, clipBox.top - 1, clipBox.right + 1, clipBox.bottom + 1};
                const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
                const RECT bars[4] = {{in.left - tx, in.top - ty, in.right + tx, in.top},
                                      {in.left - tx, in.bottom, in.right + tx, in.bottom + ty},
                                      {in.left - tx, in.top, in.left, in.bottom},
                                      {in.right, in.top, in.right + tx, in.bottom}};
                for (const RECT& bar : bars) FillRect(target, &bar, black);
            }
            // A recorded print is a picture of the part's own size, like a drawing through 1343.
            mapDrawing(target, d, mode == PlayMode::Metafile ? viewport : d.pictureViewport(viewport),
                       POINT{pageOrigin.x - partOrigin.x, pageOrigin.y - partOrigin.y});
            if (mode != PlayMode::Metafile) {
                clipTo(target, clipBox);
            }
            drawWhole(target, mode, clipBox);
            if (mode != PlayMode::Metafile) SelectClipRgn(target, HRGN{});
            // Restores the context before the view window is asked for the next band, so it does
            // not get it back with the drawing's mapping or clip. The next round saves it anew.
            saved.reset();
            const HWND parent = header_.displayChild ? GetParent(header_.displayChild) : HWND{};
            // Without a parent window there is nobody to ask, and 1 ends the page after a single
            // band.
            const LRESULT answer =
                parent ? SendMessage(parent, kEngineNextBand, 1, reinterpret_cast<LPARAM>(record)) : 1;
            if (answer == 0) continue;
            aborted = answer < 0;
            break;
        }
    } else if (const HWND parent = header_.displayChild ? GetParent(header_.displayChild) : HWND{}) {
        // Nothing to print: the page still ends.
        aborted = SendMessage(parent, kEngineNextBand, 1, reinterpret_cast<LPARAM>(record)) < 0;
    }
    return aborted ? 1 : 0;
}

LRESULT drawGraphic(EngineInstanceHeader& header, GraphicDrawRecord& r) {
    Picture picture(header.filterBlock, header.currentSection, header.formatId);
    WORD section = header.currentSection, first = 0;
    // Reads ahead once before the first refresh, as nothing can be laid out until the drawing's
    // header has arrived.
    CHREADAHEAD(header.filterBlock, &section, &first);
    if (!picture.refresh()) return 0;
    const Drawing& d = picture.drawing();
    const RECT dest = normalised(r.dest);
    const int rw = dest.right - dest.left, rh = dest.bottom - dest.top;
    if (!r.dc || rw <= 0 || rh <= 0) return 0;

    HDC target = r.dc;
    PlayMode mode = PlayMode::Bitmap;
    POINT base{dest.left, dest.top};
    std::optional<MemoryBitmap> bitmap;
    // A print request draws straight into the caller's context, and the device technology picks
    // the play mode. Otherwise the picture goes into a bitmap with its own origin at 0, 0, which
    // is returned in the record.
    if (r.print) {
        const int technology = GetDeviceCaps(r.dc, TECHNOLOGY);
        mode = technology == DT_RASDISPLAY ? PlayMode::Screen
               : technology == DT_METAFILE ? PlayMode::Metafile
                                           : PlayMode::Print;
    } else {
        bitmap.emplace(r.dc, rw, rh);
        if (!bitmap->made()) return 0;
        const RECT all{0, 0, rw, rh};
        // The background is painted first because the drawing need not cover the whole bitmap.
        FillRect(bitmap->dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        target = bitmap->dc();
        base = POINT{0, 0};
    }

    // The picture's part that its crops leave, fitted to the rectangle.
    const long long fullW = r.object.width, fullH = r.object.height;
    const long long leftW = fullW - r.object.cropLeft - r.object.cropRight;
    const long long leftH = fullH - r.object.cropTop - r.object.cropBottom;
    // Guards the divisions below. Crops that use up the full size skip the playing, yet the call
    // still answers 1, and a bitmap request gets its white bitmap. A full size of 0 means no size
    // is known, and that axis is not cropped.
    const bool cropsLeaveNothing = (fullW > 0 && leftW <= 0) || (fullH > 0 && leftH <= 0);
    if (!cropsLeaveNothing && d.width > 0 && d.height > 0) {
        // The size the uncropped picture needs for its remaining part to fill the rectangle: 200
        // pixels for 500 units left of 1000 makes 400. With 250 cropped on the left, the origin
        // then moves by 200 * 250 / 500 = 100.
        long long vx = fullW > 0 ? rw * fullW / leftW : rw;
        long long vy = fullH > 0 ? rh * fullH / leftH : rh;
        if (r.object.placement & kKeepAspect) {
            // Shrinks the axis that is too long for the drawing's proportions: a 200 by 100
            // drawing in 300 by 300 becomes 300 by 150.
            if (vy * d.width > vx * d.height)
                vy = vx * d.height / d.width;
            else
                vx = vy * d.width / d.height;
        }
        const POINT viewport = cutExtents(vx, vy);
        // Crops come from the document: worked wide and kept to what a coordinate can hold.
        const auto cropped = [](long long side, long long crop, long long left) {
            return static_cast<int>(std::clamp<long long>(side * crop / left, INT_MIN / 2, INT_MAX / 2));
        };
        const POINT crop{fullW > 0 ? cropped(rw, r.object.cropLeft, leftW) : 0,
                         fullH > 0 ? cropped(rh, r.object.cropTop, leftH) : 0};
        POINT origin{base.x - crop.x, base.y - crop.y};
        if (r.object.placement & kCentreInFrame) {
            // Centres only an axis that falls short of the rectangle; a cropped picture wider than
            // it keeps the origin its crop gave.
            if (viewport.x < rw) origin.x += (rw - viewport.x) / 2;
            if (viewport.y < rh) origin.y += (rh - viewport.y) / 2;
        }
        const SavedDc saved(target);
        mapDrawing(target, d, mode == PlayMode::Metafile ? viewport : d.pictureViewport(viewport), origin);
        const RECT clipBox{base.x, base.y, base.x + rw, base.y + rh};
        clipTo(target, clipBox);
        // Declared before the pass, because the pass area carries its address and the palette must
        // outlive it.
        DynamicPalette dynamic;  // the picture's own, for this call
        Picture::Pass pass(picture, PassArea{target, mode, clipBox, header.screenIC, &dynamic});
        // Read ahead and play until the section is complete, or reading brings nothing more.
        for (;;) {
            const bool caughtUp = pass.step();
            picture.refresh();
            if (caughtUp && picture.complete()) break;
            // When the pass has played what there is and reading brings nothing more, one last
            // refresh and run play the remainder. A section that never becomes complete is thus
            // drawn as far as it came and the loop still ends.
            if (caughtUp && !CHREADAHEAD(header.filterBlock, &section, &first)) {
                picture.refresh();
                while (!pass.step()) {
                }
                break;
            }
        }
    }
    if (bitmap) {
        r.bitmap = bitmap->take();
        r.xOffset = r.yOffset = 0;
        r.width = static_cast<WORD>(rw);
        r.height = static_cast<WORD>(rh);
    }
    return 1;
}

namespace {

constexpr char kFullScreenClass[] = "QXMFullScreen";
// The offset in the window's extra bytes where the view pointer is kept; cbWndExtra reserves the
// room for it.
constexpr int kInstanceBytes = 0;

}  // namespace

// Shows the popup and runs its own message loop, returning once the popup is gone. fullScreen_ and
// popup_ are the shared state: the loop goes on while the flag is set and the window exists.
void VectorView::runFullScreen() {
    if (!picture_.headerRead()) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = &QXMFULLSCREENWNDPROC;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kFullScreenClass;
    WNDCLASS existing{};
    if (!GetClassInfo(HINSTANCE{}, kFullScreenClass, &existing)) RegisterClass(&wc);
    // The view travels as the creation parameter and is stored during WM_NCCREATE, so the popup's
    // first paint can find it even before popup_ is assigned.
    popup_ = CreateWindow(kFullScreenClass, "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN), header_.displayChild, HMENU{}, HINSTANCE{},
                          reinterpret_cast<LPARAM>(this));
    if (!popup_) {
        UnregisterClass(kFullScreenClass, HINSTANCE{});
        return;
    }
    fullScreen_ = true;
    SetFocus(popup_);
    MSG msg;
    // The loop ends on a key or a click in the popup, when the popup goes some other way, or on the host's
    // quit, which is posted again for the host's own loop.
    while (fullScreen_ && IsWindow(popup_)) {
        if (!GetMessage(&msg, HWND{}, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Other windows still get to paint and erase. Their remaining posted messages are taken
        // from the queue and dropped, so keys and clicks do not reach them while the popup is up.
        if (msg.hwnd == popup_ || msg.message == WM_PAINT || msg.message == WM_ERASEBKGND) DispatchMessage(&msg);
    }
    fullScreen_ = false;
    if (IsWindow(popup_)) DestroyWindow(popup_);
    popup_ = HWND{};
    // A class cannot be unregistered while one of its windows exists, so this follows the
    // destruction of the popup.
    UnregisterClass(kFullScreenClass, HINSTANCE{});
    SetFocus(header_.displayChild);
}

void VectorView::paintFullScreen(HWND popup) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(popup, &ps);
    if (!dc) return;
    RECT client{};
    GetClientRect(popup, &client);
    const Drawing& d = picture_.drawing();
    const long long sw = client.right, sh = client.bottom;
    if (d.width > 0 && d.height > 0 && sw > 0 && sh > 0) {
        // Compares the proportions without dividing. For a 4000 by 2000 drawing on 1024 by 768,
        // wide is 3072000 and tall 2048000, so the width is filled, the height is 2048000 / 4000 =
        // 512, and the origin drops by 128.
        const long long wide = static_cast<long long>(d.width) * sh, tall = static_cast<long long>(d.height) * sw;
        POINT viewport, origin;
        if (tall >= wide) {
            viewport = cutExtents(wide / d.height, sh);
            origin = POINT{static_cast<int>((sw - viewport.x) / 2), 0};
        } else {
            viewport = cutExtents(sw, tall / d.width);
            origin = POINT{0, static_cast<int>((sh - viewport.y) / 2)};
        }
        // Its scope ends before EndPaint, so the paint context is restored while it is still
        // valid.
        const SavedDc saved(dc);
        mapDrawing(dc, d, d.pictureViewport(viewport), origin);
        drawWhole(dc, PlayMode::Screen, std::nullopt);
    }
    EndPaint(popup, &ps);
}

LRESULT QXMFULLSCREENWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const LRESULT made = DefWindowProc(hwnd, message, wParam, lParam);
        // Stored only when the default handling accepted the window. Messages that arrive before
        // this find a null view, which is why the cases below test it.
        if (made) SetWindowLong(hwnd, kInstanceBytes, reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams);
        return made;
    }
    auto* view = reinterpret_cast<VectorView*>(GetWindowLong(hwnd, kInstanceBytes));
    switch (message) {
        case WM_PAINT:
            if (view) view->paintFullScreen(hwnd);
            return 0;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (view) view->endFullScreen();
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace vistrel::vec
