/*
 * Draws laid-out lines into a device context and converts between byte offsets and horizontal
 * pixels on them. drawLine hands a table row with cells to drawRow, which calls drawLine again for
 * the lines in each cell; any other line goes run by run through drawRun. A RunWalker replays a
 * run's items with the font and highlights in force, and the three position functions use the same
 * walker, so that they see the text as it is drawn. Layout units are divided by unitsPerPixel, and
 * t.down carries the direction of y, which lets the same code serve screen and paper.
 */
#include "engines/document/draw.h"

#include <algorithm>
#include <string>

#include "engines/document/table_borders.h"
#include "platform/user/user.h"

namespace vistrel::doc {

namespace {

// Walks a run's items as they are drawn: what a character is shown as, and the font in force.
class RunWalker {
public:
    // The target and the chunk are held by reference and must outlive the walker. The font passed
    // in has to be the one in force at `from`, since the walker sees no earlier token.
    RunWalker(const DrawTarget& t, const ChunkBytes& chunk, RunFont font, std::size_t from)
        : t_(t), chunk_(chunk), font_(font) {
        if (t.highlights) marks_.start(t.highlights, highlightKey(t.chunk, from));
    }

    // Steps the highlights to an item: what it crossed (HighlightStep bits).
    unsigned mark(const Item& it) {
        // Items must be passed in ascending order and each before its text is asked for, because
        // shown() goes by the hidden state that this step leaves behind.
        if (!marks_.active()) return 0;
        const unsigned crossed = marks_.step(highlightKey(t_.chunk, it.offset));
        if (crossed & kCrossedHidden) hidden_ = marks_.hidden;
        return crossed;
    }
    const HighlightWalk& marks() const { return marks_; }
    bool hidden() const { return hidden_; }
    // Twips become layout units and then pixels, rounding down each time: 480 twips at 5 twips per
    // unit and 3 units per pixel give 96, then 32. The max calls keep a zero scale from dividing
    // by zero.
    int iconWidth() const { return t_.iconTwips / std::max(1, t_.twipsPerUnit) / std::max(1, t_.unitsPerPixel); }

    const FontMetrics& metrics() const { return t_.fonts->metrics(font_, t_.measure); }
    const RunFont& font() const { return font_; }

    // The text an item shows (empty for none); changes the font for font tokens.
    std::string shown(const Item& it, bool& fontChanged) {
        fontChanged = false;
        if (it.kind == Item::Kind::Char) {
            return it.ch && !hidden_ ? std::string(1, static_cast<char>(it.ch)) : std::string();
        }
        if (it.kind != Item::Kind::Token) return {};
        const BYTE flags = chunk_.byte(it.offset + 2);
        const BYTE value = chunk_.byte(it.offset + 3);
        switch (static_cast<Token>(it.ch)) {
            case Token::CharAttr:
            case Token::CharHeight:
            case Token::Font:
                fontChanged = applyCharToken(chunk_, it, font_, *t_.fontTable, t_.draft);
                return {};
            default:
                break;
        }
        // Font tokens were handled above this test on purpose: a font change inside hidden text
        // still holds for the visible text after it.
        if (hidden_) return {};
        switch (static_cast<Token>(it.ch)) {
            case Token::FlaggedChar:
                return (flags & kCharInvisible) ? std::string() : std::string(1, static_cast<char>(value));
            case Token::Special:
                if (flags & kCharInvisible) return {};
                switch (static_cast<SpecialChar>(value)) {
                    case SpecialChar::HardSpace:
                        return " ";
                    case SpecialChar::HardHyphen:
                        return "-";
                    case SpecialChar::PageNumber:
                    case SpecialChar::Date:
                    case SpecialChar::Time:
                        return placeholderOf(static_cast<SpecialChar>(value));
                    default:
                        return {};
                }
            default:
                return {};
        }
    }

