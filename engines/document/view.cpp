/*
 * Shows one section of a document in a window: lays it out, paints it, scrolls it and lets the
 * user select and search in it. The place shown is top_, a line, with topOffset_, the pixels of
 * that line above the window's edge; painting, hit testing and scrolling count heights from there.
 * start has to run first, and changes of font, mode or width go through relayout. The selection
 * runs from anchor_ to end_ and is drawn by inverting pixels, so screen and fields have to change
 * together. When lines run out, notify asks the holder for more chunks.
 */
#include "engines/document/view.h"

#include <algorithm>

#include "contracts/engine.h"
#include "engines/common/pattern_search.h"
#include "engines/common/read_to_end.h"
#include "engines/document/columns.h"
#include "platform/kernel/atom.h"

namespace vistrel::doc {

namespace {

constexpr UINT kAutoScrollTimer = 1;
constexpr UINT kAutoScrollMs = 60;
constexpr int kLineStep = 20;  // pixels a line step goes within a line taller than the window

}  // namespace

View::View(HWND window, HGLOBAL filterBlock, WORD section, HDC screenIC, HWND verticalBar, HWND horizontalBar)
    : window_(window),
      verticalBar_(verticalBar),
      horizontalBar_(horizontalBar),
      screenIC_(screenIC),
      doc_(filterBlock, section) {}

// The vertical bar has 20 places for each chunk; within the top chunk the place follows the top line's share
// of its lines. A section read to its end that fits in the window has nothing to scroll and the bar is off.
// The range follows what has been read and the window's size; the place follows every move of the top.
void View::setScrollRange() {
    if (!verticalBar_ || !started_) return;
    if (fitsInWindow()) {
        EnableScrollBar(verticalBar_, SB_CTL, ESB_DISABLE_BOTH);
        if (top_.line != 0 || topOffset_ != 0) scrollTo(0);
        return;
    }
    EnableScrollBar(verticalBar_, SB_CTL, ESB_ENABLE_BOTH);
    const int chunks = std::max(1, int{doc_.chunkCount()});
    SetScrollRange(verticalBar_, SB_CTL, 0, chunks * kScrollPerChunk - 1, 0);
    setScrollPosition();
}

void View::setScrollPosition() {
    if (!verticalBar_) return;
    const LaidOutChunk* c = doc_.chunk(top_.chunk);
    const std::size_t lines = c ? c->layout.lines.size() : 0;
    const std::size_t within = lines > 1 ? kScrollPerChunk * top_.line / (lines - 1) : 0;
    SetScrollPos(verticalBar_, SB_CTL, static_cast<int>(top_.chunk * kScrollPerChunk + within), 1);
}

// A section of two or more chunks counts as too long without being measured, and one still being
// read may yet grow.
bool View::fitsInWindow() {
    if (!doc_.complete() || doc_.chunkCount() != 1) return false;
    const LaidOutChunk* c = doc_.chunk(0);
    if (!c) return false;
    int sum = 0;
    for (const Line& line : c->layout.lines) {
        sum += std::max(1, line.height / unitsPerPixel_);
        if (sum > height_) return false;
    }
    return true;
}

// Only chunks already made are reached: a place past them goes to the last one.
void View::scrollTo(int position) {
    if (doc_.chunkCount() == 0) return;
    const auto p = static_cast<unsigned>(std::max(0, position));
    const WORD chunk = static_cast<WORD>(std::min<unsigned>(p / kScrollPerChunk, doc_.chunkCount() - 1u));
    const LaidOutChunk* c = doc_.chunk(chunk);
    if (!c) return;
    const std::size_t lines = c->layout.lines.size();
    setTop({chunk, lines > 1 ? (lines - 1) * (p % kScrollPerChunk) / kScrollPerChunk : 0});
    InvalidateRect(window_, nullptr, 1);
    setScrollPosition();
    updateCaret();
}

// Drops the part-line offset and paints nothing, so a caller repaints or shifts the window itself
// and reads topOffset_ beforehand if it needs the old one.
void View::setTop(LineRef ref) {
    top_ = ref;
    topOffset_ = 0;
}

// The pixels from the top of a to the top of b, negative when b is above. No value means more than
// a window's height or a line that cannot be reached; the scrollers then repaint the whole window
// instead of shifting it.
std::optional<int> View::distance(LineRef a, LineRef b) {
    if (a == b) return 0;
    const bool down = a < b;
    LineRef ref = down ? a : b;
    const LineRef to = down ? b : a;
    int sum = 0;
    while (ref != to) {
        sum += lineHeight(ref);
        if (sum > height_ || !doc_.next(ref)) return std::nullopt;
    }
    return down ? sum : -sum;
}

LineRef View::windowDown(LineRef from, int height) {
    LineRef at = from;
    int sum = lineHeight(from);
    while (sum < height) {
        LineRef next = at;
        if (!nextLine(next)) return at;
        at = next;
        sum += lineHeight(at);
    }
    LineRef back = at;
    if (at == from) {
        nextLine(at);
        return at;
    }
    return doc_.previous(back) && back != from ? back : at;
}

LineRef View::windowUp(LineRef from, int height) {
    LineRef at = from;
    int sum = lineHeight(from);
    while (sum < height) {
        if (!doc_.previous(at)) return at;
        sum += lineHeight(at);
    }
    LineRef forward = at;
    if (at == from) {
        doc_.previous(at);
        return at;
    }
    return doc_.next(forward) && forward != from ? forward : at;
}

// The caret belongs to the thread's message queue rather than to the window, so it is destroyed
// just while this window has the focus. The window, bars and device contexts passed in are not
// released here.
View::~View() {
    if (autoScroll_) KillTimer(window_, kAutoScrollTimer);
    if (caretHeight_ && GetFocus() == window_) {
        hideCaret();
        DestroyCaret();
    }
    if (displayFont_.face) GlobalDeleteAtom(displayFont_.face);
    layoutFonts_.clear();
    screenFonts_.clear();
}

void View::setFont(const std::string& face, WORD halfPoints, COLORREF text, COLORREF background) {
    // The new atom is added before the old one goes: global atoms are counted, so a face that
    // stays the same does not drop to zero uses in between.
    const ATOM old = displayFont_.face;
    displayFont_.face = face.empty() ? ATOM{} : GlobalAddAtom(face);
    if (old) GlobalDeleteAtom(old);
    displayFont_.halfPoints = std::clamp(halfPoints, kMinHalfPoints, kMaxHalfPoints);
    textColour_ = text;
    background_ = background;
    if (started_) relayout();
}

// Answers the mode that was really set: Preview without a printer context, or an unknown value,
// becomes Normal. The context is kept for later layouts, so it has to stay valid as long as
// Preview is in force.
DisplayMode View::setMode(DisplayMode mode, HDC printerIC, RECT printable) {
    if (mode == DisplayMode::Preview && !printerIC) mode = DisplayMode::Normal;
    if (mode != DisplayMode::Draft && mode != DisplayMode::Preview) mode = DisplayMode::Normal;
    mode_ = mode;
    printerIC_ = printerIC;
    printable_ = printable;
    hOffset_ = 0;
    if (started_) relayout();
    return mode_;
}

// Preview measures on the printer in twips and shrinks to the screen; the other modes measure in
// screen pixels. At 96 pixels per inch, Preview gets 1 twip per unit and 15 units per pixel, the
// others 15 and 1. Heights and positions from the layout are therefore divided by unitsPerPixel_
// before use as pixels.
void View::relayout() {
    const int pixelsPerInch = std::max(1, GetDeviceCaps(screenIC_, LOGPIXELSY));
    LayoutParams p;
    p.fonts = &layoutFonts_;
    p.baseFont = displayFont_;
    p.draft = mode_ == DisplayMode::Draft;
    p.highlights = &highlights_;
    p.iconTwips = 32 * 1440 / pixelsPerInch;
    if (mode_ == DisplayMode::Preview) {
        p.device = printerIC_;
        p.twipsPerUnit = 1;
        unitsPerPixel_ = std::max(1, 1440 / pixelsPerInch);
        p.leftMargin = printable_.left;
        p.rightLimit = std::max<int>(printable_.left + 1, printable_.right);
    } else {
        p.device = screenIC_;
        p.twipsPerUnit = std::max(1, 1440 / pixelsPerInch);
        unitsPerPixel_ = 1;
        p.leftMargin = 10;
        p.rightLimit = std::max(11, width_ - 10);
    }
    layoutFonts_.clear();
    doc_.setParams(p);
    // The top, anchor and end are places in chunks: they stay where they were, and the top goes to the line
    // that holds its old first offset.
    setTop({top_.chunk, 0});
    if (started_) InvalidateRect(window_, nullptr, 1);
    setScrollRange();
    updateCaret();
}

// The width has to be known before relayout, which breaks lines by it, and started_ has to be set,
// or relayout neither repaints nor sets the bar. The selection is emptied without setSelection, so
// the notice is sent here.
void View::start() {
    started_ = false;
    RECT r;
    GetClientRect(window_, &r);
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    doc_.refresh();
    started_ = true;
    relayout();
    setTop({});
    anchor_ = end_ = {};
    if (notify) notify(kNoticeSelectionChanged, 0, 0);
    setScrollRange();
    updateCaret();
}

void View::moreData() {
    const WORD before = doc_.chunkCount();
    doc_.refresh();
    // A window that showed the end of what was there shows the new lines.
    if (started_ && doc_.chunkCount() != before && paintedToEnd_) InvalidateRect(window_, nullptr, 1);
    setScrollRange();
}

void View::readAhead() {
    if (notify && !doc_.complete()) notify(kEngineReadAhead, 0, 0);
    // The answer may have come back as more data already; the section record is read again either way.
    doc_.refresh();
    setScrollRange();
}

void View::resize(int width, int height) {
    const bool wider = width != width_;
    width_ = width;
    height_ = height;
    // wider is true for a narrower window too. Height alone does not move line breaks, and Preview
    // takes its limits from the printable area.
    if (wider && mode_ != DisplayMode::Preview && started_) {
        hOffset_ = 0;
        relayout();
    }
    setHorizontalBar();
    setScrollRange();
    updateCaret();
}

// Preview lays out with fonts for the printer but draws with fonts for the screen, hence the two
// caches. The target points into this view and holds the dc, so it is good for just the drawing at
// hand.
DrawTarget View::drawTarget(HDC dc, WORD chunk) {
    DrawTarget t;
    t.dc = dc;
    t.fonts = mode_ == DisplayMode::Preview ? &screenFonts_ : &layoutFonts_;
    t.measure = mode_ == DisplayMode::Preview ? screenIC_ : doc_.params().device;
    t.fontTable = &doc_.fonts();
    t.unitsPerPixel = unitsPerPixel_;
    t.twipsPerUnit = doc_.params().twipsPerUnit;
    t.draft = mode_ == DisplayMode::Draft;
    t.text = textColour_;
    t.background = background_;
    t.highlights = &highlights_;
    t.chunk = chunk;
    t.iconTwips = 32 * 1440 / std::max(1, GetDeviceCaps(screenIC_, LOGPIXELSY));
    t.graphic = [this](DWORD index) { return doc_.graphic(index); };
    // Pictures are drawn by the holder, which runs their filter and engine; only places are kept across it.
    t.drawGraphic = [this, dc](DWORD index, const RECT& frame) {
        const auto object = doc_.graphicObject(index);
        if (!notify || !object) return;
        EmbeddedObjectRecord r{dc, frame, *object, index + 1};
        notify(kEngineDrawEmbedded, 0, reinterpret_cast<LPARAM>(&r));
    };
    return t;
}

// Moves on to the next line, asking the holder for more when the chunks at hand run out. A request
// that adds no chunk is repeated at first, but from the sixth try on it ends the search.
bool View::nextLine(LineRef& ref) {
    for (int tries = 0; tries < 64; ++tries) {
        if (doc_.next(ref)) return true;
        if (doc_.complete() || !notify) return false;
        const WORD before = doc_.chunkCount();
        readAhead();
        if (doc_.chunkCount() == before && tries > 4) return false;
    }
    return false;
}

bool View::haveTopLine() {
    for (int tries = 0; tries < 64 && !doc_.line(top_); ++tries) {
        if (doc_.complete() || !notify) break;
        readAhead();
    }
    return doc_.line(top_) != nullptr;
}

// A line that exists is at least 1 pixel high, so the loops that add heights make headway; 0 means
// there is no such line.
int View::lineHeight(const LineRef& ref) {
    const Line* line = doc_.line(ref);
    return line ? std::max(1, line->height / unitsPerPixel_) : 0;
}

void View::paint(HDC dc, const RECT& area) {
    DrawTarget t = drawTarget(dc);
    // Text is drawn transparently: what was there before, scrolled in or painted over, goes first.
    const HBRUSH brush = CreateSolidBrush(background_);
    const RECT whole{area.left, area.top, std::max<int>(width_, area.right), area.bottom};
    FillRect(dc, &whole, brush);
    DeleteObject(brush);
    int y = -topOffset_;
    paintedToEnd_ = false;
    LineRef ref = top_;
    if (haveTopLine()) {
        for (;;) {
            const LaidOutChunk* c = doc_.chunk(ref.chunk);
            if (!c || ref.line >= c->layout.lines.size()) break;
            const Line& line = c->layout.lines[ref.line];
            const int h = std::max(1, line.height / unitsPerPixel_);
            t.chunk = ref.chunk;
            if (y + h >= area.top) drawLine(t, c->bytes, line, -hOffset_, y);
            y += h;
            if (y >= area.bottom) break;
            if (!nextLine(ref)) {
                paintedToEnd_ = true;
                break;
            }
        }
    } else {
        paintedToEnd_ = true;
    }
    // The inversion covers the whole window rather than area, so dc must be clipped to the part
    // just painted; elsewhere selected pixels would be inverted twice and look unselected.
    if (hasSelection()) {
        const auto [from, to] = selection();
        invertSelection(dc, from, to);
    }
    setScrollPosition();
    setHorizontalBar();
}

// The selection is shown by inverting the pixels of each line's selected stretch, so that showing it twice
// takes it away again.
void View::invertSelection(HDC dc, DocPos from, DocPos to) {
    DrawTarget t = drawTarget(dc);
    int y = -topOffset_;
    LineRef ref = top_;
    if (!doc_.line(ref)) return;
    for (;;) {
        const LaidOutChunk* c = doc_.chunk(ref.chunk);
        if (!c || ref.line >= c->layout.lines.size()) break;
        const Line& line = c->layout.lines[ref.line];
        const int h = std::max(1, line.height / unitsPerPixel_);
        t.chunk = ref.chunk;
        const DocPos lineStart{ref.chunk, line.start};
        const DocPos lineEnd{ref.chunk, line.end};
        if (from < lineEnd && lineStart < to) {
            // A table row is inverted in full even when the selection covers part of it. Where the
            // selection reaches a line's end, 4 more pixels show that the end is included.
            const bool row = line.flags & kTableRow;
            const int left =
                from <= lineStart || row ? line.x / unitsPerPixel_ : xOfOffset(t, c->bytes, line, from.offset);
            const int right = lineEnd <= to || row ? (line.x + line.width) / unitsPerPixel_ + (lineEnd <= to ? 4 : 0)
                                                   : xOfOffset(t, c->bytes, line, to.offset);
            const RECT r{left - hOffset_, y, std::max(left, right) - hOffset_, y + h};
            InvertRect(dc, &r);
        }
        y += h;
        // next rather than nextLine: a selection is shown without asking the holder for more data.
        if (y >= height_ || !(lineEnd < to) || !doc_.next(ref)) break;
    }
}

void View::scrollLines(int lines) {
    if (lines > 0) scrollDown(lines);
    if (lines < 0) scrollUp(-lines);
}

void View::shiftWindow(int pixels) {
    if (pixels == 0) return;
    if (std::abs(pixels) < height_) {
        ScrollWindow(window_, 0, pixels, nullptr, nullptr);
    } else {
        InvalidateRect(window_, nullptr, 1);
    }
}

void View::scrollUp(int lines) {
    if (!haveTopLine()) return;
    if (top_.chunk == 0 && top_.line < static_cast<std::size_t>(lines)) {
        lines = static_cast<int>(top_.line);
        if (lines == 0 && topOffset_ > 0) lines = 1;
    }
    if (lines == 0) return;
    const LineRef old = top_;
    if (lines == 1 && topOffset_ > kLineStep) {
        topOffset_ -= kLineStep;
        shiftWindow(kLineStep);
    } else if (lines == 1) {
        // Back to the line above, or to the start of this one when it was scrolled part way.
        LineRef to = top_;
        const int d = doc_.previous(to) ? -lineHeight(to) - topOffset_ : -topOffset_;
        top_ = to;
        if (d < -kLineStep) {
            topOffset_ = -kLineStep - d;
            shiftWindow(kLineStep);
        } else {
            topOffset_ = 0;
            shiftWindow(-d);
        }
    } else {
        LineRef to = top_;
        for (int k = 0; k < lines; ++k) {
            if (!doc_.previous(to)) break;
        }
        const auto d = distance(to, old);
        const int oldOffset = topOffset_;
        setTop(to);
        if (d) {
            shiftWindow(*d + oldOffset);
        } else {
            InvalidateRect(window_, nullptr, 1);
        }
    }
    setScrollPosition();
    updateCaret();
    UpdateWindow(window_);
}

void View::scrollDown(int lines) {
    if (lines <= 0 || !haveTopLine()) return;
    // A tall line goes past in steps: 50 pixels high, it moves to offset 20, then 40, and the
    // third step goes to the next line with a shift of the 10 left.
    if (lines == 1 && lineHeight(top_) - topOffset_ > kLineStep) {
        topOffset_ += kLineStep;
        shiftWindow(-kLineStep);
    } else {
        const LineRef old = top_;
        const int oldOffset = topOffset_;
        LineRef to = top_;
        for (int k = 0; k < lines; ++k) {
            LineRef next = to;
            if (!nextLine(next)) break;
            to = next;
        }
        if (to == old) return;
        const auto d = distance(old, to);
        setTop(to);
        if (d) {
            shiftWindow(-(*d - oldOffset));
        } else {
            InvalidateRect(window_, nullptr, 1);
        }
    }
    setScrollPosition();
    updateCaret();
    UpdateWindow(window_);
}

// A page down puts the line that was cut at the window's bottom at the top; a page up puts the old top just
// below the window.
void View::scrollPage(int pages) {
    if (!haveTopLine()) return;
    for (; pages > 0; --pages) {
        // With lines of 30 in a window of 100, reach goes 30, 60, 90, 120, and the third line
        // after the old top, cut at the bottom, becomes the top.
        int reach = lineHeight(top_) - topOffset_;
        for (LineRef next = top_; nextLine(next);) {
            top_ = next;
            reach += lineHeight(next);
            if (reach >= height_) break;
        }
        topOffset_ = 0;
    }
    for (; pages < 0; ++pages) {
        int reach = topOffset_;
        while (reach < height_ && doc_.previous(top_)) reach += lineHeight(top_);
        topOffset_ = 0;
    }
    InvalidateRect(window_, nullptr, 1);
    setScrollPosition();
    updateCaret();
}

void View::scrollToStart() {
    setTop({});
    InvalidateRect(window_, nullptr, 1);
    setScrollPosition();
    updateCaret();
}

void View::scrollToEnd() {
    readToEnd();
    if (doc_.chunkCount() == 0) return;
    LineRef ref{static_cast<WORD>(doc_.chunkCount() - 1), 0};
    // A last chunk without lines gives way to the last line before it.
    if (const LaidOutChunk* c = doc_.chunk(ref.chunk); c && !c->layout.lines.empty()) {
        ref.line = c->layout.lines.size() - 1;
    } else {
        doc_.previous(ref);
    }
    // Back up by a window's height, so that the last line shows at the bottom.
    int shown = lineHeight(ref);
    for (LineRef prev = ref; doc_.previous(prev);) {
        const int h = lineHeight(prev);
        if (shown + h > height_) break;
        shown += h;
        ref = prev;
    }
    setTop(ref);
    InvalidateRect(window_, nullptr, 1);
    setScrollPosition();
    updateCaret();
}

// The line at a height in the window, with the y of its top. Below the text the last line comes
// back, so a caller that cares compares y with its bottom, as hit does. The limit of 4096 pixels
// under the window keeps a far pointer from reading on without end.
std::optional<std::pair<LineRef, int>> View::lineAt(int y) {
    if (!haveTopLine()) return std::nullopt;
    int top = -topOffset_;
    LineRef ref = top_;
    for (;;) {
        const int h = lineHeight(ref);
        if (y < top + h) return std::pair(ref, top);
        LineRef next = ref;
        if (!nextLine(next)) return std::pair(ref, top);
        ref = next;
        top += h;
        if (top > height_ + 4096) return std::pair(ref, top);
    }
}

std::optional<DocPos> View::hit(int x, int y) {
    if (y < 0) return DocPos{top_.chunk, doc_.line(top_) ? doc_.line(top_)->start : 0};
    const auto at = lineAt(y);
    if (!at) return std::nullopt;
    const LaidOutChunk* c = doc_.chunk(at->first.chunk);
    if (!c || at->first.line >= c->layout.lines.size()) return std::nullopt;
    const Line& line = c->layout.lines[at->first.line];
    const DrawTarget t = drawTarget(screenIC_, at->first.chunk);
    if (line.flags & kTableRow) {
        // A place in a row is a place in the cell under the pointer, in the cell's line under it.
        const int px = x + hOffset_ - line.x / unitsPerPixel_;
        // The last cell, and the last line in a cell, take whatever lies beyond them, so a point
        // right of the row or below its text still gives a place. A cell without lines gives the
        // row's start.
        for (const Cell& cell : line.cells) {
            if (px < cell.right / unitsPerPixel_ || &cell == &line.cells.back()) {
                int top = at->second + line.ascent / unitsPerPixel_;
                for (const Line& inner : cell.lines) {
                    const int h = std::max(1, inner.height / unitsPerPixel_);
                    if (y < top + h || &inner == &cell.lines.back()) {
                        return DocPos{at->first.chunk,
                                      offsetAtX(t, c->bytes, inner, x + hOffset_ - line.x / unitsPerPixel_)};
                    }
                    top += h;
                }
                break;
            }
        }
        return DocPos{at->first.chunk, line.start};
    }
    if (y >= at->second + lineHeight(at->first)) return DocPos{at->first.chunk, line.end};
    return DocPos{at->first.chunk, offsetAtX(t, c->bytes, line, x + hOffset_)};
}

// Drawing outside painting keeps the caret off the pixels it inverts.
HDC View::heldDC() {
    // Needs a releaseDC to match, because HideCaret counts: the caret shows again after as many
    // ShowCaret calls.
    HideCaret(window_);
    const HDC dc = GetDC(window_);
    return dc;
}

void View::releaseDC(HDC dc) {
    ReleaseDC(window_, dc);
    ShowCaret(window_);
}

// The old selection is inverted away while the fields still hold it, then the new one is inverted
// in; changing anchor_ or end_ first would leave marks behind. endLine is stored before the early
// return, so a call that changes it alone still reaches updateCaret.
void View::setSelection(DocPos anchor, DocPos end, std::optional<LineRef> endLine) {
    endLine_ = endLine;
    const bool had = hasSelection();
    if (anchor == anchor_ && end == end_) {
        updateCaret();
        return;
    }
    const HDC dc = heldDC();
    if (dc && had) {
        const auto [from, to] = selection();
        invertSelection(dc, from, to);
    }
    anchor_ = anchor;
    end_ = end;
    if (dc && hasSelection()) {
        const auto [from, to] = selection();
        invertSelection(dc, from, to);
    }
    if (dc) releaseDC(dc);
    // The holder hears whenever a selection comes or goes, so that it never reports one that has gone.
    if (notify && had != hasSelection()) notify(kNoticeSelectionChanged, hasSelection() ? 1 : 0, 0);
    updateCaret();
}

void View::select(DocPos from, DocPos to) {
    setSelection(from, to);
}

bool View::readToEnd() {
    doc_.refresh();
    if (!notify) return doc_.complete();
    return vistrel::readToEnd([this] { notify(kEngineReadAhead, 0, 0); },
                              [this] {
                                  doc_.refresh();
                                  return ReadProgress{doc_.complete(), doc_.chunkCount()};
                              });
}

void View::selectAll() {
    readToEnd();
    if (doc_.chunkCount() == 0) return;
    const WORD last = static_cast<WORD>(doc_.chunkCount() - 1);
    const auto bytes = doc_.bytes(last);
    // The size less 2 leaves out the closing FF FE, so the end lies just after the last byte of
    // content.
    setSelection({0, 0}, {last, bytes ? bytes->size() - 2 : 0});
}

// Control with Home or End: the start or the end of the document.
void View::moveCaret(UINT virtualKey, DocPos& pos) {
    if (virtualKey == VK_HOME) {
        pos = {};
    } else if (virtualKey == VK_END) {
        const WORD last = static_cast<WORD>(std::max(1, int{doc_.chunkCount()}) - 1);
        const auto b = doc_.bytes(last);
        pos = {last, b ? b->size() - 2 : 0};
    }
}

bool View::key(UINT virtualKey, bool shift, bool control) {
    if (virtualKey == VK_TAB) {
        SetFocus(GetParent(window_));
        return true;
    }
    // Tab has already been dealt with; in tag mode the other keys go to tagKey, whatever the
    // options say.
    if (tagMode()) return tagKey(virtualKey);
    switch (virtualKey) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
            break;
        default:
            return false;
    }
    if (options_ & kOptionSelection) {
        caretKey(virtualKey, shift, control);
    } else {
        scrollKey(virtualKey, control);
    }
    return true;
}

