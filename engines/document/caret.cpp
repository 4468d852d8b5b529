// The caret and the keys of a view: where a position is drawn, moving it by column, line and window height,
// bringing it into view both ways, and scrolling sideways by the horizontal bar, the keys and the drag.
#include <algorithm>

#include "engines/document/columns.h"
#include "engines/document/view.h"

namespace vistrel::doc {

namespace {

constexpr int kHorizontalStep = 20;  // pixels of a line step of the horizontal bar

bool holds(const Line& line, std::size_t offset) {
    return offset >= line.start && offset <= line.end;
}

// The drawn line that holds an offset of a line: the line itself, or in a table row the line of the cell that
// holds it, with that line's left edge and top in pixels from the row's place.
struct DrawnLine {
    const Line* line = nullptr;
    int left = 0;
    int top = 0;
};

DrawnLine drawnLineOf(const Line& line, std::size_t offset, int S) {
    if (!(line.flags & kTableRow)) return {&line, 0, 0};
    for (const Cell& cell : line.cells) {
        int top = line.ascent / S;
        for (const Line& inner : cell.lines) {
            if (offset >= inner.start && offset < inner.end) return {&inner, line.x / S, top};
            top += std::max(1, inner.height / S);
        }
    }
    return {&line, 0, 0};
}

}  // namespace

LineRef View::lineOf(DocPos pos) {
    if (endLine_ && endLine_->chunk == pos.chunk && pos == end_) {
        if (const Line* line = doc_.line(*endLine_); line && holds(*line, pos.offset)) return *endLine_;
    }
    LineRef ref{pos.chunk, 0};
    if (const LaidOutChunk* c = doc_.chunk(pos.chunk)) {
        const auto& lines = c->layout.lines;
        while (ref.line + 1 < lines.size() && lines[ref.line + 1].start <= pos.offset) ++ref.line;
    }
    return ref;
}

std::optional<int> View::xOf(DocPos pos, const LineRef& ref) {
    const LaidOutChunk* c = doc_.chunk(ref.chunk);
    if (!c || ref.line >= c->layout.lines.size()) return std::nullopt;
    const DrawnLine drawn = drawnLineOf(c->layout.lines[ref.line], pos.offset, unitsPerPixel_);
    return drawn.left + xOfOffset(drawTarget(screenIC_, ref.chunk), c->bytes, *drawn.line, pos.offset);
}

std::optional<View::Spot> View::spotOf(DocPos pos) {
    const LineRef target = lineOf(pos);
    if (target < top_ || !doc_.line(top_)) return std::nullopt;
    int y = -topOffset_;
    for (LineRef ref = top_; ref != target;) {
        y += lineHeight(ref);
        if (y >= height_ || !doc_.next(ref)) return std::nullopt;
    }
    if (y >= height_) return std::nullopt;
    const LaidOutChunk* c = doc_.chunk(target.chunk);
    if (!c || target.line >= c->layout.lines.size()) return std::nullopt;
    const Line& line = c->layout.lines[target.line];
    const DrawnLine drawn = drawnLineOf(line, pos.offset, unitsPerPixel_);
    const int x = drawn.left + xOfOffset(drawTarget(screenIC_, target.chunk), c->bytes, *drawn.line, pos.offset);
    return Spot{x, y + drawn.top, std::max(1, drawn.line->height / unitsPerPixel_)};
}

void View::hideCaret() {
    if (!caretShown_) return;
    HideCaret(window_);
    caretShown_ = false;
}

void View::updateCaret() {
    if (!started_ || caretHeld_ || !(options_ & kOptionSelection) || GetFocus() != window_) return;
    const auto spot = hasSelection() ? std::nullopt : spotOf(anchor_);
    hideCaret();
    if (!spot) return;
    if (spot->height != caretHeight_) {
        DestroyCaret();
        CreateCaret(window_, HBITMAP{}, 0, spot->height);
        caretHeight_ = spot->height;
    }
    SetCaretPos(spot->x - hOffset_, spot->y);
    ShowCaret(window_);
    caretShown_ = true;
}

void View::focusChanged(bool gained) {
    if (!(options_ & kOptionSelection)) return;
    if (gained) {
        CreateCaret(window_, HBITMAP{}, 1, 1);
        caretHeight_ = 1;
        caretShown_ = false;
        updateCaret();
    } else {
        hideCaret();
        DestroyCaret();
        caretHeight_ = 0;
    }
}

void View::moveByLine(UINT virtualKey, DocPos& pos, LineRef& ref) {
    const LaidOutChunk* c = doc_.chunk(ref.chunk);
    if (!c || ref.line >= c->layout.lines.size()) return;
    const std::size_t column = columnOf(lineColumns(c->bytes, c->layout.lines[ref.line]), pos.offset);
    LineRef to = ref;
    if (!(virtualKey == VK_UP ? doc_.previous(to) : nextLine(to))) return;
    const LaidOutChunk* t = doc_.chunk(to.chunk);
    if (!t || to.line >= t->layout.lines.size()) return;
    const auto columns = lineColumns(t->bytes, t->layout.lines[to.line]);
    pos = {to.chunk, columns[std::min(column, columns.size() - 1)]};
    ref = to;
}

// A window's height up or down, by whole lines, and always at least one line.
void View::moveByWindow(UINT virtualKey, DocPos& pos, LineRef& ref) {
    const LineRef to = virtualKey == VK_NEXT ? windowDown(ref, height_) : windowUp(ref, height_);
    const Line* line = doc_.line(to);
    if (!line) return;
    pos = {to.chunk, line->start};
    ref = to;
}

// The next or previous column, into the neighbouring line at either end of a line. The end of a wrapped line
// and the start of the next share their offset, so the line goes with the position.
void View::moveByColumn(UINT virtualKey, DocPos& pos, LineRef& ref) {
    const LaidOutChunk* c = doc_.chunk(ref.chunk);
    if (!c || ref.line >= c->layout.lines.size()) return;
    const auto columns = lineColumns(c->bytes, c->layout.lines[ref.line]);
    const std::size_t column = columnOf(columns, pos.offset);
    if (virtualKey == VK_RIGHT) {
        if (column + 1 < columns.size()) {
            pos.offset = columns[column + 1];
            return;
        }
        LineRef to = ref;
        if (!nextLine(to)) return;
        if (const LaidOutChunk* t = doc_.chunk(to.chunk); t && to.line < t->layout.lines.size()) {
            pos = {to.chunk, lineColumns(t->bytes, t->layout.lines[to.line]).front()};
            ref = to;
        }
        return;
    }
    if (column > 0) {
        pos.offset = columns[column - 1];
        return;
    }
    LineRef to = ref;
    if (!doc_.previous(to)) return;
    if (const LaidOutChunk* t = doc_.chunk(to.chunk); t && to.line < t->layout.lines.size()) {
        pos = {to.chunk, lineColumns(t->bytes, t->layout.lines[to.line]).back()};
        ref = to;
    }
}

void View::caretKey(UINT virtualKey, bool shift, bool control) {
    DocPos pos = end_;
    if (!shift && hasSelection()) {
        const auto [from, to] = selection();
        pos = virtualKey == VK_LEFT || virtualKey == VK_UP ? from : to;
    }
    LineRef ref = lineOf(pos);
    std::optional<LineRef> keep;
    switch (virtualKey) {
        case VK_UP:
        case VK_DOWN:
            moveByLine(virtualKey, pos, ref);
            keep = ref;
            break;
        case VK_PRIOR:
        case VK_NEXT:
            moveByWindow(virtualKey, pos, ref);
            break;
        case VK_LEFT:
        case VK_RIGHT:
            moveByColumn(virtualKey, pos, ref);
            keep = ref;
            break;
        case VK_HOME:
        case VK_END:
            if (control) {
                // The end of the document is known once it is read.
                if (virtualKey == VK_END) readToEnd();
                moveCaret(virtualKey, pos);
            } else if (const LaidOutChunk* c = doc_.chunk(ref.chunk); c && ref.line < c->layout.lines.size()) {
                const auto columns = lineColumns(c->bytes, c->layout.lines[ref.line]);
                pos.offset = virtualKey == VK_HOME ? columns.front() : columns.back();
                keep = ref;
            }
            break;
        default:
            break;
    }
    if (control && virtualKey == VK_HOME) scrollToStart();
    if (control && virtualKey == VK_END) scrollToEnd();
    // Shift moves the end; back at the anchor, the selection is gone.
    setSelection(shift ? anchor_ : pos, pos, keep);
    showPosition(pos);
}

void View::scrollKey(UINT virtualKey, bool control) {
    switch (virtualKey) {
        case VK_PRIOR:
        case VK_NEXT:
            scrollPage(virtualKey == VK_NEXT ? 1 : -1);
            break;
        case VK_UP:
        case VK_DOWN:
            scrollLines(virtualKey == VK_DOWN ? 1 : -1);
            break;
        case VK_LEFT:
        case VK_RIGHT:
            moveHorizontally(virtualKey == VK_RIGHT ? kHorizontalStep : -kHorizontalStep);
            break;
        case VK_HOME:
            if (control) scrollToStart();
            break;
        case VK_END:
            if (control) scrollToEnd();
            break;
        default:
            break;
    }
}

// Vertically a line above the window comes to the top and a line below it to the bottom, the window moving by
// what stays in it; sideways the window moves in steps of 20 pixels until the position and the column after it
// show.
void View::showPosition(DocPos pos) {
    const LineRef target = lineOf(pos);
    if (doc_.line(top_) && target != top_) {
        const LineRef old = top_;
        const int oldOffset = topOffset_;
        std::optional<LineRef> to;
        std::optional<int> moved;
        if (target < top_) {
            to = target;
            if (const auto d = distance(target, old)) moved = *d + oldOffset;
        } else if (windowDown(top_, height_ - topOffset_) < target) {
            to = windowUp(target, height_);
            if (const auto d = distance(old, *to)) moved = -(*d - oldOffset);
        }
        if (to) {
            setTop(*to);
            if (moved) {
                shiftWindow(*moved);
            } else {
                InvalidateRect(window_, nullptr, 1);
            }
            setScrollPosition();
            UpdateWindow(window_);
        }
    }
    showHorizontally(pos);
    updateCaret();
}

void View::showHorizontally(DocPos pos) {
    const LineRef ref = lineOf(pos);
    const LaidOutChunk* c = doc_.chunk(ref.chunk);
    const auto x1 = xOf(pos, ref);
    if (!c || ref.line >= c->layout.lines.size() || !x1) return;
    const Line& line = c->layout.lines[ref.line];
    const DrawnLine drawn = drawnLineOf(line, pos.offset, unitsPerPixel_);
    const auto columns = lineColumns(c->bytes, *drawn.line);
    const std::size_t column = columnOf(columns, pos.offset);
    const int x2 = column + 1 < columns.size() ? *xOf({pos.chunk, columns[column + 1]}, ref) : *x1;
    int h = hOffset_;
    if (*x1 < h) {
        h = column == 0 && x2 <= width_ ? 0 : *x1 / kHorizontalStep * kHorizontalStep;
    } else if (x2 > h + width_) {
        h = *x1 / kHorizontalStep * kHorizontalStep;
        while (h > 0 && h + width_ - kHorizontalStep > x2) h -= kHorizontalStep;
    }
    h = std::clamp(h, 0, std::max(horizontalRange(), hOffset_));
    if (h != hOffset_) moveHorizontally(h - hOffset_);
}

// One pixel beyond the widest reach, where a caret at the end of the widest line stands.
int View::horizontalRange() const {
    return std::max(0, doc_.widest() / std::max(1, unitsPerPixel_) + 1 - width_);
}

void View::setHorizontalBar() {
    // A document that became narrower (another mode, a wider window) does not stay scrolled past its end.
    const int range = horizontalRange();
    if (hOffset_ > range) {
        hOffset_ = range;
        InvalidateRect(window_, nullptr, 1);
    }
    if (!horizontalBar_) return;
    EnableScrollBar(horizontalBar_, SB_CTL, range > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    if (range > 0) SetScrollRange(horizontalBar_, SB_CTL, 0, range, 0);
    SetScrollPos(horizontalBar_, SB_CTL, hOffset_, 1);
}

// Moves the window sideways by at most the way left to either end; what scrolls in is painted afresh.
void View::moveHorizontally(int pixels) {
    const int range = std::max(horizontalRange(), hOffset_);
    const int to = std::clamp(hOffset_ + pixels, 0, range);
    if (to == hOffset_) return;
    const int by = hOffset_ - to;
    hOffset_ = to;
    if (std::abs(by) < width_) {
        ScrollWindow(window_, by, 0, nullptr, nullptr);
    } else {
        InvalidateRect(window_, nullptr, 1);
    }
    setHorizontalBar();
    updateCaret();
}

void View::scrollHorizontally(WPARAM code, int position) {
    switch (code) {
        case SB_LINEUP:
            moveHorizontally(-kHorizontalStep);
            break;
        case SB_LINEDOWN:
            moveHorizontally(kHorizontalStep);
            break;
        case SB_PAGEUP:
            moveHorizontally(-width_);
            break;
        case SB_PAGEDOWN:
            moveHorizontally(width_);
            break;
        case SB_THUMBPOSITION:
            hOffset_ = std::clamp(position, 0, horizontalRange());
            InvalidateRect(window_, nullptr, 1);
            setHorizontalBar();
            updateCaret();
            break;
        default:
            break;
    }
}

}  // namespace vistrel::doc