    // The sum uses the font in force now, so a string has to be measured before a later font token
    // is applied.
    int width(const std::string& s) const {
        const FontMetrics& m = metrics();
        int w = 0;
        for (const char c : s) w += m.width(static_cast<BYTE>(c));
        return w;
    }

private:
    const DrawTarget& t_;
    const ChunkBytes& chunk_;
    RunFont font_;
    HighlightWalk marks_;
    bool hidden_ = false;
};

bool isFontToken(const Item& it) {
    if (it.kind != Item::Kind::Token) return false;
    const auto token = static_cast<Token>(it.ch);
    return token == Token::CharAttr || token == Token::CharHeight || token == Token::Font;
}

int runLeft(const DrawTarget& t, const Line& line, const Run& run) {
    // The two offsets are added before the division, so they are rounded once: 7 and 8 at 5 units
    // per pixel give 3, where separate divisions would give 2. Starting each run from its layout
    // position also keeps pixel rounding from piling up across the line.
    return (line.x + run.x) / std::max(1, t.unitsPerPixel);
}

// The font in force at a run's start: the line's, changed by the tokens of the runs before it.
RunFont fontAtRun(const DrawTarget& t, const ChunkBytes& chunk, const Line& line, std::size_t runIndex) {
    // The walk starts again from the line's beginning for every run, because runs do not store
    // their font. The index must be that of an existing run.
    RunFont font = line.state.font;
    for (std::size_t at = line.start; at < line.runs[runIndex].start;) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        applyCharToken(chunk, it, font, *t.fontTable, t.draft);
        at += it.size;
    }
    return font;
}

void drawText(const DrawTarget& t, const RunWalker& w, int x, int baseline, const std::string& s) {
    if (s.empty()) return;
    // The old font is selected back so that the walker's font does not stay in the context after
    // the call. The y given is a baseline only because drawLine has set TA_BASELINE.
    const HFONT old = SelectObject(t.dc, w.metrics().font);
    TextOut(t.dc, x, baseline, s.data(), static_cast<int>(s.size()));
    SelectObject(t.dc, old);
}

// A picture's width in pixels, its frame's borders included; 0 for any other item.
int graphicWidth(const DrawTarget& t, const ChunkBytes& chunk, const Item& it) {
    if (it.kind != Item::Kind::Token || it.ch != static_cast<BYTE>(Token::Graphic) || !t.graphic) return 0;
    const auto box = t.graphic(chunk.field<DWORD>(it.offset + 2));
    return box ? box->width / std::max(1, t.twipsPerUnit) / std::max(1, t.unitsPerPixel) : 0;
}

void drawGraphicFrame(const DrawTarget& t, const GraphicBox& box, int x, int baseline) {
    const int S = std::max(1, t.unitsPerPixel);
    const int T = std::max(1, t.twipsPerUnit);
    const int w = box.width / T / S;
    const int h = box.height / T / S;
    const HBRUSH brush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    // The picture stands on the baseline. Where y grows downwards its top is at baseline - h;
    // where y grows upwards it is at baseline + h.
    const RECT r = t.down > 0 ? RECT{x, baseline - h, x + w, baseline} : RECT{x, baseline + h, x + w, baseline};
    FrameRect(t.dc, &r, brush);
}

void drawGraphic(const DrawTarget& t, DWORD index, const GraphicBox& box, int x, int baseline) {
    if (!t.drawGraphic) {
        drawGraphicFrame(t, box, x, baseline);
        return;
    }
    const int S = std::max(1, t.unitsPerPixel);
    const int T = std::max(1, t.twipsPerUnit);
    const int w = box.width / T / S;
    const int h = box.height / T / S;
    // In the context's logical units: the view window maps them to the device where it needs to.
    t.drawGraphic(index, RECT{x, baseline - t.down * h, x + w, baseline});
}

// Colours and icons where a highlight walk crossed them: colours stay opaque for the rest of the line, and an
// icon takes its width in the line (on paper, where it is not drawn, as well).
void markItem(const DrawTarget& t, const RunWalker& w, unsigned crossed, int& px, int baseline) {
    const HighlightWalk& m = w.marks();
    if (crossed & kCrossedColour) {
        // When a highlight ends, its colour gives way to the target's own, so crossing an end
        // needs no separate case.
        SetTextColor(t.dc, m.textOn ? m.text : t.text);
        SetBkColor(t.dc, m.backgroundOn ? m.background : t.background);
        SetBkMode(t.dc, OPAQUE);
    }
    if (crossed & kIconHere) {
        // The icon's top goes 32 above the baseline, so an icon 32 pixels high stands on it.
        if (t.down > 0) DrawIcon(t.dc, px, baseline - 32, HICON{m.icon});
        px += w.iconWidth();
    }
}

// The colour of a drawn line: a colour darkened by its shade, or for black the grey of the shade.
COLORREF shadedColour(COLORREF colour, WORD shade) {
    // Shade 255 leaves a colour as it is and keeps black black. Shade 128 turns a channel of 200
    // into 100, and shade 64 turns black into grey 191. Black needs its own case because scaling 0
    // would give 0 for every shade.
    const int s = std::min<int>(shade, 255);
    if ((colour & 0xFFFFFF) == 0) {
        const BYTE grey = static_cast<BYTE>(255 - s);
        return RGB(grey, grey, grey);
    }
    const auto scale = [s](BYTE channel) { return static_cast<BYTE>(channel * s / 255); };
    return RGB(scale(GetRValue(colour)), scale(GetGValue(colour)), scale(GetBValue(colour)));
}

// A line the document draws (a rule or a box edge), on paper only: from the page's top when its kind has bit
// 0x02, else standing on the baseline, and from the page's left edge across.
void drawRule(const DrawTarget& t, const ChunkBytes& chunk, const Item& it, int x, int baseline) {
    if (!t.page) return;
    const std::size_t p = it.offset + 2;
    const Position where = chunk.field<Position>(p);
    const DWORD colour = chunk.field<DWORD>(p + sizeof(Position));
    const WORD shade = chunk.field<WORD>(p + sizeof(Position) + 4);
    const LONG width = chunk.field<LONG>(p + sizeof(Position) + 6);
    const LONG height = chunk.field<LONG>(p + sizeof(Position) + 10);
    // Both scales are joined into one divisor here: at 2 twips per unit and 5 units per pixel,
    // 1440 twips become 144 pixels.
    const int units = std::max(1, t.twipsPerUnit) * std::max(1, t.unitsPerPixel);
    static constexpr LONG kLargest = 22 * 1440;  // no page is larger
    const auto scaled = [units](LONG v) { return static_cast<int>(std::clamp<LONG>(v, 0, kLargest) / units); };
    const int w = scaled(width);
    // A thin line that rounds down to nothing is still drawn one pixel high, whereas one without
    // width is left out below.
    const int h = std::max(1, scaled(height));
    if (w == 0) return;
    const int left = t.page->x + scaled(where.horizontal) + x;
    const int top = (where.kind & 0x02) ? t.page->y - scaled(where.vertical) : baseline + h - scaled(where.vertical);
    const HBRUSH brush = CreateSolidBrush(shadedColour(colour, shade));
    const HBRUSH old = SelectObject(t.dc, brush);
    // The negative height fills from `top` towards smaller y, which is down the page where y grows
    // upwards. That is why the baseline case above starts at baseline + h.
    PatBlt(t.dc, left, top, w, -h, PATCOPY);
    // The brush has to leave the context before it is deleted, as a selected GDI object must not
    // be deleted.
    SelectObject(t.dc, old);
    DeleteObject(brush);
}

void drawRun(const DrawTarget& t, const ChunkBytes& chunk, const Line& line, std::size_t runIndex, int x, int baseline,
             int& textEnd) {
    const Run& run = line.runs[runIndex];
    RunWalker w(t, chunk, fontAtRun(t, chunk, line, runIndex), run.start);
    int px = x + runLeft(t, line, run);
    // A leader fills the gap between the end of the run before and the start of this one, so the
    // first run has none, and neither has a run that starts at or before textEnd.
    if (run.leader > ' ' && runIndex > 0 && px > textEnd) {
        const std::string one(1, static_cast<char>(run.leader));
        const int lw = std::max(1, w.width(one));
        std::string fill;
        // With textEnd 100, px 150 and a leader 8 wide, six characters fit. They are drawn from
        // 150 - 48 = 102, so they end flush with the run and the 2 spare pixels fall after the
        // earlier text. The cap of 4096 bounds the string on a very wide gap.
        for (int at = textEnd; at + lw <= px && fill.size() < 4096; at += lw) fill += one;
        drawText(t, w, px - static_cast<int>(fill.size()) * lw, baseline, fill);
    }
    // Text is gathered here and drawn in one call for as long as font and colours stay the same.
    // pendingX is where the gathered text begins, so it must be set to px each time the text is
    // flushed.
    std::string pending;
    int pendingX = px;
    for (std::size_t at = run.start; at < run.end;) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (const unsigned crossed = w.mark(it)) {
            // The walker has already stepped, but the context still has the old colours until
            // markItem runs, so the gathered text must be drawn between the two.
            drawText(t, w, pendingX, baseline, pending);
            pending.clear();
            markItem(t, w, crossed, px, baseline);
            pendingX = px;
        }
        if (it.kind == Item::Kind::Token && it.ch == static_cast<BYTE>(Token::Graphic)) {
            // A hidden picture takes no width, which xOfOffset and offsetAtX reckon with as well.
            if (w.hidden()) continue;
            drawText(t, w, pendingX, baseline, pending);
            pending.clear();
            const DWORD index = chunk.field<DWORD>(it.offset + 2);
            if (const auto box = t.graphic ? t.graphic(index) : std::nullopt) {
                drawGraphic(t, index, *box, px, baseline);
                px += graphicWidth(t, chunk, it);
            }
            pendingX = px;
            continue;
        }
        if (it.kind == Item::Kind::Token && it.ch == static_cast<BYTE>(Token::DrawLine)) {
            // The rule gets the line's x and not px, as its place does not depend on the text
            // before it. It moves nothing, so the gathered text can go on across it.
            drawRule(t, chunk, it, x, baseline);
            continue;
        }
        if (isFontToken(it)) {
            // The text so far is drawn in the font it was measured in, before the token changes it.
            drawText(t, w, pendingX, baseline, pending);
            pending.clear();
            pendingX = px;
        }
        bool fontChanged = false;
        const std::string s = w.shown(it, fontChanged);
        // Font tokens end here as well: shown() has applied them to the walker and gives no text
        // for them.
        if (s.empty()) continue;
        px += w.width(s);
        pending += s;
    }
    drawText(t, w, pendingX, baseline, pending);
    // The next run measures its leader from this point, so runs have to be drawn from left to
    // right.
    textEnd = px;
}

