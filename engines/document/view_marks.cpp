// The view's highlights, its tag mode, and the tags and words it reports to the holder.
#include <algorithm>
#include <cstring>

#include "contracts/engine.h"
#include "engines/document/view.h"

namespace vistrel::doc {

namespace {

// Turns points in the window and keys into highlights, tags and words, selects them, and sends
// records of them to the holder through notify. Highlights are looked up by document position or
// by the item under a click. Tags are read from a chunk's bytes on demand; the view keeps just a
// chunk and an index in currentTag_, which stepTag and tagAt set and reportTag reads, so one of
// them has to run before a report. Mouse work comes as press, drag, release sequences for tags,
// and start, move, drop for a dragged word, with state carried in tagTracking_, tagChosen_,
// secondRange_ and wordDrag_.
constexpr std::size_t kDraggedWordMost = 39;

GraphicNotifyRecord notice(GraphicNotifyReason reason, GraphicNotifyKind kind, const std::string& text, DWORD id) {
    GraphicNotifyRecord r{};
    r.reason = static_cast<WORD>(reason);
    r.kind = static_cast<WORD>(kind);
    // The record starts zeroed and at most its size less one is copied, so the text ends in a zero
    // byte even when a longer one is cut.
    std::memcpy(r.text, text.data(), std::min(text.size(), sizeof r.text - 1));
    r.id = id;
    return r;
}

// Walks item by item, since a byte equal to the tag-end code may be part of a larger item; the End
// item stops the walk before the end of the buffer.
bool endsATag(const ChunkBytes& chunk) {
    for (std::size_t at = 0; at < chunk.size();) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) return false;
        if (it.kind == Item::Kind::Token && it.ch == static_cast<BYTE>(Token::TagEnd)) return true;
        at += it.size;
    }
    return false;
}

HighlightKey keyOf(DocPos p) {
    return highlightKey(p.chunk, p.offset);
}

}  // namespace

void View::keepLinesInChunk() {
    // Hidden text and icons change how many lines a chunk has: the top stays in its chunk.
    if (const LaidOutChunk* c = doc_.chunk(top_.chunk); c && top_.line >= c->layout.lines.size())
        setTop({top_.chunk, c->layout.lines.empty() ? 0 : c->layout.lines.size() - 1});
}

void View::addHighlight(WORD kind, const HighlightRecord& record) {
    if (!highlights_.add(kind, record)) return;
    // Nothing is drawn now; lines laid out from here on show it. Colours leave the lines as they are, so only
    // hidden text and icons make them be laid out again.
    if (kind == static_cast<WORD>(HighlightKind::Icon) || kind == static_cast<WORD>(HighlightKind::Hidden)) {
        doc_.invalidate();
        // Has to come after the invalidation, because it compares the top with the new line count.
        keepLinesInChunk();
    }
}

void View::clearHighlights() {
    if (highlights_.empty()) return;
    highlights_.clear();
    doc_.invalidate();
    keepLinesInChunk();
    // Unlike adding, clearing repaints the whole window at once, background included, so marks
    // already drawn disappear before this returns.
    InvalidateRect(window_, nullptr, 1);
    UpdateWindow(window_);
}

void View::goToHighlight(WORD how, DWORD id) {
    // Previous and next count from the anchor: with no selection it is the caret.
    const auto found = highlights_.find(how, id, keyOf(anchor_), keyOf(anchor_));
    if (!found) return;
    const HighlightRecord& r = highlights_[*found].record;
    const DocPos at{r.startChunk, r.startOffset};
    showPosition(at);
    // Both ends are the highlight's start, so this leaves a caret there, and the next search
    // counts from it.
    setSelection(at, at);
}