// Without the caret option the left button selects nothing: a drag past the window's edges only scrolls it.
void View::mouseDown(int x, int y, bool shift) {
    const bool selecting = options_ & kOptionSelection;
    if (selecting && GetFocus() != window_) SetFocus(window_);
    const auto pos = hit(x, y);
    if (!pos) return;
    SetCapture(window_);
    dragging_ = true;
    if (!selecting) return;
    secondRange_.reset();
    setSelection(shift ? anchor_ : *pos, *pos);
}

void View::mouseMove(int x, int y) {
    if (!dragging_) return;
    dragX_ = x;
    dragY_ = y;
    const bool outside = y < 0 || y >= height_ || x < 0 || x >= width_;
    // A pointer that rests outside sends no more moves, so the timer carries the scrolling on;
    // dragX_ and dragY_ keep its last place for tick.
    if (outside && !autoScroll_) {
        autoScroll_ = true;
        SetTimer(window_, kAutoScrollTimer, kAutoScrollMs, nullptr);
    } else if (!outside && autoScroll_) {
        autoScroll_ = false;
        KillTimer(window_, kAutoScrollTimer);
    }
    if (!(options_ & kOptionSelection)) return;
    dragTo(x, std::clamp(y, 0, std::max(0, height_ - 1)));
}