BorderDevice borderDevice(const DrawTarget& t) {
    return BorderDevice{t.dc, std::max(1, t.unitsPerPixel), std::max(1, t.twipsPerUnit), t.down};
}

void fillShading(const DrawTarget& t, WORD shading, int left, int right, int top, int bottom) {
    if (!shading) return;
    // Shading 25 gives grey 230, and 255 or more gives black. Zero means no fill at all, which
    // leaves the background as it is instead of painting it white.
    const BYTE grey = static_cast<BYTE>(255 - std::min<WORD>(shading, 255));
    const HBRUSH brush = CreateSolidBrush(RGB(grey, grey, grey));
    // Top and bottom are put in ascending order because their order turns round where y grows
    // upwards.
    const RECT r{left, std::min(top, bottom), right, std::max(top, bottom)};
    FillRect(t.dc, &r, brush);
    DeleteObject(brush);
}

// A row's cells, shaded and with their lines one below the other from the content's top; a line after the first
// is drawn only while it ends within the row. A row that the data or a page cut short shows its text and only
// the borders along its top.
void drawRow(const DrawTarget& t, const ChunkBytes& chunk, const Line& line, int x, int y, WORD flags) {
    const int S = std::max(1, t.unitsPerPixel);
    const int rowX = x + line.x / S;
    const int top = y + t.down * (line.ascent / S);
    const int bottom = y + t.down * (line.height / S);
    const bool cut = line.flags & kBreakFollows;
    for (const Cell& c : line.cells) {
        // Shading goes down before the cell's text, which it would otherwise cover.
        if (!cut) fillShading(t, c.shading, rowX + c.left / S, rowX + c.right / S, top, bottom);
        int lineTop = top;
        for (const Line& inner : c.lines) {
            const int h = inner.height / S;
            if (lineTop != top && t.down * (lineTop + t.down * h - bottom) > 0) break;
            drawLine(t, chunk, inner, rowX, lineTop);
            lineTop += t.down * h;
        }
    }
    if (!line.row) return;
    const BorderDevice d = borderDevice(t);
    const PlacedRow row{&*line.row, rowX};
    // The row before has its own indent, so its position is worked out from x and not from rowX.
    const PlacedRow previous{line.previousRow ? &*line.previousRow : nullptr, x + line.previousRowX / S};
    if (cut) {
        drawRowTopEdge(d, row, previous, y);
        return;
    }
    // The borders come last, over shading and text. A null previous tells drawRowBorders that
    // there is no row before with a format.
    drawRowBorders(d, row, previous.format ? &previous : nullptr, y, line.height / S, line.row->lastRow,
                   flags & kDrawStartsPage);
}

}  // namespace