// True means that a highlight under the point wanted this kind of click. Points outside the lines,
// table rows, and highlights that did not ask for this click give false.
bool View::highlightClick(int x, int y, bool doubleClick) {
    if (highlights_.empty()) return false;
    const auto at = lineAt(y);
    if (!at) return false;
    const LaidOutChunk* c = doc_.chunk(at->first.chunk);
    if (!c || at->first.line >= c->layout.lines.size()) return false;
    const Line& line = c->layout.lines[at->first.line];
    if (line.flags & kTableRow) return false;
    const DrawTarget t = drawTarget(screenIC_, at->first.chunk);
    // Items are placed along the unscrolled line, so the horizontal scroll is added to the
    // window's x.
    const ItemUnder under = itemAtX(t, c->bytes, line, x + hOffset_);
    if (under.highlight < 0 || static_cast<std::size_t>(under.highlight) >= highlights_.size()) return false;
    const HighlightRecord& r = highlights_[static_cast<std::size_t>(under.highlight)].record;
    if (!(r.click & (doubleClick ? kReportDoubleClick : kReportSingleClick))) return false;
    HighlightClickRecord report{static_cast<WORD>(doubleClick ? 2 : 1), 0, r.id};
    // The record lives on this stack frame, so its address is good only for the length of the
    // call.
    if (notify) notify(kNoticeHighlightClick, window_.value(), reinterpret_cast<LPARAM>(&report));
    return true;
}

bool View::tagMode() const {
    return options_ & kOptionTagMode;
}

std::vector<LayoutTag> View::tagsIn(WORD chunk) {
    // A chunk where no tag ends holds none: stepping through a long untagged stretch lays none of it out.
    const auto bytes = doc_.bytes(chunk);
    if (!bytes || !endsATag(*bytes)) return {};
    std::vector<LayoutTag> tags = tagsOf(*bytes, chunk);
    if (!tags.empty() && tags.front().beganBefore) {
        // Its begin is the last one left open in the chunks before; none found, it begins at this chunk's start.
        LayoutTag& t = tags.front();
        // Goes back chunk by chunk past those that neither leave a tag open nor end one. If chunk
        // 7 ends a tag begun in chunk 4, chunks 6 and 5 are passed over and chunk 4 gives the
        // begin and the id.
        for (WORD k = chunk; k > 0; --k) {
            const auto earlier = doc_.bytes(static_cast<WORD>(k - 1));
            if (!earlier) break;
            if (const auto open = openTagAtEnd(*earlier)) {
                t.begin = {static_cast<WORD>(k - 1), open->first};
                t.id = open->second;
                break;
            }
            // A tag ended here and none was left open after it, so nothing further back can reach
            // into the chunk asked about.
            if (endsATag(*earlier)) break;
        }
    }
    return tags;
}

// The tag is worked out anew from its chunk and index; an index past the chunk's tags gives
// nothing.
std::optional<LayoutTag> View::currentTag() {
    if (!currentTag_) return std::nullopt;
    const std::vector<LayoutTag> tags = tagsIn(currentTag_->chunk);
    if (currentTag_->index >= tags.size()) return std::nullopt;
    return tags[currentTag_->index];
}

std::optional<LayoutTag> View::stepTag(bool forward) {
    // Only the chunks made so far are looked at: stepping through tags reads nothing ahead.
    const WORD chunks = doc_.chunkCount();
    if (forward) {
        WORD k = currentTag_ ? currentTag_->chunk : 0;
        // The index goes on from the current tag in its own chunk and from 0 in later ones. After
        // tag 4 of 5 in chunk 2, from is 5, which is out of range, so the search goes on at chunk
        // 3, tag 0. When no tag follows, the current one stays as it was.
        std::size_t from = currentTag_ ? currentTag_->index + 1 : 0;
        for (; k < chunks; ++k, from = 0) {
            const std::vector<LayoutTag> tags = tagsIn(k);
            if (from < tags.size()) {
                currentTag_ = CurrentTag{k, from};
                return tags[from];
            }
        }
        return std::nullopt;
    }
    if (!currentTag_) return std::nullopt;
    if (currentTag_->index > 0) {
        const std::vector<LayoutTag> tags = tagsIn(currentTag_->chunk);
        // If the chunk gives no tags now, 0 - 1 wraps to the largest size_t, the test below fails
        // and the search goes on in the chunks before.
        const std::size_t index = std::min(currentTag_->index, tags.size()) - 1;
        if (index < tags.size()) {
            currentTag_->index = index;
            return tags[index];
        }
    }
    for (WORD k = currentTag_->chunk; k > 0; --k) {
        const std::vector<LayoutTag> tags = tagsIn(static_cast<WORD>(k - 1));
        if (!tags.empty()) {
            currentTag_ = CurrentTag{static_cast<WORD>(k - 1), tags.size() - 1};
            return tags.back();
        }
    }
    return std::nullopt;
}