// Lines a drag scroll moves at each tick: one more for every 10 pixels the pointer is beyond the edge.
int View::dragLines() const {
    // 25 pixels below the window's height gives 3 lines, 1 pixel above the window gives -1.
    if (dragY_ >= height_) return (dragY_ - height_) / 10 + 1;
    if (dragY_ < 0) return -((-dragY_) / 10 + 1);
    return 0;
}

void View::tick() {
    if (!dragging_ || !autoScroll_) return;
    const HDC dc = heldDC();
    if (dc && hasSelection()) {
        const auto [from, to] = selection();
        invertSelection(dc, from, to);
    }
    if (dc) releaseDC(dc);
    // With both places empty, the painting that scrolling causes draws plain text, and no notice
    // goes out because the fields are set directly.
    const DocPos anchor = anchor_;
    const DocPos end = end_;
    anchor_ = end_ = {};
    caretHeld_ = true;
    scrollLines(dragLines());
    if (dragX_ < 0 || dragX_ >= width_) moveHorizontally(dragX_ < 0 ? -20 : 20);
    // This paint must come before the places are put back; otherwise it would invert the selection
    // in the new strip and the step below would undo that there.
    UpdateWindow(window_);
    caretHeld_ = false;
    anchor_ = anchor;
    end_ = end;
    // The window was drawn without the selection; it is shown again as it now stands.
    const HDC again = heldDC();
    if (again && hasSelection()) {
        const auto [from, to] = selection();
        invertSelection(again, from, to);
    }
    if (again) releaseDC(again);
    if (!(options_ & kOptionSelection)) return;
    const int x = std::clamp(dragX_, 0, std::max(0, width_ - 1));
    const int y = std::clamp(dragY_, 0, std::max(0, height_ - 1));
    dragTo(x, y);
}