void drawLine(const DrawTarget& t, const ChunkBytes& chunk, const Line& line, int x, int y, WORD flags) {
    // A table row without cells falls through and is drawn from its runs like any other line.
    if ((line.flags & kTableRow) && !line.cells.empty()) {
        drawRow(t, chunk, line, x, y, flags);
        return;
    }
    const int S = std::max(1, t.unitsPerPixel);
    const int baseline = y + t.down * (line.ascent / S);
    // Alignment, colours and mode are set afresh for each line, so the opaque colours of a
    // highlight do not carry over into the next one.
    SetTextAlign(t.dc, TA_BASELINE | TA_LEFT);
    SetTextColor(t.dc, t.text);
    SetBkColor(t.dc, t.background);
    SetBkMode(t.dc, TRANSPARENT);
    // This begins at the line's left edge, and each drawRun call moves it to the end of what it
    // drew.
    int textEnd = x + line.x / S;
    for (std::size_t k = 0; k < line.runs.size(); ++k) drawRun(t, chunk, line, k, x, baseline, textEnd);
}

// The result is relative to the line's origin, without the x that drawLine takes. An offset past
// the last run gives the position after that run's last item.
int xOfOffset(const DrawTarget& t, const ChunkBytes& chunk, const Line& line, std::size_t offset) {
    if (line.runs.empty()) return line.x / std::max(1, t.unitsPerPixel);
    std::size_t k = 0;
    while (k + 1 < line.runs.size() && line.runs[k + 1].start <= offset) ++k;
    const Run& run = line.runs[k];
    RunWalker w(t, chunk, fontAtRun(t, chunk, line, k), run.start);
    int px = runLeft(t, line, run);
    // An item counts in full as soon as it begins before the offset: for an item of 4 bytes at 10,
    // offset 12 gives the position after it. An icon in front of the item at the offset itself is
    // not counted.
    for (std::size_t at = run.start; at < std::min(offset, run.end);) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (w.mark(it) & kIconHere) px += w.iconWidth();
        bool changed = false;
        // shown() has to be called even for items without text, because it is what applies the
        // font tokens that later widths depend on.
        px += w.width(w.shown(it, changed));
        if (!w.hidden()) px += graphicWidth(t, chunk, it);
    }
    return px;
}