// Makes the tag found the current one, even if the caller does not select it; a miss leaves the
// current one alone. Both ends count as inside, so where one tag ends and the next begins, the
// earlier in the list wins.
std::optional<LayoutTag> View::tagAt(int x, int y) {
    const auto pos = hit(x, y);
    if (!pos) return std::nullopt;
    const std::vector<LayoutTag> tags = tagsIn(pos->chunk);
    for (std::size_t k = 0; k < tags.size(); ++k) {
        if (tags[k].begin <= *pos && *pos <= tags[k].end) {
            currentTag_ = CurrentTag{pos->chunk, k};
            return tags[k];
        }
    }
    return std::nullopt;
}

// The tag's begin becomes the anchor, which tagPress and tagDrag compare with to tell whether a
// tag is already chosen.
void View::chooseTag(const LayoutTag& tag) {
    setSelection(tag.begin, tag.end);
}

// Reports the current tag, not the selection, and returns the holder's answer, or 0 with no tag or
// no holder. With the id-only option the text is left empty.
LRESULT View::reportTag(WORD reason) {
    const auto tag = currentTag();
    if (!tag || !notify) return 0;
    std::string text;
    if (!(options_ & kOptionTagIdOnly)) {
        for (WORD k = tag->begin.chunk; k <= tag->end.chunk; ++k) {
            const auto bytes = doc_.bytes(k);
            if (!bytes) break;
            // A tag from chunk 3, offset 120, to chunk 5, offset 40, takes chunk 3 from 120 on,
            // the whole of chunk 4 and the first 40 bytes of chunk 5, up to the room in the
            // record.
            appendTagText(*bytes, k == tag->begin.chunk ? tag->begin.offset : 0,
                          k == tag->end.chunk ? tag->end.offset : bytes->size(), sizeof GraphicNotifyRecord::text - 1,
                          text);
        }
    }
    GraphicNotifyRecord r = notice(static_cast<GraphicNotifyReason>(reason), GraphicNotifyKind::Tag, text, tag->id);
    return notify(kEngineItemReported, 0, reinterpret_cast<LPARAM>(&r));
}

void View::selectFirstTag() {
    // The resets come before the test of the mode, so a word range or tag from earlier is dropped
    // outside tag mode too.
    secondRange_.reset();
    currentTag_.reset();
    tagChosen_ = false;
    if (!tagMode() || doc_.chunkCount() == 0) return;
    const std::vector<LayoutTag> tags = tagsIn(0);
    if (tags.empty()) return;
    currentTag_ = CurrentTag{0, 0};
    // The window has not been painted yet: the first paint shows the selection.
    anchor_ = tags.front().begin;
    end_ = tags.front().end;
    if (notify && hasSelection()) notify(kNoticeSelectionChanged, 1, 0);
}

// True means the key is used up. Arrows are used up even when there is no further tag, and the
// paging keys do nothing here but are still taken.
bool View::tagKey(UINT virtualKey) {
    std::optional<LayoutTag> tag;
    switch (virtualKey) {
        case VK_LEFT:
        case VK_UP:
            tag = stepTag(false);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            tag = stepTag(true);
            break;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            return true;
        default:
            return false;
    }
    if (tag) {
        // stepTag has already made this tag current for reportTag, and chooseTag moves the anchor
        // to its begin, which is then brought into view.
        chooseTag(*tag);
        reportTag(static_cast<WORD>(GraphicNotifyReason::TagSelected));
        showPosition(anchor_);
    }
    return true;
}