void View::mouseUp() {
    if (!dragging_) return;
    dragging_ = false;
    if (autoScroll_) KillTimer(window_, kAutoScrollTimer);
    autoScroll_ = false;
    ReleaseCapture();
    if (!hasSelection()) secondRange_.reset();
}

// The picture under a point: in the column the point lies in, else in the column it stands before. Its frame
// goes to the holder with the place of its token, which names it within the document.
bool View::activateGraphicAt(int x, int y) {
    const auto at = lineAt(y);
    if (!at) return false;
    const LaidOutChunk* c = doc_.chunk(at->first.chunk);
    if (!c || at->first.line >= c->layout.lines.size()) return false;
    const Line line = c->layout.lines[at->first.line];
    const ChunkBytes bytes = c->bytes;
    const auto columns = lineColumns(bytes, line);
    std::vector<int> xs;
    for (const std::size_t offset : columns) xs.push_back(xOf({at->first.chunk, offset}, at->first).value_or(0));
    const int X = x + hOffset_;
    const auto beyond = std::find_if(xs.begin(), xs.end(), [&](int cx) { return cx >= X; });
    // With columns at 0, 40 and 140 and X at 60, i is 2: the picture from 40 to 140 is tried
    // first, then one starting at 140. A point at or left of the first column, or past the last,
    // finds none.
    const auto i = static_cast<std::size_t>(beyond - xs.begin());
    if (i == 0 || i >= columns.size()) return false;
    const auto isGraphic = [&](std::size_t k) {
        const Item it = bytes.at(columns[k]);
        return it.kind == Item::Kind::Token && it.ch == static_cast<BYTE>(Token::Graphic);
    };
    const std::size_t k = isGraphic(i - 1) ? i - 1 : isGraphic(i) ? i : columns.size();
    if (k == columns.size()) return false;
    const DWORD index = bytes.field<DWORD>(columns[k] + 2);
    const auto object = doc_.graphicObject(index);
    if (!object || !notify) return false;
    setSelection(end_, end_);
    const GraphicBox size = pictureSize(*object);
    // The layout scale cancels out: at 96 pixels per inch both kinds of layout give 15 twips per
    // pixel, so a picture 1440 twips wide gets a frame of 96 pixels. It stands on the line's
    // bottom.
    const int perPixel = std::max(1, doc_.params().twipsPerUnit) * std::max(1, unitsPerPixel_);
    const int left = xs[k] - hOffset_;
    const int bottom = at->second + lineHeight(at->first);
    const HDC dc = heldDC();
    EmbeddedObjectRecord r{dc, RECT{left, bottom - size.height / perPixel, left + size.width / perPixel, bottom},
                           *object, MAKELONG(static_cast<WORD>(columns[k]), at->first.chunk)};
    notify(kEngineActivateEmbedded, 0, reinterpret_cast<LPARAM>(&r));
    if (dc) releaseDC(dc);
    return true;
}