// Expects x relative to the line's origin, the inverse of xOfOffset. The last run that starts at
// or before x is searched, and an x left of the line falls into the first.
std::size_t offsetAtX(const DrawTarget& t, const ChunkBytes& chunk, const Line& line, int x) {
    if (line.runs.empty()) return line.start;
    std::size_t k = 0;
    while (k + 1 < line.runs.size() && runLeft(t, line, line.runs[k + 1]) <= x) ++k;
    const Run& run = line.runs[k];
    RunWalker w(t, chunk, fontAtRun(t, chunk, line, k), run.start);
    int px = runLeft(t, line, run);
    for (std::size_t at = run.start; at < run.end;) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) return at;
        // A click on an icon lands before or after it, never inside the text it stands in front of.
        if (w.mark(it) & kIconHere) {
            const int iw = w.iconWidth();
            if (px + iw / 2 > x) return at;
            px += iw;
        }
        bool changed = false;
        const int cw = w.width(w.shown(it, changed)) + (w.hidden() ? 0 : graphicWidth(t, chunk, it));
        // An item's left half gives the place before it and its right half the place after. For a
        // character 10 wide at 40, x 44 returns its offset and x 45 goes on to the next item.
        // Items of no width are passed over, so the answer lies behind any tokens in front of the
        // next visible character.
        if (cw > 0 && px + cw / 2 > x) return at;
        px += cw;
        at += it.size;
    }
    // An x to the right of everything in the run gives the run's end.
    return run.end;
}

// Looks for the item that x falls on, so it compares with right edges and not with middles as
// offsetAtX does. The slot says which highlight was hit and is -1 for a line without runs.
ItemUnder itemAtX(const DrawTarget& t, const ChunkBytes& chunk, const Line& line, int x) {
    ItemUnder under{line.end, -1};
    if (line.runs.empty()) return under;
    std::size_t k = 0;
    while (k + 1 < line.runs.size() && runLeft(t, line, line.runs[k + 1]) <= x) ++k;
    const Run& run = line.runs[k];
    RunWalker w(t, chunk, fontAtRun(t, chunk, line, k), run.start);
    int px = runLeft(t, line, run);
    for (std::size_t at = run.start; at < run.end;) {
        const Item it = chunk.at(at);
        if (it.kind == Item::Kind::End) break;
        at += it.size;
        if (w.mark(it) & kIconHere) {
            px += w.iconWidth();
            // The icon is tested before the text behind it, so a point on the icon gives the
            // icon's slot even where another highlight colours that text.
            if (px > x) return {it.offset, w.marks().iconSlot};
        }
        bool changed = false;
        px += w.width(w.shown(it, changed));
        if (px > x) return {it.offset, w.marks().colourSlot};
    }
    // Past the last item the offset stays at the line's end, but the highlight still in force
    // there is reported.
    under.highlight = w.marks().colourSlot;
    return under;
}

}  // namespace vistrel::doc