void View::tagPress(int x, int y) {
    tagChosen_ = false;
    // A press on the tag that is already selected leaves tagChosen_ false, so its release reports
    // nothing.
    if (const auto tag = tagAt(x, y); tag && tag->begin != anchor_) {
        chooseTag(*tag);
        tagChosen_ = true;
    }
    SetCapture(window_);
    tagTracking_ = true;
}

void View::tagDrag(int x, int y) {
    if (!tagTracking_) return;
    // The captured mouse can be above or below the window; y is held to its rows, so 340 in a
    // window 300 high becomes 299. The inner max keeps the upper bound from falling below 0 when
    // the height is 0.
    if (const auto tag = tagAt(x, std::clamp(y, 0, std::max(0, height_ - 1))); tag && tag->begin != anchor_) {
        chooseTag(*tag);
        tagChosen_ = true;
    }
}

void View::tagRelease() {
    if (!tagTracking_) return;
    tagTracking_ = false;
    ReleaseCapture();
    // One report is sent at the end, for the last tag reached, rather than one for each tag the
    // pointer crossed.
    if (hasSelection() && tagChosen_) reportTag(static_cast<WORD>(GraphicNotifyReason::TagSelected));
}

bool View::reportTagAt(int x, int y, WORD reason, bool select) {
    const auto tag = tagAt(x, y);
    if (!tag) return false;
    if (select) chooseTag(*tag);
    reportTag(reason);
    return true;
}

// Finds the word or other stretch at a window point and its box in window pixels. Nothing comes
// back off the lines or on a table row. Callers that use just the positions pass 0 for most and do
// not read the text.
std::optional<View::PlacedStretch> View::stretchUnder(int x, int y, std::size_t most) {
    const auto at = lineAt(y);
    if (!at) return std::nullopt;
    const LaidOutChunk* c = doc_.chunk(at->first.chunk);
    if (!c || at->first.line >= c->layout.lines.size()) return std::nullopt;
    const Line& line = c->layout.lines[at->first.line];
    if (line.flags & kTableRow) return std::nullopt;
    const DrawTarget t = drawTarget(screenIC_, at->first.chunk);
    const int px = x + hOffset_;
    PlacedStretch placed;
    placed.chunk = at->first.chunk;
    // line.x is in layout units: at 15 units a pixel, 1440 is pixel 96. A point at or left of that
    // gives an empty stretch at the line's start, and one past the last item an empty stretch at
    // its end, neither counted as a word.
    if (px <= line.x / unitsPerPixel_) {
        placed.stretch = {line.start, line.start, {}, false};
    } else {
        const ItemUnder under = itemAtX(t, c->bytes, line, px);
        placed.stretch = under.offset >= line.end ? WordStretch{line.end, line.end, {}, false}
                                                  : stretchAt(c->bytes, line, under.offset, most);
    }
    const int left = xOfOffset(t, c->bytes, line, placed.stretch.start) - hOffset_;
    const int right = xOfOffset(t, c->bytes, line, placed.stretch.end) - hOffset_;
    placed.box = {left, at->second, std::max(left, right), at->second + lineHeight(at->first)};
    return placed;
}

bool View::reportWordAt(int x, int y) {
    const auto placed = stretchUnder(x, y, 55);
    if (!placed || !placed->stretch.word || !notify) return false;
    GraphicNotifyRecord r = notice(GraphicNotifyReason::Reported, GraphicNotifyKind::Word, placed->stretch.text, 0);
    notify(kEngineItemReported, 0, reinterpret_cast<LPARAM>(&r));
    return true;
}