void View::doubleClick(int x, int y) {
    if (!(options_ & kOptionSelection)) {
        // As after a single press, a drag from here only scrolls.
        SetCapture(window_);
        dragging_ = true;
        return;
    }
    if (startWordSelection(x, y)) return;
    const auto pos = hit(x, y);
    if (!pos) return;
    const auto bytes = doc_.bytes(pos->chunk);
    if (!bytes) return;
    // Reached when startWordSelection declines: a word is then a run of characters above the blank
    // within one chunk. At the end mark the item is End, which stops the forward walk.
    const auto isWordByte = [&](std::size_t at) {
        const Item it = bytes->at(at);
        return it.kind == Item::Kind::Char && it.ch > ' ';
    };
    if (!isWordByte(pos->offset)) {
        setSelection(*pos, *pos);
        return;
    }
    std::size_t from = pos->offset;
    while (from > 0 && isWordByte(from - 1) && bytes->byte(from - 1) != kTokenLead) --from;
    std::size_t to = pos->offset;
    while (isWordByte(to)) ++to;
    setSelection({pos->chunk, from}, {pos->chunk, to});
}

bool View::find(const std::string& pattern, bool forward, bool matchCase) {
    const PatternSearch search(pattern, matchCase);
    if (search.empty()) return false;
    const auto [from, to] = selection();
    // Chunk by chunk, each with the start of the next so that a match may cross into it.
    const auto textOf = [&](WORD k) -> std::optional<ChunkText> {
        const auto bytes = doc_.bytes(k);
        if (!bytes) return std::nullopt;
        return chunkText(*bytes, '\r');
    };
    const auto tryChunk = [&](WORD k, std::optional<std::size_t> startAfter, std::optional<std::size_t> endBefore) {
        auto text = textOf(k);
        if (!text) return false;
        // Matches have to start among the chunk's own characters, since offsets covers no others;
        // one starting later is found when its own chunk is tried. A pattern of 5 borrows 4
        // characters, enough for a match that starts on the last own one.
        const std::size_t own = text->text.size();
        if (k + 1 < doc_.chunkCount()) {
            if (const auto next = textOf(static_cast<WORD>(k + 1)))
                text->text += next->text.substr(0, pattern.size() - 1);
        }
        const std::span<const BYTE> bytes(reinterpret_cast<const BYTE*>(text->text.data()), text->text.size());
        std::size_t first = 0;
        if (startAfter) {
            while (first < own && text->offsets[first] < *startAfter) ++first;
        }
        std::optional<std::size_t> found;
        if (forward) {
            found = search.findForward(bytes, first);
            if (found && *found >= own) found.reset();
        } else {
            // last counts the characters before endBefore, and a match has to start among them.
            std::size_t last = own;
            if (endBefore) {
                last = 0;
                while (last < own && text->offsets[last] < *endBefore) ++last;
            }
            if (last == 0) return false;
            found = search.findBackward(bytes, last - 1);
            if (found && *found + 0 >= last) found.reset();
        }
        if (!found) return false;
        const std::size_t stop = *found + pattern.size();
        const DocPos begin{k, text->offsets[*found]};
        DocPos endPos{k, 0};
        if (stop < own) {
            endPos.offset = text->offsets[stop];
        } else {
            // The match runs into the next chunk or to the end of this one.
            const std::size_t into = stop - own;
            // With 100 own characters and a pattern of 5 found at 98, stop is 103 and into 3: the
            // end is the place of the next chunk's fourth character, just after the match.
            const auto next = k + 1 < doc_.chunkCount() ? textOf(static_cast<WORD>(k + 1)) : std::nullopt;
            if (next && into > 0 && into <= next->offsets.size()) {
                endPos = {static_cast<WORD>(k + 1), into < next->offsets.size()
                                                        ? std::size_t{next->offsets[into]}
                                                        : std::size_t{next->offsets.back()} + 1};
            } else {
                const auto b = doc_.bytes(k);
                endPos.offset = b ? b->size() - 2 : 0;
            }
        }
        setSelection(begin, endPos);
        showPosition(begin);
        return true;
    };
    if (forward) {
        // One past the start of the selection, so the match just shown is not found again though
        // one overlapping it can be.
        const DocPos start = hasSelection() ? DocPos{from.chunk, from.offset + 1} : end_;
        for (WORD k = start.chunk;; ++k) {
            if (k >= doc_.chunkCount()) {
                readAhead();
                if (k >= doc_.chunkCount()) return false;
            }
            if (tryChunk(k, k == start.chunk ? std::optional(start.offset) : std::nullopt, std::nullopt)) return true;
            // A WORD would wrap to 0 here and the loop would begin again.
            if (k == 0xFFFF) return false;
        }
    }
    const DocPos start = hasSelection() ? from : end_;
    for (int k = start.chunk; k >= 0; --k) {
        if (tryChunk(static_cast<WORD>(k), std::nullopt,
                     k == start.chunk ? std::optional(start.offset) : std::nullopt)) {
            return true;
        }
    }
    return false;
}

}  // namespace vistrel::doc