// A dragged word is an image of its text moved over the window by inverting it in place, so that drawing it
// twice takes it away again; an outline marks where the word stands meanwhile.
void View::startWordDrag(int x, int y) {
    const auto placed = stretchUnder(x, y, kDraggedWordMost);
    // Cleared first, so that a press on no word leaves moveWordDrag and dropWordDrag with nothing
    // to do.
    wordDrag_.on = false;
    if (!placed || !placed->stretch.word) return;
    WordDrag& d = wordDrag_;
    d.on = true;
    d.firstMove = true;
    d.text = placed->stretch.text;
    const RECT& box = placed->box;
    // Where in the word it was gripped, so the image keeps its place under the pointer: gripped at
    // (10, 8), a move to (200, 90) puts the image at (190, 82).
    d.grip = {x - box.left, y - box.top};
    const int width = box.right - box.left + 2;
    const int height = std::max(1, static_cast<int>(box.bottom - box.top));
    // A box from 100 to 140 across and 50 to 66 down gives a width of 42 and an outline from 99 to
    // 141 and 51 to 67. The image has the same size, which the later calls take from the outline.
    d.outline = {box.left - 1, box.top + 1, box.left - 1 + width, box.top + 1 + height};
    if (const HDC dc = heldDC()) {
        // Inverting draws the outline, and the same rectangle inverted again in dropWordDrag
        // removes it; the null brush leaves the inside untouched.
        const int oldMode = SetROP2(dc, R2_NOT);
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, d.outline.left, d.outline.top, d.outline.right, d.outline.bottom);
        SelectObject(dc, oldBrush);
        SetROP2(dc, oldMode);
        d.memory = CreateCompatibleDC(dc);
        // Made from the window's DC, since a new memory DC holds a monochrome bitmap and would
        // give another of that kind.
        d.bitmap = CreateCompatibleBitmap(dc, width, height);
        releaseDC(dc);
    }
    if (d.memory && d.bitmap) {
        d.oldBitmap = SelectObject(d.memory, d.bitmap);
        // Black is zero in the later SRCINVERT and leaves the window's pixels as they are, so just
        // the letters show. Their yellow turns a white background blue: (255, 255, 255) with (255,
        // 255, 0) gives (0, 0, 255).
        const HGDIOBJ oldBrush = SelectObject(d.memory, GetStockObject(BLACK_BRUSH));
        PatBlt(d.memory, 0, 0, width, height, PATCOPY);
        SelectObject(d.memory, oldBrush);
        const LaidOutChunk* c = doc_.chunk(placed->chunk);
        const Line* line = nullptr;
        if (c) {
            for (const Line& l : c->layout.lines) {
                // Finds the line the word starts on, for its font; an empty line counts as one
                // byte long.
                if (l.start <= placed->stretch.start && placed->stretch.start < std::max(l.end, l.start + 1)) line = &l;
            }
        }
        const DrawTarget t = drawTarget(d.memory);
        HFONT oldFont{};
        if (line) oldFont = SelectObject(d.memory, t.fonts->metrics(line->state.font, t.measure).font);
        SetTextColor(d.memory, RGB(255, 255, 0));
        SetBkMode(d.memory, TRANSPARENT);
        SetTextAlign(d.memory, TA_TOP | TA_LEFT);
        TextOut(d.memory, 1, 0, d.text.data(), static_cast<int>(d.text.size()));
        if (line) SelectObject(d.memory, oldFont);
    }
    // Matched by the ShowCursor(1) in dropWordDrag. The system counts these calls, so each drag
    // that starts has to end in a drop for the cursor to come back.
    ShowCursor(0);
}

void View::moveWordDrag(int x, int y) {
    WordDrag& d = wordDrag_;
    if (!d.on) return;
    const HDC dc = heldDC();
    if (!dc) return;
    const int width = d.outline.right - d.outline.left;
    const int height = d.outline.bottom - d.outline.top;
    // Takes the image away from its last place before drawing it at the new one. On the first move
    // there is none yet, and inverting would leave one behind.
    if (!d.firstMove) BitBlt(dc, d.image.x, d.image.y, width, height, d.memory, 0, 0, SRCINVERT);
    d.firstMove = false;
    d.image = {x - d.grip.x, y - d.grip.y};
    BitBlt(dc, d.image.x, d.image.y, width, height, d.memory, 0, 0, SRCINVERT);
    releaseDC(dc);
}

void View::dropWordDrag(int x, int y) {
    WordDrag& d = wordDrag_;
    if (!d.on) return;
    d.on = false;
    if (const HDC dc = heldDC()) {
        const int width = d.outline.right - d.outline.left;
        const int height = d.outline.bottom - d.outline.top;
        if (!d.firstMove) BitBlt(dc, d.image.x, d.image.y, width, height, d.memory, 0, 0, SRCINVERT);
        const int oldMode = SetROP2(dc, R2_NOT);
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, d.outline.left, d.outline.top, d.outline.right, d.outline.bottom);
        SelectObject(dc, oldBrush);
        SetROP2(dc, oldMode);
        releaseDC(dc);
    }
    if (d.memory) {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        if (d.oldBitmap) SelectObject(d.memory, d.oldBitmap);
        DeleteDC(d.memory);
    }
    if (d.bitmap) DeleteObject(d.bitmap);
    // startWordDrag tests these handles after trying to make them; cleared, they cannot be
    // mistaken for new ones if it gets no DC.
    d.memory = {};
    d.bitmap = {};
    d.oldBitmap = {};
    ShowCursor(1);
    POINT drop{x, y};
    // The holder gets the drop point in screen coordinates, after the image and outline are gone
    // and the cursor is back.
    ClientToScreen(window_, &drop);
    GraphicNotifyRecord r = notice(GraphicNotifyReason::WordDropped, GraphicNotifyKind::Word, d.text, 0);
    r.dropX = static_cast<SHORT>(drop.x);
    r.dropY = static_cast<SHORT>(drop.y);
    if (notify) notify(kEngineItemDropped, 0, reinterpret_cast<LPARAM>(&r));
}

bool View::startWordSelection(int x, int y) {
    const auto placed = stretchUnder(x, y, 0);
    if (!placed || !placed->stretch.word) return false;
    const DocPos ws{placed->chunk, placed->stretch.start};
    const DocPos we{placed->chunk, placed->stretch.end};
    // Keeps the first word, so that dragTo extends by words and never lets go of it; while this is
    // unset, dragTo extends by single positions from the anchor.
    secondRange_ = std::pair(ws, we);
    SetCapture(window_);
    dragging_ = true;
    setSelection(ws, we);
    return true;
}

void View::dragTo(int x, int y) {
    if (!secondRange_) {
        if (const auto pos = hit(x, y)) setSelection(anchor_, *pos);
        return;
    }
    // An empty stretch is accepted here, so dragging past either end of a line takes the selection
    // to that end.
    const auto placed = stretchUnder(x, y, 0);
    if (!placed) return;
    const DocPos ws{placed->chunk, placed->stretch.start};
    const DocPos we{placed->chunk, placed->stretch.end};
    const auto [first, last] = *secondRange_;
    const auto order = [](DocPos a, DocPos b) { return a < b ? -1 : b < a ? 1 : 0; };
    // Which side of the first word the selection's end is on, and which side the word under the pointer.
    const int side = order(end_, first);
    const int towards = order(ws, side == 1 ? last : first);
    // The first word stays selected whichever way the drag goes. With it at 10 to 15, the pointer
    // on a word at 18 to 22 selects 10 to 22; moved to one at 4 to 8, it selects from 15 back to
    // 4. On the first word again, towards is 0 and side is -1, which selects 15 back to 10.
    if (towards < 0 || (towards == 0 && side < 0)) {
        setSelection(last, ws);
    } else if (towards > 0 || side > 0) {
        setSelection(first, we);
    }
}

}  // namespace vistrel::doc
